// The checked 80-bit extended type of the whole program.
//
// `Extended` is a thin wrapper of `long double` whose operators and elementary
// functions raise an arithmetic fault at the operation that causes it: a
// division by zero, an invalid operation (0/0, the square root or logarithm of
// a negative number, an out-of-range conversion to an integer) or an overflow.
// The fault is a C++ exception that ends the current event handler; the
// handler boundary turns it into the error box. Underflow and inexact results
// pass silently (gradual underflow to a denormal or 0, rounding to nearest).
//
// There is no constructor from `double`: every constant is written as a
// `long double` literal (1.1L), so that no value ever passes through double.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

// Every failure that ends a handler with the error box derives from TFault;
// what() is the box's text.
class TFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TFaultKind { DivisionByZero, InvalidOperation, Overflow };

class TArithmeticFault : public TFault {
public:
    explicit TArithmeticFault(TFaultKind kind);
    TFaultKind Kind() const { return Cause; }

private:
    TFaultKind Cause;
};

[[noreturn]] void RaiseFault(TFaultKind kind);

// The result r of an operation on finite operands is not finite.
[[noreturn]] void RaiseResultFault(long double r);

struct Extended {
    long double v;

    constexpr Extended() : v(0.0L) {}
    constexpr Extended(long double x) : v(x) {}
    constexpr Extended(int x) : v(x) {}
    constexpr Extended(unsigned x) : v(x) {}
    constexpr Extended(std::int64_t x) : v(static_cast<long double>(x)) {}
    Extended(double) = delete;
    Extended(float) = delete;
};

// 2π, the nearest extended value.
inline constexpr long double TwoPi = 6.283185307179586476925286766559005768L;

// Copies `count` extended values as bytes: the same bits as assigning each,
// without passing them through the x87 registers (an 80-bit load and store
// apiece). Every value that arithmetic gives has one encoding, which an x87
// copy would keep as it is.
inline void CopyExtended(Extended* to, const Extended* from, int count)
{
    std::memcpy(static_cast<void*>(to), from, sizeof(Extended) * static_cast<std::size_t>(count));
}

// Room for N extended values that are each written before they are read,
// for the per-point scratch of a hot loop: an array of Extended sets every
// element to 0 first (its constructor does), this leaves them unset.
template <int N> struct TUnsetExtended {
    union {
        Extended Values[N];
    };
    TUnsetExtended() {}
};

// Formulas that have a fast and a checked form are written once, as a
// template on the scalar: long double computes them unchecked (the fast form,
// which tests its result once), Extended checks every operation (the form
// that raises the fault where it arises). ScalarOf gives a stored value as
// the formula's scalar, and Abs works on both.
template <class T> constexpr T ScalarOf(const Extended& x)
{
    if constexpr (std::is_same_v<T, Extended>)
        return x;
    else
        return x.v;
}

inline long double Abs(long double x) { return std::fabs(x); }

// Whether x is finite: x - x is 0 for a finite x and not a number otherwise.
// Cheaper on the x87 than std::isfinite, which compares |x| with the largest
// value and so loads an 80-bit constant at every test.
inline bool IsFinite(long double x)
{
    const long double z = x - x;
    return z == z;
}

inline Extended CheckResult(long double r)
{
    if (!IsFinite(r)) [[unlikely]]
        RaiseResultFault(r);
    return Extended(r);
}

inline Extended operator+(Extended a, Extended b) { return CheckResult(a.v + b.v); }
inline Extended operator-(Extended a, Extended b) { return CheckResult(a.v - b.v); }
inline Extended operator*(Extended a, Extended b) { return CheckResult(a.v * b.v); }
inline Extended operator-(Extended a) { return Extended(-a.v); }

inline Extended operator/(Extended a, Extended b)
{
    if (b.v == 0.0L) [[unlikely]]
        RaiseFault(a.v == 0.0L || std::isnan(a.v) ? TFaultKind::InvalidOperation : TFaultKind::DivisionByZero);
    return CheckResult(a.v / b.v);
}

inline Extended& operator+=(Extended& a, Extended b) { return a = a + b; }
inline Extended& operator-=(Extended& a, Extended b) { return a = a - b; }
inline Extended& operator*=(Extended& a, Extended b) { return a = a * b; }
inline Extended& operator/=(Extended& a, Extended b) { return a = a / b; }

inline bool operator==(Extended a, Extended b) { return a.v == b.v; }
inline bool operator!=(Extended a, Extended b) { return a.v != b.v; }
inline bool operator<(Extended a, Extended b) { return a.v < b.v; }
inline bool operator>(Extended a, Extended b) { return a.v > b.v; }
inline bool operator<=(Extended a, Extended b) { return a.v <= b.v; }
inline bool operator>=(Extended a, Extended b) { return a.v >= b.v; }

inline Extended Abs(Extended x) { return Extended(std::fabs(x.v)); }

inline Extended Sqrt(Extended x)
{
    if (x.v < 0.0L) [[unlikely]]
        RaiseFault(TFaultKind::InvalidOperation);
    return Extended(sqrtl(x.v));
}

// Natural logarithm: of 0 a division by zero, of a negative number an
// invalid operation, as the x87 reports them.
inline Extended Ln(Extended x)
{
    if (x.v <= 0.0L) [[unlikely]]
        RaiseFault(x.v == 0.0L ? TFaultKind::DivisionByZero : TFaultKind::InvalidOperation);
    return Extended(logl(x.v));
}

inline Extended Exp(Extended x) { return CheckResult(expl(x.v)); }
inline Extended Sin(Extended x) { return Extended(sinl(x.v)); }
inline Extended Cos(Extended x) { return Extended(cosl(x.v)); }
// Both from one reduction of x: the C library's sincosl gives the bits of
// sinl and cosl (tests/analysis/sincos_test.cpp shows it over the arguments of
// the plots and studies and millions of others).
inline void SinCos(Extended x, Extended& sine, Extended& cosine) { sincosl(x.v, &sine.v, &cosine.v); }

// Conversions to a 32-bit integer; a value outside its range (or not a
// number) is the invalid operation of the x87's integer store.
std::int32_t Trunc(Extended x);      // toward zero
std::int32_t RoundEven(Extended x);  // nearest, ties to even
