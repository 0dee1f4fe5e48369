/*
 * Holds the number formats to exact texts, from the padded fixed and scientific layouts to the
 * compact, integer and significant-digit ones. Tables of values and texts fix the rounding, the
 * sign of zero, the limits on width and decimals, and the texts for infinities and NaN. One test
 * switches the process's numeric locale and puts it back before it compares. The last test checks
 * the formats' own digits against std::to_chars over a large set of bit patterns, which FromBits
 * builds and the two Library functions turn into expected texts.
 */
#include "app/shell/formats.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/decimal_comma.h"

namespace {

struct TTextCase {
    long double X;
    const char* Text;
};

// A negative Decimals asks for the scientific form, where Width alone decides how many digits are
// written.
struct TFixedCase {
    int Width;
    int Decimals;
    long double X;
    const char* Text;
};

TEST(FormatDefault, WritesFifteenDigitsInTwentyThreeCharacters)
{
    // The 23 characters are a sign or blank, one digit, the point, 14 decimals, E, the exponent's
    // sign and four exponent digits. Negative zero keeps its minus.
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
    // In the scientific form the decimals are the width less 9, and at least 1: width 12 gives
    // 1.500 and width 5 is widened to 10. Thus 1e40 at width 16 gets 7 decimals, although 10 were
    // asked for. In the fixed form a text longer than the width is written whole, as 1e7 with 8
    // decimals shows.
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
    // Halves round away from zero, so 0.5 gives 1 and 0.49 gives 0. A carry can lengthen the
    // integer part, as from 9.96 to 10.0, or raise the exponent, as from -9.96e-10 to -1.0E-0009.
    // A negative value that rounds to zero still shows its minus.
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
    // Eighteen significant digits are kept and the places after them filled with zeros. A third to
    // 20 decimals is 18 threes and two zeros; the 24-digit integer is rounded at its 18th digit
    // and ends in six zeros.
    EXPECT_EQ(FormatFixed(0, 20, 1.0L / 3.0L), "0.33333333333333333300");
    EXPECT_EQ(FormatFixed(0, 0, 1e35L), "100000000000000000000000000000000000");
    EXPECT_EQ(FormatFixed(0, 0, 123456789012345678901234.0L), "123456789012345679000000");
    EXPECT_EQ(FormatFixed(0, 10, 2.0L / 3.0L * 1e10L), "6666666666.6666666700");
}

TEST(FormatFixed, WritesValuesFromTenToTheThirtySixInScientificForm)
{
    // From a magnitude of 10^36 the requested decimals no longer matter and the width rules of the
    // scientific form apply, so width 4 is widened to 10.
    EXPECT_EQ(FormatFixed(16, 10, 1e36L), " 1.0000000E+0036");
    EXPECT_EQ(FormatFixed(16, 10, -1e36L), "-1.0000000E+0036");
    EXPECT_EQ(FormatFixed(4, 1, 2.5e100L), " 2.5E+0100");
    EXPECT_EQ(FormatFixed(0, 0, 9.99999999999999999e35L), "999999999999999999000000000000000000");
    // Just below the bound the eighteen digits round up to 10^36, a 37-digit integer part.
    EXPECT_EQ(FormatFixed(0, 0, nextafterl(1e36L, 0.0L)), "1" + std::string(36, '0'));
}

TEST(FormatFixed, ClampsWidthAndDecimals)
{
    // Width is held to 0 through 255, here 251 blanks and 4 characters, and decimals to at most
    // 216.
    EXPECT_EQ(FormatFixed(300, 2, 1.5L), std::string(251, ' ') + "1.50");
    EXPECT_EQ(FormatFixed(0, 300, 1.0L), "1." + std::string(216, '0'));
    EXPECT_EQ(FormatFixed(-7, 2, 1.5L), "1.50");
    // The scientific form widens below 10 and pads on the left above 26.
    EXPECT_EQ(FormatFixed(-3, -1, 1.0L), " 1.0E+0000");
    // The longest scientific text has 26 characters: sign, digit, point, 17 decimals and six for
    // the exponent. Width 30 thus puts 4 blanks before the sign's own blank.
    EXPECT_EQ(FormatFixed(30, -1, 1.0L), "     1.00000000000000000E+0000");
    EXPECT_EQ(FormatFixed(300, 10, 1e40L), std::string(229, ' ') + " 1.00000000000000000E+0040");
}

TEST(FormatFixed, WritesValuesThatAreNotNumbers)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // These texts are padded to the width, 23 for FormatDefault, but never cut: NaN at width 2
    // keeps its three letters. The scientific form's minimum of 10 does not apply, as -Inf at
    // width 6 shows.
    EXPECT_EQ(FormatDefault(nan), std::string(20, ' ') + "Nan");
    EXPECT_EQ(FormatDefault(inf), std::string(19, ' ') + "+Inf");
    EXPECT_EQ(FormatDefault(-inf), std::string(19, ' ') + "-Inf");
    EXPECT_EQ(FormatFixed(8, 4, inf), "    +Inf");
    EXPECT_EQ(FormatFixed(6, -1, -inf), "  -Inf");
    EXPECT_EQ(FormatFixed(2, 1, nan), "Nan");
}

TEST(FormatCompact, WritesShortTexts)
{
    // Nonzero magnitudes above 1e-6 and below 1e6 are written plainly, the bounds themselves with
    // an exponent. The plain form has up to 15 decimals, so 123456.789012345679 shows 18 digits,
    // while the exponent form stops at 15 digits. Trailing zeros are dropped in both.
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
    // INT32_MIN is the edge case: its magnitude, 2147483648, does not fit in 32 signed bits, so
    // negating it in that type would overflow.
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
    // An array, because mkdtemp writes the folder's real name over the X's.
    char folder[] = "/tmp/zelvar-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string locale = DecimalCommaLocale(folder);
    if (locale.empty()) {
        // GTEST_SKIP returns from the test, so the folder has to go first.
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "no decimal-comma locale can be made here (localedef needs Debian's locales)";
    }
    // Copied into a string, since a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, locale.c_str()), nullptr);
    char printed[16];
    // The control: printf follows the locale, so its comma proves that the switch took effect.
    std::snprintf(printed, sizeof printed, "%.1Lf", 1.5L);
    const std::string half = FormatSignificant(Extended(3) / Extended(2));
    const std::string small = FormatSignificant(Extended(15e-6L) / Extended(99));
    // The locale belongs to the whole process, so it is restored before the results are compared
    // and later tests see the old one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    std::filesystem::remove_all(folder);
    EXPECT_STREQ(printed, "1,5");  // the locale is one that would give a comma
    EXPECT_EQ(half, "1.5");
    EXPECT_EQ(small, "1.5151515151515152e-07");
}

// The texts of the C library's conversion, which the formats' own digits
// replace: "%.*Lg" through std::to_chars, and FormatFixed's scientific
// layout of all 18 digits from its "%.17Le".
std::string LibrarySignificant(long double x, int digits)
{
    // to_chars ignores the locale and writes no terminating zero, so the string is built up to the
    // returned pointer. With at most 17 digits the longest text, including an exponent such as
    // e-4951, is far shorter than 48.
    char text[48];
    return std::string(text, std::to_chars(text, text + sizeof text, x, std::chars_format::general, digits).ptr);
}

std::string LibraryEighteenDigits(long double x)
{
    // An infinity or NaN has no digits to lay out, so FormatFixed's own text stands in;
    // WritesValuesThatAreNotNumbers checks such texts.
    if (!std::isfinite(x))
        return FormatFixed(26, -1, x);
    char text[48];
    const char* begin = text;
    const char* end = std::to_chars(text, text + sizeof text, fabsl(x), std::chars_format::scientific, 17).ptr;
    const char* e = std::find(begin, end, 'e');
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over together with the e.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (x == 0)
        exponent = 0;
    // signbit also sees the minus of -0.0, which a comparison with zero would miss.
    std::string expected = std::signbit(x) ? "-" : " ";
    expected.append(begin, e);
    expected += exponent < 0 ? "E-" : "E+";
    const int magnitude = std::abs(exponent);
    // Writes four digits with leading zeros: 45 gives 0, 0, 4, 5.
    for (int unit = 1000; unit > 0; unit /= 10)
        expected += static_cast<char>('0' + magnitude / unit % 10);
    return expected;
}

// Builds an x87 extended number from its encoding: the 64-bit significand with its explicit
// leading bit in the low bytes, then 16 bits of sign and exponent. The significand 1 << 63 with
// 16383 is 1.0. It needs a little-endian machine whose long double has this layout.
long double FromBits(std::uint64_t significand, std::uint16_t signExponent)
{
    long double x = 0;
    std::memcpy(&x, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&x) + sizeof significand, &signExponent, sizeof signExponent);
    return x;
}

// Every text the same as the library's: random encodings over the whole
// range (denormals, the largest values, encodings that arithmetic never
// gives) and, densely, around the range where the digits come from the bits,
// with exact ties, powers of ten and their neighbours; some 1.3 million texts.
TEST(FormatSignificant, GivesTheLibrarysTextForEveryValue)
{
    // With 17 digits the library's general form turns to an exponent from 1e17 up and below 1e-4,
    // so 1e16, 1e17, 1e-4 and 1e-5 lie on both sides of each change.
    std::vector<long double> values = {0.0L,
                                       -0.0L,
                                       1.0L,
                                       -1.0L,
                                       0.5L,
                                       1e16L,
                                       1e17L,
                                       1e-4L,
                                       1e-5L,
                                       9.5L,
                                       0.1L,
                                       std::numeric_limits<long double>::max(),
                                       std::numeric_limits<long double>::min(),
                                       std::numeric_limits<long double>::denorm_min(),
                                       std::numeric_limits<long double>::infinity(),
                                       -std::numeric_limits<long double>::infinity(),
                                       std::numeric_limits<long double>::quiet_NaN()};
    long double power = 1;
    for (int k = 0; k < 80; ++k) {
        for (long double p : {power, 1 / power})
            for (long double v : {p, nextafterl(p, 0), nextafterl(p, 1e4000L)})
                values.push_back(v);
        power *= 10;
    }
    // Ties of 17 and of 18 digits: integers and halves whose last digit is a 5.
    for (std::uint64_t n : {123456789012345675ull, 123456789012345685ull, 1234567890123456750ull,
                            1234567890123456785ull, 1234567890123456795ull, 999999999999999995ull,
                            9999999999999999995ull, 100000000000000005ull, 100000000000000015ull})
        for (long double scale : {1.0L, 0.5L, 0.25L, 2.0L})
            values.push_back(static_cast<long double>(n) * scale);
    // A fixed seed repeats the same values, so a reported difference can be found again.
    std::mt19937_64 random(20261225);
    // 16383 is the exponent bias, so these values run from 2^-240 to just under 2^81.
    std::uniform_int_distribution<int> nearOne(16383 - 240, 16383 + 80);
    for (int i = 0; i < 400000; ++i) {
        // The leading bit is set because a normal number must have it.
        std::uint64_t significand = random() | (std::uint64_t{1} << 63);
        // Some short significands, whose exact decimal expansions end early.
        if (i % 4 == 0)
            significand &= ~std::uint64_t{0} << (i % 64);
        const auto exponent = static_cast<std::uint16_t>(nearOne(random) | (i % 2 == 0 ? 0x8000 : 0));
        values.push_back(FromBits(significand, exponent));
    }
    for (int i = 0; i < 20000; ++i)
        values.push_back(FromBits(random(), static_cast<std::uint16_t>(random())));
    // A zero exponent field makes denormals, and the shift gives them ever fewer significant bits.
    for (int i = 0; i < 5000; ++i)
        values.push_back(FromBits(random() >> (i % 64), static_cast<std::uint16_t>(i % 2 == 0 ? 0 : 0x8000)));
    int differences = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const long double x = values[i];
        // 17 digits, all 18 of the log's, and in turn every shorter figure's count.
        const int digits = 1 + static_cast<int>(i % 16);
        const std::string expected[3] = {LibrarySignificant(x, 17), LibraryEighteenDigits(x),
                                         LibrarySignificant(x, digits)};
        const std::string text[3] = {FormatSignificant(Extended(x)), FormatFixed(26, -1, Extended(x)),
                                     FormatSignificant(Extended(x), digits)};
        for (int k = 0; k < 3; ++k)
            if (text[k] != expected[k] && ++differences <= 10) {
                char bits[40];
                // The hexadecimal form shows the value exactly, where a decimal text could hide
                // its last bits.
                std::snprintf(bits, sizeof bits, "%La", x);
                ADD_FAILURE() << bits << ": " << text[k] << " for " << expected[k];
            }
    }
    EXPECT_EQ(differences, 0) << "of " << values.size();
}

}  // namespace
