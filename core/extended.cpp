#include "core/extended.h"

namespace {

const char* FaultMessage(TFaultKind kind)
{
    switch (kind) {
    case TFaultKind::DivisionByZero:
        return "Floating point division by zero.";
    case TFaultKind::InvalidOperation:
        return "Invalid floating point operation.";
    case TFaultKind::Overflow:
        break;
    }
    return "Floating point overflow.";
}

// Both bounds are exact in extended precision; anything outside, and a NaN,
// fails the test.
bool FitsInt32(long double x) { return x >= -2147483648.0L && x <= 2147483647.0L; }

}  // namespace

TArithmeticFault::TArithmeticFault(TFaultKind kind) : TFault(FaultMessage(kind)), kind_(kind) {}

void RaiseFault(TFaultKind kind) { throw TArithmeticFault(kind); }

void RaiseResultFault(long double r)
{
    RaiseFault(std::isnan(r) ? TFaultKind::InvalidOperation : TFaultKind::Overflow);
}

std::int32_t Trunc(Extended x)
{
    long double t = truncl(x.v);
    if (!FitsInt32(t))
        RaiseFault(TFaultKind::InvalidOperation);
    return static_cast<std::int32_t>(t);
}

std::int32_t RoundEven(Extended x)
{
    // x + 1.5*2^63 has a last place of 1 for |x| < 2^62, so the sum rounds x to
    // an integer in the current mode, to nearest with ties to even (1.5*2^63
    // is even), and taking 1.5*2^63 away again is exact. A larger |x|, an
    // infinity or a NaN stays outside the integer range. (nearbyintl gives the
    // same, but saves and restores the floating-point environment at every
    // call: the plot rounds two coordinates per sample and output.)
    constexpr long double Shift = 0x1.8p63L;
    const long double r = (x.v + Shift) - Shift;
    if (!FitsInt32(r))
        RaiseFault(TFaultKind::InvalidOperation);
    return static_cast<std::int32_t>(r);
}
