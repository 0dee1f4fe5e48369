/*
 * Checks how typed texts become numbers. Tables of texts go straight to ReadNumber and
 * ReadInteger, while the fixture puts texts into the edit boxes of a headless window, runs
 * ReadInputs and inspects the global State. Since State and the installed window are shared by all
 * tests, the fixture sets both afresh before each test. The closing tests tie the element order to
 * fields, names and boxes, and read back the texts that FormatCompact writes.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"

namespace {

struct TNumberCase {
    const char* Text;
    long double Value;
};

TEST(ReadNumber, ReadsDecimalTexts)
{
    // Values are compared exactly, so a row must form its value as the reader does: "25e-43" is
    // the digits 25 divided by 1e43, and 25e-43L could differ from that in the last bit.
    const TNumberCase cases[] = {
        {"", 0.0L},
        {"0", 0.0L},
        {"12", 12.0L},
        {"1e-9", 1e-9L},
        {".5", 0.5L},
        {"5.", 5.0L},
        {"+3E2", 300.0L},
        {"1833.3333333333e-6", 1833.3333333333e-6L},
        {"21.3333333333e-12", 21.3333333333e-12L},
        {"-11", -11.0L},
        {"-2.5e-3", -2.5e-3L},
        {"1.5", 1.5L},
        {"  42", 42.0L},
        {"5E-0", 5.0L},
        {"0.1", 0.1L},
        {"1e27", 1e27L},
        // Powers of ten that the significand cannot hold are the nearest
        // values, which then multiply or divide the digits.
        {"1e28", 1e28L},
        {"1e43", 1e43L},
        {"1e4000", 1e4000L},
        {"1e-43", 1.0L / 1e43L},
        {"25e-43", 25.0L / 1e43L},
        {"7e70", 7.0L * 1e70L},
        {"1e-4932", 1.0L / 1e4932L},
        {"1e-4940", 1e-4940L},
        {"12345678901234567890123", 12345678901234567890123.0L},
        // A lone point, or an exponent without digits before it, is 0.
        {".", 0.0L},
        {"e5", 0.0L},
        {"-.e7", -0.0L},
        {"0e5000", 0.0L},
        {"0.0000000000000000000000000000000000000000001e43", 1.0L},
        // Far below the extended range, the value passes quietly to 0.
        {"12e-5000", 0.0L},
        {"1e-99999999999999999999", 0.0L},
    };
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const Extended value = ReadNumber(c.Text);
        EXPECT_EQ(value.v, c.Value);
        // Zero equals minus zero, so the sign needs its own check: "-.e7" must give -0.
        EXPECT_EQ(std::signbit(value.v), std::signbit(c.Value));
    }
}

// A text that does not end where a number can end is read as all the
// digits met before the stop, as one whole number without its sign.
TEST(ReadNumber, KeepsTheDigitsOfAMalformedText)
{
    // In "2.2k" the reading stops at the k and the digits 2 and 2 join to 22. Exponent digits do
    // not count: "3e2x" is 3, and "1e5000 " is 1 without an overflow.
    const TNumberCase cases[] = {
        {"1,5", 1.0L},    {"2.2k", 22.0L},  {"1e-9 ", 1.0L}, {"12 ", 12.0L}, {"1.5 ", 15.0L}, {"-5x", 5.0L},
        {"abc", 0.0L},    {"1.2.3", 12.0L}, {"-", 0.0L},     {"+", 0.0L},    {"5e", 5.0L},    {"-5e+", 5.0L},
        {"2.5E-", 25.0L}, {"5ex", 5.0L},    {"3e2x", 3.0L},  {"\t5", 0.0L},  {"- 5", 0.0L},   {"1e5000 ", 1.0L},
    };
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const Extended value = ReadNumber(c.Text);
        EXPECT_EQ(value.v, c.Value);
        EXPECT_FALSE(std::signbit(value.v));
    }
}

TEST(ReadNumber, RaisesOverflowBeyondTheExtendedRange)
{
    // The last text equals 1 on paper, but its 5001 digits leave the range before the exponent can
    // bring them back, so it must fault as well.
    const std::string texts[] = {
        "1e5000",
        "-1e4933",
        "2e4932",
        "1e99999999999999999999",
        "1" + std::string(5000, '0'),
        "1" + std::string(5000, '0') + "e-5000",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 30));
        // Caught by hand because the kind and the message are both checked. ADD_FAILURE is reached
        // only if nothing was thrown.
        try {
            ReadNumber(text);
            ADD_FAILURE() << "no fault";
        } catch (const TArithmeticFault& fault) {
            EXPECT_EQ(fault.Kind(), TFaultKind::Overflow);
            EXPECT_STREQ(fault.what(), "Floating point overflow.");
        }
    }
}

TEST(ReadNumber, ReadsTheLargestValues)
{
    EXPECT_EQ(ReadNumber("1e4932").v, 1e4932L);
    // The largest extended value is about 1.19e4932, so this text just fits. Its digits are 11
    // with the exponent lowered by one, hence the form of the expected product.
    EXPECT_EQ(ReadNumber("1.1e4932").v, 11.0L * 1e4931L);
    // Thousands of zeros after the point only scale the quotient down.
    EXPECT_EQ(ReadNumber("0." + std::string(4000, '0') + "1").v, 1.0L / 1e4001L);
    EXPECT_EQ(ReadNumber("0." + std::string(5000, '0') + "1").v, 0.0L);
}

struct TIntegerCase {
    const char* Text;
    std::int32_t Value;
};

TEST(ReadInteger, ReadsDecimalAndHexadecimalTexts)
{
    // The sign comes before the radix prefix and is applied before the bound: "-$80000000" reaches
    // INT32_MIN exactly, whereas "$80000000" is one too large and holds at INT32_MAX.
    const TIntegerCase cases[] = {
        {"", 0},
        {"0", 0},
        {"100", 100},
        {"007", 7},
        {"-5", -5},
        {"+7", 7},
        {"  42", 42},
        {"$64", 100},
        {"x1F", 31},
        {"X1f", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"-x1F", -31},
        {"$7FFFFFFF", INT32_MAX},
        {"-$80000000", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        // Beyond the 32-bit range the number holds at its bound.
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"$80000000", INT32_MAX},
        {"$FFFFFFFF", INT32_MAX},
        {"99999999999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999999999", INT32_MIN},
        {"-$FFFFFFFFFFFFFFFFFFFFFFFFFFFF", INT32_MIN},
    };
    for (const TIntegerCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ReadInteger(c.Text), c.Value);
    }
}

TEST(ReadInteger, KeepsTheDigitsOfAMalformedText)
{
    // A malformed text loses its sign but keeps its radix: "-0x1fg" is 31. Losing the sign also
    // changes the bound, so "-2147483648x" becomes 2147483648 and holds at INT32_MAX.
    const TIntegerCase cases[] = {
        {"100.7", 100},
        {"1e3", 1},
        {"abc", 0},
        {"-5x", 5},
        {"12 ", 12},
        {"-", 0},
        {"$", 0},
        {"x", 0},
        {"0x", 0},
        {"9x", 9},
        {"$1g", 1},
        {"-0x1fg", 31},
        {"\t5", 0},
        {"-2147483648x", INT32_MAX},
        {"-99999999999999999999 ", INT32_MAX},
    };
    for (const TIntegerCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ReadInteger(c.Text), c.Value);
    }
}

class ReadInputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Earlier tests leave their values in State, and a leftover could pass for a value just
        // read.
        State = TAnalysisState{};
        InstallWindow(&Window);
    }
    // Window is a member and dies with the fixture, so the installed pointer is cleared first.
    void TearDown() override { InstallWindow(nullptr); }

    THeadlessWindow Window;
};

TEST_F(ReadInputsTest, ReadsTheDefaultCircuit)
{
    ReadInputs();
    // No box text is set here, so these are the texts a new THeadlessWindow starts with. Other
    // tests rely on the same defaults.
    EXPECT_EQ(State.C1.v, 1e-9L);
    EXPECT_EQ(State.L1.v, 1.8333333333333e-3L);
    EXPECT_EQ(State.R1.v, 0.0L);
    EXPECT_EQ(State.C2.v, 2.13333333333e-11L);
    EXPECT_EQ(State.L2.v, 0.0833333333333L);
    EXPECT_EQ(State.R2.v, 0.0L);
    EXPECT_EQ(State.C3.v, 1e-11L);
    EXPECT_EQ(State.L3.v, 0.1L);
    EXPECT_EQ(State.R3.v, 0.0L);
    EXPECT_EQ(State.k12.v, 0.6741998625L);
    EXPECT_EQ(State.InitialVC1.v, 1.0L);
    EXPECT_EQ(State.RFactor.v, 1000.0L);
    EXPECT_EQ(State.Tmin.v, 0.0L);
    EXPECT_EQ(State.Tmax.v, 1.5e-5L);
    EXPECT_EQ(State.Vmin.v, -11.0L);
    EXPECT_EQ(State.Vmax.v, 11.0L);
    EXPECT_EQ(State.Points, 100);
    EXPECT_EQ(State.InitialTol.v, 0.1L);
    EXPECT_EQ(State.FinalTol.v, 0.001L);
    EXPECT_EQ(State.Attempts.v, 10.0L);
}

TEST_F(ReadInputsTest, ReadsEveryBoxIntoItsField)
{
    // A distinct value in each box shows that no two boxes are swapped.
    for (int i = 0; i < EditBoxCount; ++i)
        Window.EditTexts[i] = std::to_string(i + 2);
    // Box i holds i + 2: the ten elements read 2 to 11 and InitialVC1, in the next box, reads 12.
    // Points gets 18, which lies within 2..600 and so passes the clamp unchanged.
    ReadInputs();
    for (int i = 0; i < ElementCount; ++i)
        EXPECT_EQ(Element(State, i).v, i + 2.0L) << ElementNames[i];
    EXPECT_EQ(State.InitialVC1.v, 12.0L);
    EXPECT_EQ(State.RFactor.v, 13.0L);
    EXPECT_EQ(State.Tmin.v, 14.0L);
    EXPECT_EQ(State.Tmax.v, 15.0L);
    EXPECT_EQ(State.Vmin.v, 16.0L);
    EXPECT_EQ(State.Vmax.v, 17.0L);
    EXPECT_EQ(State.Points, 18);
    EXPECT_EQ(State.InitialTol.v, 19.0L);
    EXPECT_EQ(State.FinalTol.v, 20.0L);
    EXPECT_EQ(State.Attempts.v, 21.0L);
}

TEST_F(ReadInputsTest, ClampsPoints)
{
    // Values here are the counts after the clamp. "abc" reads as 0 and rises to 2, and
    // "99999999999" first holds at INT32_MAX and then drops to 600.
    const TIntegerCase cases[] = {
        {"1000", 600}, {"601", 600}, {"600", 600}, {"1", 2},    {"0", 2}, {"abc", 2},
        {"", 2},       {"-5", 2},    {"2.9", 2},   {"x1F", 31}, {"2", 2}, {"99999999999", 600},
    };
    for (const TIntegerCase& c : cases) {
        SCOPED_TRACE(c.Text);
        Window.Text(TEditBox::Epts) = c.Text;
        ReadInputs();
        EXPECT_EQ(State.Points, c.Value);
    }
}

TEST_F(ReadInputsTest, StoresMalformedAndEmptyBoxesSilently)
{
    Window.Text(TEditBox::Ec1) = "";
    // The blank at the end makes the text malformed, so the point is lost and 15 is stored, not
    // 1.5.
    Window.Text(TEditBox::El1) = "1.5 ";
    Window.Text(TEditBox::Ek12) = "-0.5";
    ReadInputs();
    EXPECT_EQ(State.C1.v, 0.0L);
    EXPECT_EQ(State.L1.v, 15.0L);
    EXPECT_EQ(State.k12.v, -0.5L);
    EXPECT_TRUE(Window.ErrorBoxes.empty());
}

// An overflow ends the intake at the box that causes it: the fields before it
// hold the new values, the rest keep the old ones.
TEST_F(ReadInputsTest, StopsAtAnOverflowingBox)
{
    // No default box gives 7 or 77, so a field that still holds its marker was not written.
    State.Tmin = 7.0L;
    State.Tmax = 7.0L;
    State.Vmin = 7.0L;
    State.Points = 77;
    State.Attempts = 7.0L;
    Window.Text(TEditBox::Etmax) = "1e5000";
    // RunHandler turns the fault into an error box and returns, which lets the test look at State
    // afterwards.
    RunHandler(ReadInputs);
    ASSERT_EQ(Window.ErrorBoxes.size(), 1U);
    EXPECT_EQ(Window.ErrorBoxes[0], "Floating point overflow.");
    EXPECT_EQ(State.C1.v, 1e-9L);
    EXPECT_EQ(State.RFactor.v, 1000.0L);
    EXPECT_EQ(State.Tmin.v, 0.0L);
    // The field is assigned only once its text has been read, so the box that faults keeps its old
    // value too.
    EXPECT_EQ(State.Tmax.v, 7.0L);
    EXPECT_EQ(State.Vmin.v, 7.0L);
    EXPECT_EQ(State.Points, 77);
    EXPECT_EQ(State.Attempts.v, 7.0L);
}

TEST_F(ReadInputsTest, ClampsPointsOnlyAfterTheLastBox)
{
    Window.Text(TEditBox::Epts) = "1000";
    Window.Text(TEditBox::Etentativas) = "1e5000";
    EXPECT_THROW(ReadInputs(), TArithmeticFault);
    EXPECT_EQ(State.FinalTol.v, 0.001L);
    // Points is stored as read and clamped only after every box has been read. The fault in the
    // last box skips the clamp, so after a failed intake Points can lie outside 2..600.
    EXPECT_EQ(State.Points, 1000);
}

// The element order, item by item: the state's field, LBelemento's item and
// the edit box that holds the element.
TEST(Element, FollowsTheElementOrder)
{
    const struct {
        Extended TAnalysisState::*Field;
        const char* Item;
        const char* Box;
    } order[] = {
        {&TAnalysisState::C1, "C1", "Ec1"},    {&TAnalysisState::L1, "L1", "El1"}, {&TAnalysisState::R1, "R1", "Er1"},
        {&TAnalysisState::C2, "C2", "Ec2"},    {&TAnalysisState::L2, "L2", "El2"}, {&TAnalysisState::R2, "R2", "Er2"},
        {&TAnalysisState::C3, "C3", "Ec3"},    {&TAnalysisState::L3, "L3", "El3"}, {&TAnalysisState::R3, "R3", "Er3"},
        {&TAnalysisState::k12, "K12", "Ek12"},
    };
    // The loops below index this table by element, so a new element without a row here must not
    // compile.
    static_assert(std::size(order) == ElementCount);
    TAnalysisState state;
    for (int i = 0; i < ElementCount; ++i)
        Element(state, i) = Extended(i + 1);
    // Values 1 to 10 went in through Element and come out through the named fields, so a swapped
    // pair shows up as two wrong numbers.
    for (int i = 0; i < ElementCount; ++i) {
        SCOPED_TRACE(order[i].Item);
        EXPECT_EQ((state.*order[i].Field).v, i + 1.0L);
        EXPECT_STREQ(ElementNames[i], order[i].Item);
        EXPECT_STREQ(EditBoxNames[static_cast<int>(ElementBoxes[i])], order[i].Box);
    }
}

// What the optimizer and the design dialog write into an edit box, the next
// analysis reads back: the two must agree to the digits the text holds.
TEST(FormatCompact, ReadsBackWithinItsDigits)
{
    // The mantissas just below 5 and 10 make the rounding carry, for 9.999999999999999999 even
    // into the next power of ten.
    const long double mantissas[] = {
        1.0L,        1.000000000000001L, 1.23456789012345678L,  2.5L, 3.14159265358979324L, 4.99999999999999999L,
        6.02214076L, 9.99999999999999L,  9.999999999999999999L,
    };
    for (int e = -40; e <= 40; ++e) {
        for (long double m : mantissas) {
            for (long double sign : {1.0L, -1.0L}) {
                const long double x = sign * m * powl(10.0L, e);
                const std::string text = FormatCompact(x);
                SCOPED_TRACE(text);
                // A blank would spoil the reading back: ReadNumber takes "1.5 " as 15.
                ASSERT_EQ(text.find(' '), std::string::npos);
                const long double back = ReadNumber(text).v;
                const long double magnitude = fabsl(x);
                // The place value of the leading digit: 1e7 for 2.5e7.
                const long double unit = powl(10.0L, floorl(log10l(magnitude)));
                long double tolerance;
                // Large and small values are held to half a unit of the fifteenth digit. For 2.5e7
                // that is 0.5 * 1e7 * 1e-14 = 5e-8.
                if (magnitude >= 1000000.0L || magnitude <= 0.000001L)
                    tolerance = 0.5L * unit * 1e-14L;  // 15 significant digits
                else
                    tolerance = 0.5L * 1e-15L + 0.5L * unit * 1e-17L;  // 15 decimals of 18 digits
                // The two additions allow for rounding in the tolerance itself and for about two
                // units in the last place of the value read back.
                EXPECT_LE(fabsl(back - x), tolerance * (1.0L + 1e-9L) + 2e-19L * magnitude);
                // Below 0.1 the fixed 15 decimals leave fewer significant digits: 0.000025 keeps
                // only about 11, so this relative bound would not hold.
                if (magnitude >= 0.1L) {  // where plain decimals still hold 15 digits
                    EXPECT_LE(fabsl(back - x), 5e-15L * magnitude);
                }
            }
        }
    }
}

}  // namespace
