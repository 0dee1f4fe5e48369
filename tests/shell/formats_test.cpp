#include "app/shell/formats.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/decimal_comma.h"

namespace {

struct TTextCase {
    long double X;
    const char* Text;
};

struct TFixedCase {
    int Width;
    int Decimals;
    long double X;
    const char* Text;
};

TEST(FormatDefault, WritesFifteenDigitsInTwentyThreeCharacters)
{
    const TTextCase cases[] = {
        {1e-9L, " 1.00000000000000E-0009"},
        {1833.3333333333e-6L, " 1.83333333333330E-0003"},
        {-11.0L, "-1.10000000000000E+0001"},
        {0.6741998625L, " 6.74199862500000E-0001"},
        {1e7L, " 1.00000000000000E+0007"},
        {0.0L, " 0.00000000000000E+0000"},
        // Rounding at the 16th digit carries out of the first one.
        {9.99999999999999999L, " 1.00000000000000E+0001"},
        {9.99999999999999499L, " 9.99999999999999E+0000"},
        {-0.0L, "-0.00000000000000E+0000"},
        {1e4000L, " 1.00000000000000E+4000"},
        {std::numeric_limits<long double>::denorm_min(), " 3.64519953188247E-4951"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatDefault(c.X), c.Text);
    }
}

TEST(FormatFixed, WritesFixedAndScientificTexts)
{
    const TFixedCase cases[] = {
        {16, 10, 1.0L, "    1.0000000000"},
        {8, 4, -11.0L, "-11.0000"},
        {7, 5, 0.6741998625L, "0.67420"},
        {4, 1, 1.5L, " 1.5"},
        {4, 1, 0.25L, " 0.3"},
        {8, 4, -0.00004L, " -0.0000"},
        {12, 3, 100000.0L, "  100000.000"},
        {12, 8, 1e7L, "10000000.00000000"},
        {16, 10, 1e40L, " 1.0000000E+0040"},
        {10, -1, 1e-9L, " 1.0E-0009"},
        {5, -1, 11.0L, " 1.1E+0001"},
        {5, -1, -11.0L, "-1.1E+0001"},
        {10, -1, 15.55L, " 1.6E+0001"},
        {12, -1, 15e-6L, " 1.500E-0005"},
        {12, -1, 0.0L, " 0.000E+0000"},
    };
    for (const TFixedCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatFixed(c.Width, c.Decimals, c.X), c.Text);
    }
}

TEST(FormatFixed, RoundsWithCarriesAndKeepsTheSign)
{
    const TFixedCase cases[] = {
        {4, 1, 9.96L, "10.0"},
        {4, 1, 9.94L, " 9.9"},
        {0, 2, 999.995L, "1000.00"},
        {4, 0, 0.5L, "   1"},
        {4, 0, 0.49L, "   0"},
        // Below the last decimal place, the first digit still rounds up.
        {6, 1, 0.06L, "   0.1"},
        {6, 1, 0.006L, "   0.0"},
        {6, 1, -0.04L, "  -0.0"},
        {6, 1, -0.0L, "  -0.0"},
        {6, 1, -0.06L, "  -0.1"},
        {0, 3, 0.0L, "0.000"},
        {12, -1, -0.0L, "-0.000E+0000"},
        {10, -1, 9.96L, " 1.0E+0001"},
        {10, -1, -9.96e-10L, "-1.0E-0009"},
    };
    for (const TFixedCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatFixed(c.Width, c.Decimals, c.X), c.Text);
    }
}

TEST(FormatFixed, WritesZerosBeyondTheEighteenthDigit)
{
    EXPECT_EQ(FormatFixed(0, 20, 1.0L / 3.0L), "0.33333333333333333300");
    EXPECT_EQ(FormatFixed(0, 0, 1e35L), "100000000000000000000000000000000000");
    EXPECT_EQ(FormatFixed(0, 0, 123456789012345678901234.0L), "123456789012345679000000");
    EXPECT_EQ(FormatFixed(0, 10, 2.0L / 3.0L * 1e10L), "6666666666.6666666700");
}

TEST(FormatFixed, WritesValuesFromTenToTheThirtySixInScientificForm)
{
    EXPECT_EQ(FormatFixed(16, 10, 1e36L), " 1.0000000E+0036");
    EXPECT_EQ(FormatFixed(16, 10, -1e36L), "-1.0000000E+0036");
    EXPECT_EQ(FormatFixed(4, 1, 2.5e100L), " 2.5E+0100");
    EXPECT_EQ(FormatFixed(0, 0, 9.99999999999999999e35L), "999999999999999999000000000000000000");
    // Just below the bound the eighteen digits round up to 10^36, a 37-digit integer part.
    EXPECT_EQ(FormatFixed(0, 0, nextafterl(1e36L, 0.0L)), "1" + std::string(36, '0'));
}

TEST(FormatFixed, ClampsWidthAndDecimals)
{
    EXPECT_EQ(FormatFixed(300, 2, 1.5L), std::string(251, ' ') + "1.50");
    EXPECT_EQ(FormatFixed(0, 300, 1.0L), "1." + std::string(216, '0'));
    EXPECT_EQ(FormatFixed(-7, 2, 1.5L), "1.50");
    // The scientific form widens below 10 and pads on the left above 26.
    EXPECT_EQ(FormatFixed(-3, -1, 1.0L), " 1.0E+0000");
    EXPECT_EQ(FormatFixed(30, -1, 1.0L), "     1.00000000000000000E+0000");
    EXPECT_EQ(FormatFixed(300, 10, 1e40L), std::string(229, ' ') + " 1.00000000000000000E+0040");
}

TEST(FormatFixed, WritesValuesThatAreNotNumbers)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    EXPECT_EQ(FormatDefault(nan), std::string(20, ' ') + "Nan");
    EXPECT_EQ(FormatDefault(inf), std::string(19, ' ') + "+Inf");
    EXPECT_EQ(FormatDefault(-inf), std::string(19, ' ') + "-Inf");
    EXPECT_EQ(FormatFixed(8, 4, inf), "    +Inf");
    EXPECT_EQ(FormatFixed(6, -1, -inf), "  -Inf");
    EXPECT_EQ(FormatFixed(2, 1, nan), "Nan");
}

TEST(FormatCompact, WritesShortTexts)
{
    const TTextCase cases[] = {
        {1e-9L, "1E-9"},
        {1833.3333333333e-6L, "0.001833333333333"},
        {-11.0L, "-11"},
        {0.6741998625L, "0.6741998625"},
        {1e7L, "1E+7"},
        {0.0L, "0"},
        {1e6L, "1E+6"},
        {999999.0L, "999999"},
        {1e-6L, "1E-6"},
        {1.5e-6L, "0.0000015"},
        {21.3333333333e-12L, "2.13333333333E-11"},
        {83.3333333333e-3L, "0.0833333333333"},
        {-1.5e6L, "-1.5E+6"},
        {123456.75L, "123456.75"},
        {-0.0L, "-0"},
        {1e-11L, "1E-11"},
        {-2.5e-300L, "-2.5E-300"},
        {1.23456789012345678e200L, "1.23456789012346E+200"},
        {100.0L, "100"},
        {0.1L, "0.1"},
        {-999999.5L, "-999999.5"},
        {1.0L / 3.0L, "0.333333333333333"},
        {123456.7890123456789L, "123456.789012345679"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatCompact(c.X), c.Text);
    }
}

TEST(FormatInt, WritesDigitsAndMinus)
{
    const struct {
        std::int32_t N;
        const char* Text;
    } cases[] = {
        {600, "600"}, {-5, "-5"}, {0, "0"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}, {-10, "-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatInt(c.N), c.Text);
    }
}

TEST(FormatSignificant, GivesSeventeenDigits)
{
    EXPECT_EQ(FormatSignificant(Extended(0)), "0");
    EXPECT_EQ(FormatSignificant(Extended(15e-6L) / Extended(99)), "1.5151515151515152e-07");
    EXPECT_EQ(FormatSignificant(Extended(1.0L / 3.0L)), "0.33333333333333333");
    EXPECT_EQ(FormatSignificant(Extended(-1000)), "-1000");
}

// Qt's application object sets the locale from the environment; the
// machine-readable numbers keep their point under a decimal comma.
TEST(FormatSignificant, KeepsThePointUnderADecimalCommaLocale)
{
    char folder[] = "/tmp/zelvar-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string locale = DecimalCommaLocale(folder);
    if (locale.empty()) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "no decimal-comma locale can be made here (localedef needs Debian's locales)";
    }
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, locale.c_str()), nullptr);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1Lf", 1.5L);
    const std::string half = FormatSignificant(Extended(3) / Extended(2));
    const std::string small = FormatSignificant(Extended(15e-6L) / Extended(99));
    std::setlocale(LC_NUMERIC, saved.c_str());
    std::filesystem::remove_all(folder);
    EXPECT_STREQ(printed, "1,5");  // the locale is one that would give a comma
    EXPECT_EQ(half, "1.5");
    EXPECT_EQ(small, "1.5151515151515152e-07");
}

}  // namespace
