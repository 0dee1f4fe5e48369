#include "core/extended.h"

#include <unistd.h>

namespace {

#if defined(__SSE3__)
// Built for SSE3, whose fisttp the compiler uses for every conversion of an
// extended value to an integer: on a processor without it the program would
// die of an illegal instruction at its first pixel. Before any other
// initializer of the program runs, it says so and ends instead.
[[gnu::constructor(101)]] void RefuseWithoutSse3()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse3"))
        return;
    static constexpr char Message[] = "This build of Zelvar needs a processor with SSE3, which this one lacks; "
                                      "build it with cmake -DZELVAR_SSE3=OFF to run it here.\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Message, sizeof Message - 1);
    _exit(1);
}
#endif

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

TArithmeticFault::TArithmeticFault(TFaultKind kind) : TFault(FaultMessage(kind)), Cause(kind) {}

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
    // rintl rounds in the current mode, which is always to nearest, ties to
    // even: one frndint. Unlike nearbyintl it may raise the inexact flag,
    // which nothing reads, and it need not save and restore the control word.
    long double r = rintl(x.v);
    if (!FitsInt32(r))
        RaiseFault(TFaultKind::InvalidOperation);
    return static_cast<std::int32_t>(r);
}
