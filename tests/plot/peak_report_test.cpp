// The Plot button end to end: the peak of the default circuit, the report's
// 18 lines against the independent log, and the faults that stop the report
// or the whole press.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plot/handlers.h"
#include "plot/peak.h"
#include "plot/plot.h"
#include "plot_test_support.h"
#include "tests/support/log_lines.h"
#include "tests/support/near.h"
#include "tests/support/same_bits.h"

namespace {

// Gives the last n lines, or all of them when there are fewer: three lines with n = 18 come back
// as three. The min keeps the start from lying before begin(), so a caller that indexes the result
// must check its size first.
std::vector<std::string> Tail(const std::vector<std::string>& lines, std::size_t n)
{
    return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

class PeakReportTest : public PlotFixture {};

// The text is compared exactly, spaces and signs included. A zero printed as -0.00000000 therefore
// has to keep its minus, and a tiny residue that changes sign fails the comparison although its
// digits stay the same.
const std::vector<std::string> DefaultReport = {
    "At t=  6.28318568 us:",
    "VC3: -10.00000000 V",
    "VC2:   0.00000000 V (Max=~ -3.60805001 V)",
    "VC1:  -0.00000000 V (Max=~  1.00000000 V)",
    "IL3:   0.00000004 mA (Max=~  0.08372838 mA)",
    "IL2:  -0.00000000 mA (Max=~  0.09775200 mA)",
    "IL1:  -0.00000000 mA (Max=~ -0.83816435 mA)",
    "(fpri/fsec)^2: 0.969697",
    "(fpri/fthi)^2: 0.545455",
    "Energy in L1:   0.0000 %",
    "Energy in L2:   0.0000 %",
    "Energy in L3:   0.0000 %",
    "Energy in M12: -0.0000 %",
    "Energy in C1:   0.0000 %",
    "Energy in C2:   0.0000 %",
    "Energy in C3: 100.0000 %",
    "Energy remaining: 100.0000 %",
    "Ratio of resonances: 1:  2.0000:  3.0000",
};

// The fixture's tail is checked before the program's, so a failure shows which of the two departed
// from DefaultReport.
TEST_F(PeakReportTest, DefaultReportEndsTheIndependentLog)
{
    RunHandler(BplotClick);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    const std::vector<std::string> fixture = ReadLines(ZELVAR_FIXTURES "/default-plot.log");
    ASSERT_GE(fixture.size(), 18u);
    EXPECT_EQ(Tail(fixture, 18), DefaultReport);
    EXPECT_EQ(Tail(ShownLines(Window.Log), 18), DefaultReport);
}

// Covers the lines ahead of the report as well, which the comparison of the last 18 lines leaves
// out.
TEST_F(PeakReportTest, DefaultPlotLogsWhatTheIndependentModelLogs)
{
    RunHandler(BplotClick);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(ShownLines(Window.Log), ReadLines(ZELVAR_FIXTURES "/default-plot.log"));
}

// The lossless 1:2:3 design puts all the energy into C3 at 2 pi us.
TEST_F(PeakReportTest, DefaultPeakHoldsAllTheEnergyInC3)
{
    RunHandler(BplotClick);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    const long double twoPiMicroseconds = 6.283185307179586476925e-6L;
    // The default step is 15 us / 99, about 0.15 us, so the search may miss 2 pi us by about
    // 1.5e-12 s.
    EXPECT_LT(std::fabs(State.PeakTime.v - twoPiMicroseconds), State.TimeStep.v * 1e-5L);
    const TOutputRecord* o = State.Outputs;
    EXPECT_EXTENDED_NEAR(std::fabs(o[VC3].PeakValue.v), 10.0L, 1e-9L);
    // Sample times are multiples of 15/99 us, and 2 pi us falls between the 41st and 42nd
    // multiple. Exact equality therefore means that the located peak has replaced the sampled
    // maximum of VC3.
    EXPECT_EQ(o[VC3].LargestSample.v, o[VC3].PeakValue.v);

    // C1 starts at 1 V, so the initial energy is C1 * 1 * 1 / 2. The current outputs carry the R
    // factor and must be divided by r before they enter L * I * I / 2.
    const long double e0 = State.C1.v / 2;
    const long double r = State.RFactor.v;
    const long double stores[] = {
        o[VC1].PeakValue.v * o[VC1].PeakValue.v * State.C1.v / 2,
        o[VC2].PeakValue.v * o[VC2].PeakValue.v * State.C2.v / 2,
        (o[IL1].PeakValue.v / r) * (o[IL1].PeakValue.v / r) * State.L1.v / 2,
        (o[IL2].PeakValue.v / r) * (o[IL2].PeakValue.v / r) * State.L2.v / 2,
        (o[IL3].PeakValue.v / r) * (o[IL3].PeakValue.v / r) * State.L3.v / 2,
    };
    // C3 is left out of the list on purpose: each other store has to hold less than 1e-12 of the
    // initial energy.
    for (long double energy : stores)
        EXPECT_LT(energy / e0, 1e-12L) << AllDigits(energy / e0);
}

TEST_F(PeakReportTest, ReportOfGivenValuesCharacterForCharacter)
{
    RunHandler(BplotClick);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    // Clearing the plot's own lines lets the report start at index 0. ReportPeak then reads the
    // values set below straight from State, without plotting again.
    Window.Log.clear();
    State.PeakTime = 12.5e-6L;
    State.Outputs[VC1].PeakValue = 1;
    State.Outputs[VC1].LargestSample = -2.5L;
    ReportPeak();
    ASSERT_EQ(Window.Log.size(), 18u);
    EXPECT_EQ(Window.Log[0], "At t= 12.50000000 us:");
    EXPECT_EQ(Window.Log[3], "VC1:   1.00000000 V (Max=~ -2.50000000 V)");
}

// The log grows and is not cleared by a press. The second half must equal the first, so nothing
// that the first press leaves in State may show in the second one's lines.
TEST_F(PeakReportTest, PlotTwiceAppendsEverythingTwice)
{
    RunHandler(BplotClick);
    const std::vector<std::string> once = Window.Log;
    ASSERT_FALSE(once.empty());
    RunHandler(BplotClick);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    ASSERT_EQ(Window.Log.size(), 2 * once.size());
    EXPECT_EQ(std::vector<std::string>(Window.Log.begin() + static_cast<std::ptrdiff_t>(once.size()), Window.Log.end()),
              once);
}

TEST_F(PeakReportTest, TightCouplingLeavesLogAndPictureAsTheyWere)
{
    // Painting first puts a picture on the canvas. An unchanged count of operations after the
    // failed press then means that it neither erased nor drew anything.
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    const std::size_t drawn = Canvas.Ops().size();
    const std::vector<std::string> log = Window.Log;
    SetText(TEditBox::Ek12, "1");
    RunHandler(BplotClick);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Floating point division by zero."});
    EXPECT_EQ(Window.Log, log);
    EXPECT_EQ(Canvas.Ops().size(), drawn);
}

// Each line is formed when it is written: the fault ends the report at the
// line whose division fails, the lines before it stay.
TEST_F(PeakReportTest, ZeroRFactorStopsTheReportAtTheFirstCurrent)
{
    // With a factor of 0 the scaled current is 0 too, so the division that turns it back into a
    // current is 0/0, an invalid operation and not a division by zero. The four lines that stay
    // are the time, VC3, VC2 and VC1.
    SetText(TEditBox::Ert, "0");
    RunHandler(BplotClick);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Invalid floating point operation."});
    const std::vector<std::string> lines = ShownLines(Window.Log);
    const std::vector<std::string> tail = Tail(lines, 4);
    ASSERT_EQ(tail.size(), 4u);
    EXPECT_EQ(tail[0].substr(0, 5), "At t=");
    EXPECT_EQ(tail[1].substr(0, 5), "VC3: ");
    EXPECT_EQ(tail[3].substr(0, 5), "VC1: ");
}

TEST_F(PeakReportTest, NoInitialChargeStopsTheReportAtTheFirstEnergy)
{
    // Without charge the initial energy is 0, so the first energy share is 0/0. Nine lines come
    // before it: the time, three voltages, three currents and two frequency ratios.
    SetText(TEditBox::Evc1, "0");
    RunHandler(BplotClick);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Invalid floating point operation."});
    const std::vector<std::string> tail = Tail(ShownLines(Window.Log), 9);
    ASSERT_EQ(tail.size(), 9u);
    EXPECT_EQ(tail[0].substr(0, 5), "At t=");
    EXPECT_EQ(tail[1], "VC3:   0.00000000 V");
    EXPECT_EQ(tail[7], "(fpri/fsec)^2: 0.969697");
    EXPECT_EQ(tail[8], "(fpri/fthi)^2: 0.545455");
}

// Texts replace default edit texts before the plot. Tweak has to wait until after it, because
// plotting would form the changed State values anew. LinesBeforeFault is the full 18 when no fault
// is expected.
struct TQuietReportCase {
    const char* Why;
    std::vector<std::pair<TEditBox, std::string>> Texts;
    std::function<void()> Tweak;  // applied to State after the plot
    const char* Fault;            // nullptr when the report runs to its end
    std::size_t LinesBeforeFault;
};

// Every field of a report, in declared order, for comparing two of them.
std::vector<Extended> Fields(const TPeakReport& r)
{
    // The list is kept by hand: a field added to TPeakReport goes uncompared until it is added
    // here too.
    return {r.PeakTimeUs, r.VC3,      r.VC2,      r.VC2Max,          r.VC1,      r.VC1Max,         r.IL3mA,
            r.IL3MaxmA,   r.IL2mA,    r.IL2MaxmA, r.IL1mA,           r.IL1MaxmA, r.SecondaryRatio, r.ThirdRatio,
            r.IL1,        r.IL2,      r.IL3,      r.EnergyL1,        r.EnergyL2, r.EnergyL3,       r.EnergyM12,
            r.EnergyC1,   r.EnergyC2, r.EnergyC3, r.EnergyRemaining, r.Ratio2,   r.Ratio3};
}

// The report's values formed without the log are those of the logged report,
// bit for bit, and a fault stops both at the same line with the same text;
// the quiet one logs nothing.
TEST_F(PeakReportTest, QuietReportFormsTheLoggedValuesAndFaults)
{
    const TQuietReportCase cases[] = {
        {"default circuit", {}, nullptr, nullptr, 18},
        {"lossy circuit", {{TEditBox::Er1, "3"}, {TEditBox::Er2, "5"}, {TEditBox::Er3, "2"}}, nullptr, nullptr, 18},
        {"zero R factor", {{TEditBox::Ert, "0"}}, nullptr, "Invalid floating point operation.", 4},
        {"no initial charge", {{TEditBox::Evc1, "0"}}, nullptr, "Invalid floating point operation.", 9},
        // Of the two ratios of the last line the later is formed first:
        // 0/0 before 1/0.
        {"ratios over a zero frequency",
         {},
         [] {
             // The two divisions fault with different texts, so the expected message proves their
             // order. The last line is lost as a whole, which leaves 17.
             State.RootIm[1] = 0;
             State.RootIm[3] = 1;
             State.RootIm[5] = 0;
         },
         "Invalid floating point operation.",
         17},
    };
    for (const TQuietReportCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // Each case starts from fresh state and an empty log. The new window has no link to the
        // fixture's canvas until the pointer is set again.
        State = TAnalysisState{};
        Window = THeadlessWindow{};
        Window.Canvas = &Canvas;
        for (const auto& [box, text] : c.Texts)
            SetText(box, text);
        // Painting plots without logging, so the log is still empty for the quiet report and later
        // counts the report's lines alone.
        RunHandler(PaintBox1Paint);
        ASSERT_TRUE(Window.ErrorBoxes.empty());
        if (c.Tweak)
            c.Tweak();

        TPeakReport quiet;
        TPeakReport logged;
        std::string quietFault, loggedFault;
        try {
            // The quiet report must come first, since the logged one fills the log that is
            // expected to be empty here. Both read the same State.
            FormPeakReport(quiet, false);
        } catch (const TFault& fault) {
            quietFault = fault.what();
        }
        EXPECT_TRUE(Window.Log.empty());
        try {
            FormPeakReport(logged, true);
        } catch (const TFault& fault) {
            loggedFault = fault.what();
        }
        EXPECT_EQ(quietFault, c.Fault ? c.Fault : "");
        EXPECT_EQ(loggedFault, quietFault);
        EXPECT_EQ(Window.Log.size(), c.LinesBeforeFault);
        // A fault leaves the later fields unformed, so only complete reports are compared field by
        // field.
        if (c.Fault != nullptr)
            continue;
        const std::vector<Extended> a = Fields(quiet), b = Fields(logged);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(SameBits(a[i], b[i])) << "field " << i;
    }
}

}  // namespace
