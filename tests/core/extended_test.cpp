// The checked extended type: each fault at the operation that causes it, and
// the conversions to 32-bit integers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "core/extended.h"
#include "tests/support/near.h"

namespace {

// Rows of operands drive the checks: a loop evaluates one row and compares the integer it returns,
// or catches TArithmeticFault and compares its Kind. ADD_FAILURE follows the calls that have to
// fault, so a normal return fails the row and the loop still goes on. Operands near the limits
// assume the x87 80-bit long double with its 64-bit significand.
struct TFaultCase {
    const char* Name;
    // A callable, so that the fault is raised inside the loop's try and not while the table is
    // being built.
    std::function<Extended()> Operation;
    TFaultKind Kind;
};

TEST(Extended, EachFaultComesFromTheOperationThatCausesIt)
{
    const Extended huge(std::numeric_limits<long double>::max());
    // A nonzero number over 0 is DivisionByZero while 0/0 is InvalidOperation, and Ln splits
    // likewise at 0 and -1. Exp(12000) is about 1e5211, past the largest value of about 1.2e4932.
    const TFaultCase cases[] = {
        {"1/0", [] { return Extended(1) / Extended(0); }, TFaultKind::DivisionByZero},
        {"-1/0", [] { return Extended(-1) / Extended(0); }, TFaultKind::DivisionByZero},
        {"0/0", [] { return Extended(0) / Extended(0); }, TFaultKind::InvalidOperation},
        {"max+max", [huge] { return huge + huge; }, TFaultKind::Overflow},
        {"max*2", [huge] { return huge * Extended(2); }, TFaultKind::Overflow},
        {"-max-max", [huge] { return -huge - huge; }, TFaultKind::Overflow},
        {"max/0.5", [huge] { return huge / Extended(0.5L); }, TFaultKind::Overflow},
        {"sqrt(-1)", [] { return Sqrt(Extended(-1)); }, TFaultKind::InvalidOperation},
        {"ln(0)", [] { return Ln(Extended(0)); }, TFaultKind::DivisionByZero},
        {"ln(-1)", [] { return Ln(Extended(-1)); }, TFaultKind::InvalidOperation},
        {"exp(12000)", [] { return Exp(Extended(12000)); }, TFaultKind::Overflow},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Operation();
            ADD_FAILURE() << "no fault";
        } catch (const TArithmeticFault& fault) {
            EXPECT_EQ(fault.Kind(), c.Kind);
        }
    }
}

TEST(Extended, UnderflowPassesToADenormalAndToZero)
{
    // The smallest normal value, 2^-16382: a quarter of it still fits as a denormal, but its
    // square, 2^-32764, lies below the last denormal, 2^-16445, and becomes 0 without a fault.
    const Extended tiny(std::numeric_limits<long double>::min());
    EXPECT_GT((tiny / Extended(4)).v, 0.0L);
    EXPECT_EQ((tiny * tiny).v, 0.0L);
    EXPECT_EQ(Exp(Extended(-20000)).v, 0.0L);
}

struct TPixelCase {
    long double Value;
    std::int32_t Expected;
};

// The tie -2147483648.5 goes to the even -2147483648, which still fits. 0.5 + 2^-63 is just past a
// tie and gives 1; narrowed to double it would be 0.5 and give 0.
TEST(RoundEven, NearestWithTiesToEven)
{
    // clang-format off
    const TPixelCase cases[] = {
        {2.5L, 2},
        {3.5L, 4},
        {-0.5L, 0},
        {-1.5L, -2},
        {0.5L, 0},
        {155.5L, 156},
        {0.49999999999L, 0},
        {-2.5000000001L, -3},
        {2147483647.0L, 2147483647},
        {2147483646.5L, 2147483646},
        {-2147483648.0L, -2147483647 - 1},
        {-2147483648.5L, -2147483647 - 1},
        {0.5L + 0x1p-63L, 1},
        {0x1p-16445L, 0},
        {-0.0L, 0},
        {1e-4000L, 0},
    };
    // clang-format on
    for (const TPixelCase& c : cases)
        EXPECT_EQ(RoundEven(c.Value), c.Expected) << AllDigits(c.Value);
}

TEST(RoundEven, OutsideTheIntegerRangeIsAnInvalidOperation)
{
    // 2147483647.5 is out because its tie goes to the even 2147483648. The low 32 bits of -1.5 *
    // 2^63 + 3 alone would read 3, so the range check has to see the whole value.
    const long double outside[] = {
        2147483648.0L,
        2147483647.5L,
        -2147483649.0L,
        -2147483648.5000001L,
        0x1p62L,
        -0x1p62L,
        0x1.8p63L,
        -0x1.8p63L,
        -0x1.8p63L + 3,
        0x1p64L,
        -0x1p64L,
        1e4000L,
        -1e4000L,
        std::numeric_limits<long double>::infinity(),
        -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(),
    };
    for (long double x : outside) {
        try {
            RoundEven(Extended(x));
            ADD_FAILURE() << "no fault for " << static_cast<double>(x);
        } catch (const TArithmeticFault& fault) {
            EXPECT_EQ(fault.Kind(), TFaultKind::InvalidOperation);
        }
    }
}

TEST(Trunc, TowardZeroAndOutsideTheRangeInvalid)
{
    // The fraction is dropped before the range counts: 2147483647.9 gives 2147483647, though
    // RoundEven faults on 2147483647.5.
    const TPixelCase cases[] = {
        {2.9L, 2}, {-2.9L, -2}, {-0.5L, 0}, {2147483647.9L, 2147483647}, {-2147483648.5L, -2147483647 - 1}};
    for (const TPixelCase& c : cases)
        EXPECT_EQ(Trunc(c.Value), c.Expected) << AllDigits(c.Value);
    for (long double outside : {2147483648.0L, -2147483649.0L, std::numeric_limits<long double>::quiet_NaN()}) {
        try {
            Trunc(Extended(outside));
            ADD_FAILURE() << "no fault for " << AllDigits(outside);
        } catch (const TArithmeticFault& fault) {
            EXPECT_EQ(fault.Kind(), TFaultKind::InvalidOperation);
        }
    }
}

}  // namespace
