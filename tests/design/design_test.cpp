/*
 * Drives the design dialog's Apply handler in a headless window and checks the log, the error
 * boxes, the main window's boxes and whether the dialog closes. Apply has four outcomes here: a
 * full log with the main window left alone, a full log that also fills the boxes and hides the
 * dialog, a one-line refusal without headings, and a floating-point fault after the headings. The
 * last test feeds a design back through the analysis model to confirm its physics. All tests share
 * the global State and the installed window, so the fixture resets both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "design/design.h"
#include "tests/support/near.h"

namespace {

// Logged before any component is computed: a fault leaves just these two lines, while a refused
// mode is turned down before they appear.
const char* const Headings[] = {"Ideal Zelvar magnifier:", "Energy transfer from C1 to C3"};

class DesignTest : public ::testing::Test {
protected:
    // The handlers reach the window through the installed pointer, so it must be set before
    // RunHandler. The dialog starts visible so that a test can tell whether Apply hid it.
    void SetUp() override
    {
        State = TAnalysisState{};
        InstallWindow(&Window);
        Window.DesignVisible = true;
    }
    // Window dies with the fixture object, so the pointer is withdrawn first and cannot dangle
    // into the next test.
    void TearDown() override { InstallWindow(nullptr); }

    void SetMode(const char* k, const char* l, const char* m)
    {
        Window.DesignTexts[static_cast<int>(TDesignBox::Ek)] = k;
        Window.DesignTexts[static_cast<int>(TDesignBox::El)] = l;
        Window.DesignTexts[static_cast<int>(TDesignBox::Em)] = m;
    }
    // Compares with the default texts, so it suits only tests that typed nothing into the main
    // window. A zero InvalidateCount means that no repaint was requested either.
    void ExpectMainWindowUntouched() const
    {
        for (int i = 0; i < EditBoxCount; ++i)
            EXPECT_EQ(Window.EditTexts[i], EditBoxDefaults[i]) << EditBoxNames[i];
        EXPECT_EQ(Window.InvalidateCount, 0);
    }

    THeadlessWindow Window;
};

// The lines hold \xB5, the micro sign as one Latin-1 byte rather than UTF-8. A hex escape takes in
// every hex digit after it, so a unit starting with A to F would need a split literal; H and s are
// fine.
struct TModeCase {
    const char* k;
    const char* l;
    const char* m;
    std::vector<std::string> lines;  // the ten lines after the headings
};

class DesignModeTest : public DesignTest, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(DesignModeTest, LogsTheDesign)
{
    SetMode(GetParam().k, GetParam().l, GetParam().m);
    Window.Update = false;

    RunHandler(BapplyClick);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    std::vector<std::string> expected(std::begin(Headings), std::end(Headings));
    expected.insert(expected.end(), GetParam().lines.begin(), GetParam().lines.end());
    EXPECT_EQ(Window.Log, expected);
    // Unticked Update: only the log changes, and the dialog stays open.
    ExpectMainWindowUntouched();
    EXPECT_TRUE(Window.DesignVisible);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Modes, DesignModeTest,
    ::testing::Values(
        TModeCase{"1", "2", "3",
                  {"C1=    1.0000000000 nF", "L1= 1833.3333333333 \xB5H", "C2=   21.3333333333 pF",
                   "L2=   83.3333333333 mH", "C3=   10.0000000000 pF", "L3=  100.0000000000 mH",
                   "k12=     0.6741998625", "w0=   500.0000000000 krad/s",
                   "Resonances:  79.5775, 159.1549, 238.7324 kHz",
                   "Energy transfer time:     6.2831853072 \xB5s ( 1.0 cycles)"}},
        TModeCase{"3", "2", "1",
                  {"C1=    1.0000000000 nF", "L1= 1833.3333333333 \xB5H", "C2=   21.3333333333 pF",
                   "L2=   83.3333333333 mH", "C3=   10.0000000000 pF", "L3=  100.0000000000 mH",
                   "k12=     0.6741998625", "w0=   500.0000000000 krad/s",
                   "Resonances: 238.7324, 159.1549,  79.5775 kHz",
                   "Energy transfer time:     6.2831853072 \xB5s ( 1.0 cycles)"}},
        TModeCase{"1", "2", "5",
                  {"C1=    1.0000000000 nF", "L1= 2260.0000000000 \xB5H", "C2=    5.0793650794 pF",
                   "L2=  126.0000000000 mH", "C3=   10.0000000000 pF", "L3=  100.0000000000 mH",
                   "k12=     0.7466740413", "w0=   500.0000000000 krad/s",
                   "Resonances:  79.5775, 159.1549, 397.8874 kHz",
                   "Energy transfer time:     6.2831853072 \xB5s ( 1.0 cycles)"}},
        TModeCase{"3", "4", "5",
                  {"C1=    1.0000000000 nF", "L1= 1140.0000000000 \xB5H", "C2=   81.2698412698 pF",
                   "L2=   14.0000000000 mH", "C3=   10.0000000000 pF", "L3=  100.0000000000 mH",
                   "k12=     0.3504383220", "w0=   250.0000000000 krad/s",
                   "Resonances: 119.3662, 159.1549, 198.9437 kHz",
                   "Energy transfer time:    12.5663706144 \xB5s ( 2.0 cycles)"}},
        TModeCase{"2", "3", "4",
                  {"C1=    1.0000000000 nF", "L1= 1273.4375000000 \xB5H", "C2=   46.2857142857 pF",
                   "L2=   27.3437500000 mH", "C3=   10.0000000000 pF", "L3=  100.0000000000 mH",
                   "k12=     0.4633831313", "w0=   333.3333333333 krad/s",
                   "Resonances: 106.1033, 159.1549, 212.2066 kHz",
                   "Energy transfer time:     9.4247779608 \xB5s ( 1.5 cycles)"}},
        // The largest neighbouring mode whose Q = 2*k*k*m*m still fits 32 bits.
        TModeCase{"180", "181", "182",
                  {"C1=    1.0000000000 nF", "L1= 1000.0610514587 \xB5H", "C2=163806.2500095389 pF",
                   "L2=    0.0061051459 mH", "C3=   10.0000000000 pF", "L3=  100.0000000000 mH",
                   "k12=     0.0078133048", "w0=     5.5248618785 krad/s",
                   "Resonances: 158.2756, 159.1549, 160.0343 kHz",
                   "Energy transfer time:   568.6282702998 \xB5s (90.5 cycles)"}}));
// clang-format on

TEST_F(DesignTest, UpdateWritesSevenBoxesAndHides)
{
    // A text unlike the default shows that the update leaves the resistance alone, rather than
    // resetting it.
    Window.Text(TEditBox::Er1) = "7";

    RunHandler(BapplyClick);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(Window.Log.size(), 12u);
    // The boxes take plain SI values, unlike the prefixed units of the log. The fixed-point texts
    // stop at 15 decimals, so L1 keeps only 13 significant digits.
    EXPECT_EQ(Window.Text(TEditBox::Ec1), "1E-9");
    EXPECT_EQ(Window.Text(TEditBox::Ec2), "2.13333333333333E-11");
    EXPECT_EQ(Window.Text(TEditBox::Ec3), "1E-11");
    EXPECT_EQ(Window.Text(TEditBox::El1), "0.001833333333333");
    EXPECT_EQ(Window.Text(TEditBox::El2), "0.083333333333333");
    EXPECT_EQ(Window.Text(TEditBox::El3), "0.1");
    EXPECT_EQ(Window.Text(TEditBox::Ek12), "0.674199862463242");
    EXPECT_EQ(Window.Text(TEditBox::Er1), "7");
    for (TEditBox box : {TEditBox::Er2, TEditBox::Er3, TEditBox::Evc1, TEditBox::Ert, TEditBox::Etmax, TEditBox::Epts,
                         TEditBox::Etol1})
        EXPECT_EQ(Window.Text(box), EditBoxDefaults[static_cast<int>(box)]);
    EXPECT_EQ(Window.InvalidateCount, 1);
    EXPECT_FALSE(Window.DesignVisible);
}

struct TRefusedCase {
    const char* k;
    const char* l;
    const char* m;
    const char* line;
};

// Update keeps its default here, which would write the boxes, so an untouched main window shows
// that a refusal skips the update too.
class DesignRefusalTest : public DesignTest, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(DesignRefusalTest, LogsOneLineAndChangesNothing)
{
    SetMode(GetParam().k, GetParam().l, GetParam().m);

    RunHandler(BapplyClick);

    EXPECT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(Window.Log, std::vector<std::string>{GetParam().line});
    ExpectMainWindowUntouched();
    EXPECT_TRUE(Window.DesignVisible);
}

// At pi/w0 each mode has turned through its multiplier times pi. Odd differences put neighbouring
// modes in opposite phase there, for example cosines of -1, 1, -1 for 3, 4, 5.
const char* const EvenDifferences = "The multipliers must have odd differences";
const char* const TooLarge = "The multipliers are too large: their products must fit 32-bit integers";

// Parity is decided before size: 2147483647, -2147483648, 2147483646 has oversized products too,
// but its second difference, 4294967294, is even, so it gets the parity message. The size limit
// falls between neighbours: Q is 2146435200 for 180, 181, 182 and 2194266258 for 181, 182, 183,
// against a maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(Refused, DesignRefusalTest,
                         ::testing::Values(TRefusedCase{"1", "1", "2", EvenDifferences},
                                           TRefusedCase{"1", "2", "4", EvenDifferences},
                                           TRefusedCase{"2", "1", "-1", EvenDifferences},
                                           // Differences beyond 32 bits keep the parity of their 32-bit remainders.
                                           TRefusedCase{"2147483647", "-2147483648", "2147483646", EvenDifferences},
                                           TRefusedCase{"2147483647", "-2147483648", "2147483647", TooLarge},
                                           TRefusedCase{"-2147483648", "2147483647", "-2147483648", TooLarge},
                                           // Q = 2*181*181*183*183 just above the range; P is small.
                                           TRefusedCase{"181", "182", "183", TooLarge},
                                           TRefusedCase{"1", "2", "50001", TooLarge},
                                           TRefusedCase{"1073741824", "1", "2", TooLarge}));

// The box and text are written over the mode. Rows whose fault lies in the mode itself name Ek
// with the text it already has, so that write changes nothing.
struct TFaultCase {
    const char* k;
    const char* l;
    const char* m;
    TDesignBox box;
    const char* text;
    const char* message;
};

class DesignFaultTest : public DesignTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(DesignFaultTest, StopsAfterTheHeadings)
{
    SetMode(GetParam().k, GetParam().l, GetParam().m);
    Window.DesignTexts[static_cast<int>(GetParam().box)] = GetParam().text;

    RunHandler(BapplyClick);

    // Exactly the headings: no partial result may reach the log before the fault, which is
    // reported in an error box instead.
    EXPECT_EQ(Window.Log, std::vector<std::string>(std::begin(Headings), std::end(Headings)));
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{GetParam().message});
    ExpectMainWindowUntouched();
    EXPECT_TRUE(Window.DesignVisible);
}

// Each mode here has odd differences and small products, so it passes the refusal checks and fails
// in the arithmetic. With 0, 1, 2, Q = 2*0*0*2*2 = 0 is a divisor.
INSTANTIATE_TEST_SUITE_P(
    Faults, DesignFaultTest,
    ::testing::Values(TFaultCase{"0", "1", "2", TDesignBox::Ek, "0", "Floating point division by zero."},  // Q = 0
                      TFaultCase{"1", "2", "3", TDesignBox::Ec1, "0", "Floating point division by zero."},
                      // k12 is the square root of -1.
                      TFaultCase{"-1", "0", "1", TDesignBox::Ek, "-1", "Invalid floating point operation."},
                      // L3 * C3 below 0 under the root of w0.
                      TFaultCase{"1", "2", "3", TDesignBox::El3, "-0.1", "Invalid floating point operation."}));

// Needs Update at its default, since the design reaches the model only through the main window's
// boxes. ReadInputs must run before BuildModel, which works from the values it read.
TEST_F(DesignTest, DesignedCircuitHoldsAllTheEnergyInC3AtTheTransferTime)
{
    SetMode("3", "4", "5");
    RunHandler(BapplyClick);
    ASSERT_EQ(Window.Log.back(), "Energy transfer time:    12.5663706144 \xB5s ( 2.0 cycles)");

    // The design written into the main window, read as the paint that follows reads it.
    ReadInputs();
    BuildModel();

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    // pi/w0 = 4*pi*sqrt(L3*C3), the time at which C3 holds all the energy.
    const Extended transfer = Extended(4) * Extended(3.14159265358979323846L)
                              * Sqrt(Extended(100e-3L) * Extended(10e-12L));
    // C1 starts at 1 V, so with all its energy in C3 the voltage is sqrt(C1/C3) = sqrt(1 nF/10 pF)
    // = 10 V. Only the magnitude matters for the energy, hence fabsl. The tolerance leaves room
    // for the rounding of the box texts.
    EXPECT_EXTENDED_NEAR(fabsl(EvalOutput(VC3, transfer).v), 10.0L, 1e-6L);
    EXPECT_EXTENDED_NEAR(EvalOutput(VC1, transfer).v, 0.0L, 1e-6L);
    EXPECT_EXTENDED_NEAR(EvalOutput(VC2, transfer).v, 0.0L, 1e-6L);
}

}  // namespace
