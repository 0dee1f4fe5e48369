/*
 * Runs the optimizer through its button handlers on a headless window and checks the tries, random
 * draws, log lines, edit boxes and state it leaves. The fixture resets the globals State and
 * RandomSeed and installs the window. A test then fills edit boxes, selection and sometimes the
 * seed, and calls RunHandler(BoptimizeClick). The window records the trial values of each try.
 * Functions queued in PendingEvents run in the middle of a run, which is how the later tests press
 * Stop, start a nested run or change settings. Seeds computed backwards force a chosen first draw,
 * so trial values can be predicted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "plot/plot.h"
#include "tests/support/near.h"

namespace {

// The generator's step is seed * Multiplier + 1 modulo 2^32. SeedBefore relies on the multiplier
// being odd, since an even number has no inverse modulo 2^32.
constexpr std::uint32_t Multiplier = 134775813u;

// The generator's seed after `draws` draws from `seed`, computed apart from it.
std::uint32_t SeedAfter(std::uint32_t seed, int draws)
{
    // The product is taken in 64 bits and cut to the low 32, so from 0 the seeds run 1, 134775814,
    // 3698175007. With 0 draws the seed comes back unchanged.
    for (int i = 0; i < draws; ++i)
        seed = static_cast<std::uint32_t>((std::uint64_t{seed} * Multiplier + 1u) & 0xFFFFFFFFu);
    return seed;
}

// The seed whose next draw is next * 2^-32: the generator run backwards.
std::uint32_t SeedBefore(std::uint32_t next)
{
    std::uint32_t inverse = Multiplier;  // Newton's iteration for 1/a mod 2^32
    // An odd number times itself is 1 modulo 8, so the starting value is right in its lowest 3
    // bits, and each step doubles that: 6, 12, 24, 48. Four steps cover the 32 bits; the fifth
    // leaves the inverse as it is.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - Multiplier * inverse;
    // Undoes the + 1 first and the multiplication second. Unsigned wrapping is part of the method:
    // for next = 0 the difference becomes 0xFFFFFFFF and the result still holds.
    return (next - 1u) * inverse;
}

// A window that notes every try: the criterion is read once per try, after
// the trial values are built and evaluated.
class TTryRecorder : public THeadlessWindow {
public:
    int CriterionIndex() const override
    {
        // One entry is added to both vectors per call, so their size is the number of tries
        // evaluated so far. A try whose model faults ends before this call and leaves no entry.
        TrialK12.push_back(State.k12.v);
        TrialC2.push_back(State.C2.v);
        return THeadlessWindow::CriterionIndex();
    }
    // Mutable because the overridden CriterionIndex is const.
    mutable std::vector<long double> TrialK12;
    mutable std::vector<long double> TrialC2;
};

// Holds a fresh recording window for each test, together with helpers that set up a circuit and
// search the log.
class OptimizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State and RandomSeed are globals that outlive a test. Without this reset the exact seeds
        // and try counts expected below would depend on which tests ran before.
        State = TAnalysisState{};
        RandomSeed = 0;
        InstallWindow(&Window);
    }
    // Window is a member of the fixture and is destroyed with it, so the installed pointer must be
    // taken back first.
    void TearDown() override { InstallWindow(nullptr); }

    // Items are indices into the selection list; those used here are 0 for C1, 2 for R1, 3 for C2,
    // 4 for L2 and 9 for K12. It adds to the selection and clears nothing.
    void Select(std::initializer_list<int> items)
    {
        for (int item : items)
            Window.Selected[item] = true;
    }
    // R1, R2 and R3 of a few ohms, C2 and L2 off their lossless design and
    // selected: every criterion finds a larger VC3 peak.
    void MakeLossy()
    {
        Window.Text(TEditBox::Er1) = "4";
        Window.Text(TEditBox::Er2) = "3";
        Window.Text(TEditBox::Er3) = "2";
        Window.Text(TEditBox::Ec2) = "18e-12";
        Window.Text(TEditBox::El2) = "90e-3";
        Select({3, 4});
    }
    // Takes the circuit now in the edit boxes through reading, model and plot without the
    // optimizer, to get the peak that a run has to beat. This fills State, so a caller that wants
    // a fresh run resets State afterwards.
    long double InitialPeakVC3()
    {
        ReadInputs();
        State.DrawFrame = true;
        BuildModel();
        PlotCurves();
        return State.Outputs[VC3].PeakValue.v;
    }

    std::vector<std::string> LinesStarting(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        // Searching backwards from position 0 can match at position 0 alone, which makes this a
        // test for the prefix.
        for (const std::string& line : Window.Log)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Summaries() const { return LinesStarting("Optimization complete. "); }
    // Finds a whole line, not a part of one, and returns -1 if there is none. The result counts
    // from the start of the log even when the search begins at `from`, which must not exceed the
    // log's size.
    int IndexOf(const std::string& line, int from = 0) const
    {
        auto it = std::find(Window.Log.begin() + from, Window.Log.end(), line);
        return it == Window.Log.end() ? -1 : static_cast<int>(it - Window.Log.begin());
    }

    TTryRecorder Window;
};

TEST_F(OptimizerTest, FirstSixDrawsAfterStart)
{
    // Each value seed / 2^32 written out whole: it has 32 bits at most, so
    // the literal is exact.
    struct Row {
        std::uint32_t seed;
        long double value;
    };
    const Row rows[] = {
        {1u, 2.3283064365386962890625e-10L},
        {134775814u, 0.0313799395225942134857177734375L},
        {3698175007u, 0.86104846722446382045745849609375L},
        {870078620u, 0.202580965124070644378662109375L},
        {1172187917u, 0.27292126719839870929718017578125L},
        {2884733762u, 0.6716544185765087604522705078125L},
    };
    // The rows form one chain: each draw continues from the seed the row before left, starting at
    // the 0 of SetUp. Reordering them breaks the test.
    for (const Row& row : rows) {
        Extended r = UniformRandom();
        EXPECT_EQ(RandomSeed, row.seed);
        EXPECT_EQ(r.v, static_cast<long double>(row.seed) * 0x1p-32L);
        EXPECT_EQ(r.v, row.value) << AllDigits(r.v);
    }
}

// Checks both ends of the range: the largest seed gives 1 - 2^-32 and the seed 0 gives exactly 0,
// so a draw can be 0 but not 1.
TEST_F(OptimizerTest, DrawsStayBelowOne)
{
    RandomSeed = SeedBefore(0xFFFFFFFFu);
    Extended r = UniformRandom();
    EXPECT_EQ(RandomSeed, 0xFFFFFFFFu);
    EXPECT_EQ(r.v, 1.0L - 0x1p-32L);
    RandomSeed = SeedBefore(0);
    EXPECT_EQ(UniformRandom().v, 0.0L);
}

// The 33 tries are three tolerance levels of 11. With nothing selected no number is drawn, so the
// seed stays 0, and a repeat of the best circuit does not count as accepted.
TEST_F(OptimizerTest, NoSelectionRepeatsTheBestCircuitThirtyThreeTimes)
{
    RunHandler(BoptimizeClick);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(Window.Log.front(), "Optimizing...");
    EXPECT_TRUE(LinesStarting("Selected ").empty());
    int summary = IndexOf("Optimization complete. 33 tries, 0 accepted.");
    ASSERT_EQ(summary, 1);
    // The finish reports the peak with Verbose off: no expansion lines.
    EXPECT_EQ(Window.Log.size(), 2u + 18u);
    EXPECT_EQ(RandomSeed, 0u);
    EXPECT_EQ(Window.TrialC2.size(), 33u);
    // A run that reaches its finish leaves Stop disabled and DrawFrame on; a run ended by a fault
    // leaves both the other way round.
    EXPECT_FALSE(Window.StopEnabled);
    EXPECT_TRUE(State.DrawFrame);
    EXPECT_FALSE(State.Verbose);
    for (int i = 0; i < EditBoxCount; ++i)
        EXPECT_EQ(Window.EditTexts[i], EditBoxDefaults[i]);
}

TEST_F(OptimizerTest, SelectedLinesFollowTheListOrder)
{
    // A tolerance of 0 repeats the best circuit, and one try ends the level.
    Window.Text(TEditBox::Etol1) = "0";
    Window.Text(TEditBox::Etentativas) = "0";
    // The items are kept as flags, so the order given here is lost and the log follows the index:
    // 0, 4, 9. One try with three selected items takes three draws.
    Select({9, 0, 4});

    RunHandler(BoptimizeClick);

    ASSERT_GE(Window.Log.size(), 5u);
    EXPECT_EQ(Window.Log[0], "Selected C1");
    EXPECT_EQ(Window.Log[1], "Selected L2");
    EXPECT_EQ(Window.Log[2], "Selected K12");
    EXPECT_EQ(Window.Log[3], "Optimizing...");
    EXPECT_EQ(Window.Log[4], "Optimization complete. 1 tries, 0 accepted.");
    EXPECT_EQ(RandomSeed, SeedAfter(0, 3));
}

TEST_F(OptimizerTest, SecondRunContinuesTheSequence)
{
    // R1 is 0, so every trial of it is 0 again and rejected, but each try draws.
    Select({2});

    RunHandler(BoptimizeClick);
    EXPECT_EQ(RandomSeed, SeedAfter(0, 33));
    // No reset in between: this run starts from the seed the first one left, and its 33 draws end
    // 66 draws away from 0.
    RunHandler(BoptimizeClick);
    EXPECT_EQ(RandomSeed, SeedAfter(0, 66));

    EXPECT_EQ(Summaries(), std::vector<std::string>(2, "Optimization complete. 33 tries, 0 accepted."));
    EXPECT_EQ(State.R1.v, 0.0L);
}

struct TSettingsCase {
    // Both settings are the text typed into the box, so the reading of fractions and signs is
    // covered too.
    const char* initialTol;
    const char* attempts;
    const char* summary;
};

class OptimizerSettingsTest : public OptimizerTest, public ::testing::WithParamInterface<TSettingsCase> {};

// Nothing is selected, so no try is accepted and the total is levels times tries per level.
// Attempts of 10 gives 11 tries, the last being the first to exceed it. Attempts of 2.9 gives 3
// tries on each of 3 levels, 9 in all, where rounding it to 3 would give 12.
TEST_P(OptimizerSettingsTest, TriesPerLevel)
{
    Window.Text(TEditBox::Etol1) = GetParam().initialTol;
    Window.Text(TEditBox::Etentativas) = GetParam().attempts;

    RunHandler(BoptimizeClick);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(Summaries(), std::vector<std::string>{GetParam().summary});
}

INSTANTIATE_TEST_SUITE_P(Settings, OptimizerSettingsTest,
                         ::testing::Values(
                             // Levels 0.1, 0.01 and 0.001 (not below the final 0.001), then 0.0001 ends.
                             TSettingsCase{"0.1", "10", "Optimization complete. 33 tries, 0 accepted."},
                             TSettingsCase{"0.1", "0", "Optimization complete. 3 tries, 0 accepted."},
                             TSettingsCase{"0.1", "10.5", "Optimization complete. 33 tries, 0 accepted."},
                             TSettingsCase{"0.1", "2.9", "Optimization complete. 9 tries, 0 accepted."},
                             TSettingsCase{"0.1", "-1", "Optimization complete. 3 tries, 0 accepted."},
                             // Below FinalTol already: the stop is tested only after a reduction.
                             TSettingsCase{"0.0005", "10", "Optimization complete. 11 tries, 0 accepted."},
                             TSettingsCase{"1", "10", "Optimization complete. 44 tries, 0 accepted."}));

// Tries can be accepted here, yet the total stays at one for each of the three levels. If an
// accepted try kept its level going, there would be more than 3.
TEST_F(OptimizerTest, NegativeAttemptsReduceAfterAcceptedTriesToo)
{
    MakeLossy();
    Window.Text(TEditBox::Etentativas) = "-1";

    RunHandler(BoptimizeClick);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    ASSERT_EQ(Summaries().size(), 1u);
    EXPECT_EQ(Summaries()[0].rfind("Optimization complete. 3 tries, ", 0), 0u) << Summaries()[0];
    EXPECT_EQ(Window.TrialC2.size(), 3u);
}

// A setting that the optimizer turns down, with the one line that it then logs.
struct TRefusalCase {
    const char* finalTol;
    const char* attempts;
    const char* line;
};

class OptimizerRefusalTest : public OptimizerTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(OptimizerRefusalTest, RefusesBeforeAnythingChanges)
{
    Window.Text(TEditBox::Etol2) = GetParam().finalTol;
    Window.Text(TEditBox::Etentativas) = GetParam().attempts;
    Select({3, 4});
    // These three flags are set to true, which a finished run would not leave for Stop and
    // Verbose, so that a refusal coming after the run had begun to change things would show.
    Window.StopEnabled = true;
    State.StopRequested = true;
    State.Verbose = true;

    RunHandler(BoptimizeClick);

    EXPECT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(Window.Log, std::vector<std::string>{GetParam().line});
    EXPECT_EQ(RandomSeed, 0u);
    EXPECT_TRUE(Window.StopEnabled);
    EXPECT_TRUE(State.StopRequested);
    EXPECT_TRUE(State.Verbose);
    EXPECT_FALSE(State.DrawFrame);
    EXPECT_EQ(State.C1.v, 0.0L);  // the inputs were not read into the state
    EXPECT_EQ(State.FinalTol.v, 0.0L);
    EXPECT_TRUE(Window.TrialC2.empty());
}

// Final tol. is tested before Attempts, as the row with both out of range shows, and an empty box
// is refused like 0. The limit 2147483647 is the largest 32-bit int, a count that no int can
// exceed.
INSTANTIATE_TEST_SUITE_P(
    Refusals, OptimizerRefusalTest,
    ::testing::Values(TRefusalCase{"0", "10", "Optimization refused: Final tol. must be above 0"},
                      TRefusalCase{"-0.001", "10", "Optimization refused: Final tol. must be above 0"},
                      TRefusalCase{"", "10", "Optimization refused: Final tol. must be above 0"},
                      TRefusalCase{"0", "1e5000", "Optimization refused: Final tol. must be above 0"},
                      TRefusalCase{"0.001", "2147483647", "Optimization refused: Attempts must be below 2147483647"},
                      TRefusalCase{"0.001", "1e30", "Optimization refused: Attempts must be below 2147483647"}));

// 1e5000 lies beyond the largest long double, about 1.2e4932. It is not refused: the run has
// already logged its start when the overflow ends it, so there is no summary.
TEST_F(OptimizerTest, AttemptsBeyondTheExtendedRangeFaultWhereTheInputsAreRead)
{
    Window.Text(TEditBox::Etentativas) = "1e5000";

    RunHandler(BoptimizeClick);

    EXPECT_EQ(Window.Log, std::vector<std::string>{"Optimizing..."});
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Floating point overflow."});
}

struct TK12Case {
    const char* k12;
    // The value 1.0 also selects the branch of the test that expects a fault.
    long double expectedTrial;
};

class OptimizerK12Test : public OptimizerTest, public ::testing::WithParamInterface<TK12Case> {};

// With a tolerance of 2 and the draw forced to 0.75, the factor is exactly 2.
TEST_P(OptimizerK12Test, TrialAboveOneBecomesPointNineNineNine)
{
    Window.Text(TEditBox::Ek12) = GetParam().k12;
    Window.Text(TEditBox::Etol1) = "2";
    Window.Text(TEditBox::Etol2) = "1";
    Window.Text(TEditBox::Etentativas) = "0";
    Select({9});
    // 0xC0000000 / 2^32 is 0.75, and the factor 1 + tolerance * (2r - 1) is then 1 + 2 * 0.5 = 2.
    RandomSeed = SeedBefore(0xC0000000u);

    RunHandler(BoptimizeClick);

    if (GetParam().expectedTrial == 1.0L) {
        // A k12 of 1 reaches the model, which cannot be built with it; the
        // faulting try's value stays in the state.
        EXPECT_EQ(State.k12.v, 1.0L);
        EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Floating point division by zero."});
    } else {
        ASSERT_FALSE(Window.TrialK12.empty());
        EXPECT_EQ(Window.TrialK12[0], GetParam().expectedTrial);
    }
}

// 0.6 doubles to 1.2, which is above 1 and becomes 0.999. 0.5 doubles to exactly 1, which is not
// above 1 and stays. 0.25 gives 0.5, untouched by the limit.
INSTANTIATE_TEST_SUITE_P(Limit, OptimizerK12Test,
                         ::testing::Values(TK12Case{"0.6", 0.999L}, TK12Case{"0.5", 1.0L}, TK12Case{"0.25", 0.5L}));

// The upper limit has no counterpart below: the trial of about -0.337 reaches the model with its
// sign.
TEST_F(OptimizerTest, NoLowerLimitForK12)
{
    Window.Text(TEditBox::Etol1) = "1.5";
    Window.Text(TEditBox::Etol2) = "1";
    Window.Text(TEditBox::Etentativas) = "0";
    Select({9});
    RandomSeed = SeedBefore(0);  // r = 0: the factor 1 - 1.5 = -0.5

    RunHandler(BoptimizeClick);

    ASSERT_FALSE(Window.TrialK12.empty());
    EXPECT_EQ(Window.TrialK12[0], -0.5L * ReadNumber("0.6741998625").v);
}

class OptimizerCriterionTest : public OptimizerTest, public ::testing::WithParamInterface<int> {};

TEST_P(OptimizerCriterionTest, LossyCircuitImprovesAndRepeatsOnAFreshStart)
{
    MakeLossy();
    Window.Criterion = GetParam();
    long double before = InitialPeakVC3();
    // InitialPeakVC3 has filled State; the run must start from the same empty state as the repeat
    // further down, or the two could not be compared.
    State = TAnalysisState{};

    RunHandler(BoptimizeClick);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    ASSERT_EQ(Summaries().size(), 1u);
    std::string first = Summaries()[0];
    long double after = State.Outputs[VC3].PeakValue.v;
    std::string c2Text = Window.Text(TEditBox::Ec2);
    // Magnitudes are compared because a peak may be negative.
    EXPECT_GT(std::fabs(after), std::fabs(before)) << first;
    EXPECT_EQ(first.find(", 0 accepted."), std::string::npos) << first;
    // The edit boxes hold the last accepted try, which the finish restored.
    EXPECT_EXTENDED_NEAR(ReadNumber(c2Text).v / State.C2.v, 1.0L, 1e-14L);
    EXPECT_EQ(Window.Text(TEditBox::Er1), "4");

    // A fresh start (program start: seed 0, the same texts) repeats the run.
    State = TAnalysisState{};
    RandomSeed = 0;
    Window.Log.clear();
    // The first run wrote its accepted values into the element boxes, so the defaults come back
    // before MakeLossy sets its own. Criterion and selection are still as they were.
    for (int i = 0; i < EditBoxCount; ++i)
        Window.EditTexts[i] = EditBoxDefaults[i];
    MakeLossy();
    RunHandler(BoptimizeClick);
    EXPECT_EQ(Summaries(), std::vector<std::string>{first});
    EXPECT_EQ(Window.Text(TEditBox::Ec2), c2Text);
    EXPECT_EQ(State.Outputs[VC3].PeakValue.v, after);
}

INSTANTIATE_TEST_SUITE_P(Criteria, OptimizerCriterionTest, ::testing::Values(0, 1, 2, 3));

TEST_F(OptimizerTest, StopDuringARun)
{
    MakeLossy();
    long double c2AtStop = 0;
    int triesAtStop = 0;
    // Runs while the optimizer lets events in, here after its first accepted try. The captured
    // locals live until the handler below returns, so the references stay valid.
    Window.PendingEvents.push_back([&] {
        c2AtStop = State.C2.v;
        triesAtStop = static_cast<int>(Window.TrialC2.size());
        EXPECT_TRUE(Window.StopEnabled);
        RunHandler(BstopClick);
    });

    RunHandler(BoptimizeClick);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    int interrupted = IndexOf("Interrupted");
    int summary = IndexOf("Optimization complete. " + FormatInt(triesAtStop) + " tries, 1 accepted.");
    ASSERT_GE(interrupted, 0);
    EXPECT_EQ(summary, interrupted + 1);
    // No further try is evaluated once Stop was pressed, and the values of that moment are the
    // ones kept.
    EXPECT_EQ(Window.TrialC2.size(), static_cast<std::size_t>(triesAtStop));
    EXPECT_EQ(State.C2.v, c2AtStop);
    EXPECT_EQ(Window.Text(TEditBox::Ec2), FormatCompact(Extended(c2AtStop)));
    EXPECT_FALSE(Window.StopEnabled);
}

// Both runs share State and the window. The inner run ends with StopRequested set, and the outer
// one finds it set when control returns, so it finishes with the one try it had accepted.
TEST_F(OptimizerTest, NestedOptimizeEndsTheOuterRun)
{
    MakeLossy();
    long double outerC2 = 0, outerL2 = 0;
    std::string nestedC2Text;
    bool nested = false;
    Window.PendingEvents.push_back([&] {
        nested = true;
        outerC2 = State.C2.v;
        outerL2 = State.L2.v;
        RunHandler(BoptimizeClick);
        nestedC2Text = Window.Text(TEditBox::Ec2);
        EXPECT_TRUE(State.StopRequested);
    });

    RunHandler(BoptimizeClick);

    ASSERT_TRUE(nested);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    std::vector<std::string> summaries = Summaries();
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(LinesStarting("Optimizing...").size(), 2u);
    // The nested run's summary comes first; the outer run accepted one try.
    int nestedStart = IndexOf("Optimizing...", 3);
    int nestedSummary = IndexOf(summaries[0]);
    int outerSummary = IndexOf(summaries[1], nestedSummary + 1);
    // The outer run logs two Selected lines first, at 0 and 1, which puts its start at 2. The
    // nested run repeats the same three lines, so its start is at 5 at the earliest.
    EXPECT_EQ(IndexOf("Optimizing..."), 2);
    ASSERT_GE(nestedStart, 5);
    EXPECT_EQ(Window.Log[nestedStart - 2], "Selected C2");
    EXPECT_EQ(Window.Log[nestedStart - 1], "Selected L2");
    EXPECT_GT(nestedSummary, nestedStart);
    EXPECT_GT(outerSummary, nestedSummary);
    EXPECT_NE(summaries[1].find(" 1 accepted."), std::string::npos) << summaries[1];
    // The outer run puts back its own best values; the edit boxes keep the nested run's.
    EXPECT_EQ(State.C2.v, outerC2);
    EXPECT_EQ(State.L2.v, outerL2);
    EXPECT_EQ(summaries[0].find(", 0 accepted."), std::string::npos) << summaries[0];
    EXPECT_EQ(Window.Text(TEditBox::Ec2), nestedC2Text);
    // Makes the check above meaningful: the two runs must have ended on different C2 values for
    // the box to show whose it holds.
    EXPECT_NE(nestedC2Text, FormatCompact(Extended(outerC2)));
    EXPECT_FALSE(Window.StopEnabled);
}

// A run works with Verbose off, but a Plot in the middle of it turns Verbose on, and the rest of
// the run leaves it so and logs each expansion.
TEST_F(OptimizerTest, NestedPlotLeavesVerboseOn)
{
    MakeLossy();
    int triesAtPlot = -1;
    Window.PendingEvents.push_back([&] {
        triesAtPlot = static_cast<int>(Window.TrialC2.size());
        RunHandler(BplotClick);
    });

    RunHandler(BoptimizeClick);

    ASSERT_GE(triesAtPlot, 1);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_TRUE(State.Verbose);
    // If the Plot came after try 4 of 40, for example, the log would hold 1 + 36 + 1 = 38 such
    // lines.
    int tries = static_cast<int>(Window.TrialC2.size());
    // One expansion log for the Plot, one for every later try, one for the finish.
    EXPECT_EQ(static_cast<int>(LinesStarting("Output VC1:").size()), 1 + (tries - triesAtPlot) + 1);
    ASSERT_EQ(Summaries().size(), 1u);
    EXPECT_EQ(Summaries()[0].rfind("Optimization complete. " + FormatInt(tries) + " tries, ", 0), 0u);
}

TEST_F(OptimizerTest, SelectionAndCriterionAreReadAtEveryTry)
{
    MakeLossy();
    std::uint32_t seedAtEvent = 0;
    int triesAtEvent = 0;
    Window.PendingEvents.push_back([&] {
        seedAtEvent = RandomSeed;
        triesAtEvent = static_cast<int>(Window.TrialC2.size());
        // Clears the selection that the run started with; a run that had copied it at the start
        // would go on drawing numbers.
        Window.Selected = {};
        Window.Criterion = 1;
    });

    RunHandler(BoptimizeClick);

    ASSERT_GE(triesAtEvent, 1);
    // Nothing selected: no more draws, every later try repeats the best circuit
    // and the current level and the two after it run out (11 tries each).
    EXPECT_EQ(RandomSeed, seedAtEvent);
    int tries = static_cast<int>(Window.TrialC2.size());
    // The bounds depend on the level in which the event fell: 11 more tries if it was the third,
    // 33 if it was the first.
    EXPECT_GE(tries - triesAtEvent, 11);
    EXPECT_LE(tries - triesAtEvent, 33);
    EXPECT_EQ(Summaries(),
              std::vector<std::string>{"Optimization complete. " + FormatInt(tries) + " tries, 1 accepted."});
}

TEST_F(OptimizerTest, FinalTolOfZeroReadDuringARunStillEnds)
{
    MakeLossy();
    int triesAtEvent = 0;
    Window.PendingEvents.push_back([&] {
        triesAtEvent = static_cast<int>(Window.TrialC2.size());
        // Typed meanwhile and read by a paint; nothing is improved any more.
        Window.Text(TEditBox::Etol2) = "0";
        Window.Text(TEditBox::Etentativas) = "0";
        // The paint handler reads the boxes into State, so the running optimizer meets a final
        // tolerance that the check at its start would have refused.
        RunHandler(PaintBox1Paint);
        Window.Selected = {};
    });

    RunHandler(BoptimizeClick);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(State.FinalTol.v, 0.0L);
    // One try per level until the tolerance, divided by ten each time, is 0.
    int tries = static_cast<int>(Window.TrialC2.size());
    // The smallest positive 80-bit long double is about 3.6e-4951, so a tolerance that starts at
    // 0.1 needs roughly 4950 divisions by ten to become 0.
    EXPECT_GT(tries - triesAtEvent, 4900);
    EXPECT_LT(tries - triesAtEvent, 5000);
    EXPECT_EQ(Summaries(),
              std::vector<std::string>{"Optimization complete. " + FormatInt(tries) + " tries, 1 accepted."});
}

// The factor is 1 + 1 * (2 * 0 - 1) = 0. The fault leaves the run at once, so nothing of its
// finish happens: no summary, Stop still enabled, DrawFrame still off and the faulting C1 still in
// State.
TEST_F(OptimizerTest, FaultEndsTheRunWithoutSummary)
{
    // Tolerance 1 and a draw of 0: the trial C1 is 0, and the model fails.
    Window.Text(TEditBox::Etol1) = "1";
    Select({0});
    RandomSeed = SeedBefore(0);

    RunHandler(BoptimizeClick);

    ASSERT_EQ(Window.ErrorBoxes.size(), 1u);
    EXPECT_TRUE(Summaries().empty());
    EXPECT_EQ(Window.Log.back(), "Optimizing...");
    EXPECT_TRUE(Window.StopEnabled);
    EXPECT_EQ(State.C1.v, 0.0L);
    EXPECT_FALSE(State.DrawFrame);

    // Pressing Stop after the fault still works without a run: it logs its line, disables the
    // button and leaves the request set.
    RunHandler(BstopClick);
    EXPECT_EQ(Window.Log.back(), "Interrupted");
    EXPECT_FALSE(Window.StopEnabled);
    EXPECT_TRUE(State.StopRequested);
}

}  // namespace
