// Near-equality of extended values in their own precision: nothing passes
// through double, and a failure shows both values with all their digits.
#pragma once

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/numbers.h"

// An extended value with all its digits: 21 significant digits tell any two
// 80-bit values apart.
inline std::string AllDigits(long double x) { return MachineText(x, 21); }

// |actual - expected| <= tolerance, formed in long double; equal infinities
// are near, a NaN is near nothing. For EXPECT_EXTENDED_NEAR.
inline testing::AssertionResult ExtendedNear(const char* actualText, const char* expectedText,
                                             const char* toleranceText, long double actual, long double expected,
                                             long double tolerance)
{
    if (actual == expected || std::fabs(actual - expected) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actualText << " = " << AllDigits(actual) << "\n"
                                       << expectedText << " = " << AllDigits(expected) << "\n"
                                       << "differ by " << AllDigits(std::fabs(actual - expected)) << ", more than "
                                       << toleranceText << " = " << AllDigits(tolerance);
}

#define EXPECT_EXTENDED_NEAR(actual, expected, tolerance) EXPECT_PRED_FORMAT3(ExtendedNear, actual, expected, tolerance)
