// The read-back of typed texts: the value is exactly the conversion's, and
// what the value leaves out is told in words, part by part.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "analysis/read_back.h"
#include "tests/support/numbers.h"
#include "tests/support/same_bits.h"

namespace {

struct TReadBackCase {
    const char* Text;
    long double Value;
    const char* Problem;  // "" for a text that is wholly a number
};

// Each text against ReadNumber itself: the read-back never reads a value of
// its own, and says "whole" only of texts that the rules read as written.
TEST(ReadBack, TellsWhatReadNumberLeavesOut)
{
    const TReadBackCase cases[] = {
        {"1e-9", 1e-9L, ""},
        {"0", 0.0L, ""},
        {"1833.3333333333e-6", 1833.3333333333e-6L, ""},
        {"-11", -11.0L, ""},
        {"+3E2", 300.0L, ""},
        {".5", 0.5L, ""},
        {"5.", 5.0L, ""},
        {" 1e-9", 1e-9L, ""},
        {"  42", 42.0L, ""},
        {"1e-5000", 0.0L, ""},  // a number, only too small to tell from 0
        {"15us", 15.0L, "ignored: 'us'"},
        {"1n", 1.0L, "ignored: 'n'"},
        {"2,2e-9", 2.0L, "ignored: ',2e-9'"},
        {"1e-9 ", 1.0L, "ignored: the exponent 'e-9' and the blank at the end"},
        {"12  ", 12.0L, "ignored: 2 blanks at the end"},
        {"1.5 ", 15.0L, "ignored: the point and the blank at the end"},
        {"2.2k", 22.0L, "ignored: the point and 'k'"},
        {"-5x", 5.0L, "ignored: the sign and 'x'"},
        {"-1.5e3x", 15.0L, "ignored: the sign, the point, the exponent 'e3' and 'x'"},
        {"+5x", 5.0L, "ignored: 'x'"},  // a "+" changes nothing
        {"5.x", 5.0L, "ignored: 'x'"},  // nor does a point without decimals
        {"1.2.3", 12.0L, "ignored: the point and '.3'"},
        {"5e", 5.0L, "ignored: 'e'"},
        {"2.5E-", 25.0L, "ignored: the point and 'E-'"},
        {"3e2x", 3.0L, "ignored: the exponent 'e2' and 'x'"},
        {"1e5000 ", 1.0L, "ignored: the exponent 'e5000' and the blank at the end"},
        {"", 0.0L, "the text is empty"},
        {"   ", 0.0L, "the text holds only blanks"},
        {"abc", 0.0L, "ignored: 'abc'"},
        {"-", 0.0L, "ignored: '-'"},
        {".", 0.0L, "ignored: '.'"},
        {"e5", 0.0L, "ignored: 'e5'"},
        {"\t5", 0.0L, "ignored: '\t5'"},
        {"- 5", 0.0L, "ignored: '- 5'"},
    };
    for (const TReadBackCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TReadBack reading = ReadBack(c.Text, TReadingRule::Number);
        EXPECT_TRUE(reading.Readable);
        EXPECT_TRUE(SameBits(reading.Value, ReadNumber(c.Text)));
        EXPECT_EQ(reading.Value.v, c.Value);
        EXPECT_TRUE(SameBits(reading.Used, reading.Value));
        EXPECT_EQ(reading.Whole, *c.Problem == '\0');
        EXPECT_EQ(reading.Problem, c.Problem);
    }
}

TEST(ReadBack, TellsWhatReadIntegerLeavesOut)
{
    const TReadBackCase cases[] = {
        {"100", 100.0L, ""},
        {"-5", -5.0L, ""},
        {"  42", 42.0L, ""},
        {"$64", 100.0L, ""},
        {"x1F", 31.0L, ""},
        {"0X1F", 31.0L, ""},
        {"-2147483648", -2147483648.0L, ""},
        {"15us", 15.0L, "ignored: 'us'"},
        {"2,2e-9", 2.0L, "ignored: ',2e-9'"},
        {"1e-9 ", 1.0L, "ignored: 'e-9 '"},  // no exponents in an integer
        {"100.7", 100.0L, "ignored: '.7'"},
        {"12 ", 12.0L, "ignored: the blank at the end"},
        {"-5x", 5.0L, "ignored: the sign and 'x'"},
        {"$1g", 1.0L, "ignored: 'g'"},
        {"", 0.0L, "the text is empty"},
        {"abc", 0.0L, "ignored: 'abc'"},
        {"$", 0.0L, "ignored: '$'"},
        {"0x", 0.0L, "ignored: '0x'"},
        {"2147483648", 2147483647.0L, "beyond the 32-bit range"},
        {"-99999999999999999999", -2147483648.0L, "beyond the 32-bit range"},
        {"-2147483648x", 2147483647.0L, "beyond the 32-bit range; ignored: the sign and 'x'"},
    };
    for (const TReadBackCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TReadBack reading = ReadBack(c.Text, TReadingRule::Integer);
        EXPECT_TRUE(reading.Readable);
        EXPECT_EQ(reading.Value.v, static_cast<long double>(ReadInteger(c.Text)));
        EXPECT_EQ(reading.Value.v, c.Value);
        EXPECT_EQ(reading.Whole, *c.Problem == '\0');
        EXPECT_EQ(reading.Problem, c.Problem);
    }
}

// A number beyond the extended range has no value to show: ReadNumber
// faults on it, and the read-back says so instead.
TEST(ReadBack, ANumberBeyondTheRangeCannotBeRead)
{
    const std::string texts[] = {"1e5000", "-1e4933", "1" + std::string(5000, '0')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        const TReadBack reading = ReadBack(text, TReadingRule::Number);
        EXPECT_FALSE(reading.Readable);
        EXPECT_FALSE(reading.Whole);
        EXPECT_EQ(reading.Problem, "beyond the range of numbers (Floating point overflow.)");
    }
}

// Points is read as an integer and then held to 2..600, as ReadInputs does.
TEST(ReadBack, EditBoxesReadAsTheIntakeReadsThem)
{
    struct TPointsCase {
        const char* Text;
        long double Value, Used;
        bool Whole;
    };
    const TPointsCase cases[] = {
        {"100", 100.0L, 100.0L, true}, {"600", 600.0L, 600.0L, true}, {"1000", 1000.0L, 600.0L, true},
        {"601", 601.0L, 600.0L, true}, {"1", 1.0L, 2.0L, true},       {"abc", 0.0L, 2.0L, false},
        {"2.9", 2.0L, 2.0L, false},    {"x1F", 31.0L, 31.0L, true},
    };
    for (const TPointsCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TReadBack reading = ReadBackEditBox(TEditBox::Epts, c.Text);
        EXPECT_EQ(reading.Value.v, c.Value);
        EXPECT_EQ(reading.Used.v, c.Used);
        EXPECT_EQ(reading.Used.v, static_cast<long double>(ClampPoints(ReadInteger(c.Text))));
        EXPECT_EQ(reading.Whole, c.Whole);
    }
    // Every other box is a decimal number, never held.
    const TReadBack tmax = ReadBackEditBox(TEditBox::Etmax, "1.5e-5");
    EXPECT_EQ(tmax.Value.v, ReadNumber("1.5e-5").v);
    EXPECT_TRUE(tmax.Whole);
    EXPECT_EQ(ReadBackEditBox(TEditBox::Etentativas, "1000").Used.v, 1000.0L);
}

TEST(FormatFull, ShowsTheShortestTextOfTheExactValue)
{
    struct TFullCase {
        const char* Text;  // read by ReadNumber
        const char* Full;
    };
    const TFullCase cases[] = {
        {"15", "15"},
        {"1000", "1000"},
        {"0", "0"},
        {"-.e7", "-0"},
        {"-11", "-11"},
        {"0.1", "0.1"},
        {"0.001", "0.001"},
        {"15e-6", "1.5e-5"},
        {"1e-9", "1e-9"},
        {"1833.3333333333e-6", "0.0018333333333333"},
        {"21.3333333333e-12", "2.13333333333e-11"},
        {"0.6741998625", "0.6741998625"},
        {"1234567890123456", "1234567890123456"},
        {"1e16", "1e16"},
        {"12345678901234567", "1.2345678901234567e16"},
        {"1e27", "1e27"},
        {"1e-4932", "1e-4932"},
    };
    for (const TFullCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatFull(ReadNumber(c.Text)), c.Full);
    }
}

// Whatever the value, the text stands for it exactly, and ReadNumber reads
// the values of ordinary texts back from it.
TEST(FormatFull, ReadsBackToTheSameBits)
{
    std::srand(7);
    for (int i = 0; i < 2000; ++i) {
        const long double mantissa = static_cast<long double>(std::rand()) / RAND_MAX + 0.5L;
        const long double x = (i % 2 ? -1 : 1) * std::ldexp(mantissa, (i % 120) - 60);
        const std::string full = FormatFull(Extended(x));
        SCOPED_TRACE(full);
        EXPECT_EQ(ReadMachineNumber(full), x);
        // At most 21 significant digits, a sign, a point and "0.000" or an exponent.
        EXPECT_LE(full.size(), 28u);
    }
    const long double third = 1.0L / 3.0L;
    EXPECT_EQ(ReadMachineNumber(FormatFull(Extended(third))), third);
    for (const char* text : {"1e-9", "15e-6", "1833.3333333333e-6", "0.6741998625", "1000"})
        EXPECT_TRUE(SameBits(ReadNumber(FormatFull(ReadNumber(text))), ReadNumber(text))) << text;
}

}  // namespace
