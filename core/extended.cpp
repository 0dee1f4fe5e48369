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
    // nearbyintl rounds in the current mode, which is to nearest, ties to even.
    long double r = nearbyintl(x.v);
    if (!FitsInt32(r))
        RaiseFault(TFaultKind::InvalidOperation);
    return static_cast<std::int32_t>(r);
}
