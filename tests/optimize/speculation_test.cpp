// The optimizer's shortcuts change nothing: a rejected try that computes only
// what its criterion reads, tries computed ahead of their turn on several
// threads, and the moments between tries at which input is processed. Each
// run is compared, log line for log line, error box, edit box and every bit
// of the analysis state, with a plain run of the search written here from
// its rules: every try builds the whole model and evaluates the six outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "optimize/optimizer.h"
#include "plot/peak.h"
#include "plot/plot.h"
#include "tests/support/stop_window.h"

namespace {

// Every value of the state that a run leaves, as bytes (the 80 bits of each
// extended value, without padding), so that two states compare bit for bit.
class TStateBytes {
public:
    explicit TStateBytes(const TAnalysisState& s)
    {
        for (const Extended* x : {&s.C1,         &s.L1,       &s.R1,        &s.C2,          &s.L2,      &s.R2,
                                  &s.C3,         &s.L3,       &s.R3,        &s.k12,         &s.Tmin,    &s.Tmax,
                                  &s.Vmin,       &s.Vmax,     &s.TimeScale, &s.NormProduct, &s.RFactor, &s.InitialVC1,
                                  &s.InitialTol, &s.FinalTol, &s.Attempts,  &s.PeakTime,    &s.TimeStep})
            Ext(*x);
        Int(s.Points);
        Int(s.DenDegree);
        for (int j = 0; j < 8; ++j)
            Ext(s.Den[j]);
        for (int j = 0; j < 9; ++j) {
            Ext(s.RootRe[j]);
            Ext(s.RootIm[j]);
        }
        for (const TOutputRecord& o : s.Outputs) {
            for (std::int32_t n : {o.NumDegree, o.TermCount, o.LastX, o.LastY, o.LargestIndex, o.PenWidth})
                Int(n);
            for (const Extended* x : {&o.Gain, &o.LargestSample, &o.SavedPeakValue, &o.PeakValue})
                Ext(*x);
            for (int j = 0; j < 8; ++j)
                Ext(o.Num[j]);
            for (int j = 0; j < 9; ++j) {
                Ext(o.ResRe[j]);
                Ext(o.ResIm[j]);
                Int(o.Kind[j]);
                Int(o.Mult[j]);
                Int(o.Partner[j]);
            }
            Bytes += o.Name;
            for (const Extended& x : o.Samples)
                Ext(x);
        }
        Int(s.DrawFrame);
        Int(s.Verbose);
        Int(s.StopRequested);
        for (const Extended& x : s.SampleTimes)
            Ext(x);
    }
    bool operator==(const TStateBytes& other) const { return Bytes == other.Bytes; }

private:
    void Ext(const Extended& x) { Bytes.append(reinterpret_cast<const char*>(&x.v), 10); }
    void Int(std::int64_t n) { Bytes.append(reinterpret_cast<const char*>(&n), sizeof n); }
    std::string Bytes;
};

// The search by its rules, every try computed whole. Used as the oracle of
// the runs below, with settings that no refusal concerns.
void PlainOptimizeRun()
{
    TWindowPort& window = MainWindow();
    State.DrawFrame = true;
    State.Verbose = false;
    int accepted = 0;
    for (int i = 0; i < 10; ++i)
        if (window.ElementSelected(i))
            AddLine(std::string("Selected ") + ElementNames[i]);
    AddLine("Optimizing...");
    ReadInputs();
    Extended best[10];
    for (int i = 0; i < 10; ++i)
        best[i] = Element(State, i);
    BuildModel();
    PlotCurves();
    State.DrawFrame = false;
    for (int a = 1; a <= 6; ++a)
        State.Outputs[a].SavedPeakValue = State.Outputs[a].PeakValue;
    int tries = 0;
    int rejections = 0;
    Extended tolerance = State.InitialTol;
    State.StopRequested = false;
    window.SetStopEnabled(true);
    do {
        ++rejections;
        ++tries;
        for (int i = 0; i < 10; ++i) {
            Extended& value = Element(State, i);
            if (window.ElementSelected(i)) {
                const Extended r = UniformRandom();
                value = ((Extended(2) * r - Extended(1)) * tolerance + Extended(1)) * best[i];
                if (i == 9 && value > Extended(1))
                    value = Extended(0.999L);
            } else {
                value = best[i];
            }
        }
        BuildModel();
        for (int a = 1; a <= 6; ++a)
            State.Outputs[a].PeakValue = EvalOutput(a, State.PeakTime);
        const TOutputRecord* o = State.Outputs;
        auto x = [&](int a) { return Abs(o[a].PeakValue); };
        auto p = [&](int a) { return Abs(o[a].SavedPeakValue); };
        bool accept = false;
        switch (window.CriterionIndex()) {
        case 0:
            accept = x(VC3) > p(VC3);
            break;
        case 1:
            accept = (o[VC3].PeakValue * o[VC3].PeakValue) * State.C3
                     > (o[VC3].SavedPeakValue * o[VC3].SavedPeakValue) * best[6];
            break;
        case 2:
            accept = (x(VC3) > p(VC3) && x(IL1) < p(IL1) && x(IL2) < p(IL2)) || (x(VC1) < p(VC1) && x(IL2) < p(IL2))
                     || (x(VC2) < p(VC2) && x(IL1) < p(IL1));
            break;
        case 3: {
            const Extended m1 = o[VC1].LargestSample, m2 = o[VC2].LargestSample;
            auto share = [&](Extended v1, Extended v2, Extended v3) {
                return Abs(v3 / ((Abs(v1 / m1) + Extended(1)) + Abs(v2 / m2)));
            };
            accept = share(o[VC1].PeakValue, o[VC2].PeakValue, o[VC3].PeakValue)
                     > share(o[VC1].SavedPeakValue, o[VC2].SavedPeakValue, o[VC3].SavedPeakValue);
            break;
        }
        default:
            break;
        }
        if (accept) {
            for (int i = 0; i < 10; ++i)
                best[i] = Element(State, i);
            for (int i = 0; i < 10; ++i)
                window.SetEditText(static_cast<TEditBox>(i), FormatCompact(best[i]));
            PlotCurves();
            for (int a = 1; a <= 6; ++a)
                State.Outputs[a].SavedPeakValue = State.Outputs[a].PeakValue;
            rejections = 0;
            ++accepted;
            window.ProcessPendingEvents();
            State.DrawFrame = false;
        }
        if (Extended(rejections) > State.Attempts) {
            tolerance = tolerance / Extended(10);
            rejections = 0;
            State.DrawFrame = true;
            if (tolerance < State.FinalTol)
                State.StopRequested = true;
        }
    } while (!State.StopRequested);
    for (int i = 0; i < 10; ++i)
        Element(State, i) = best[i];
    AddLine("Optimization complete. " + FormatInt(tries) + " tries, " + FormatInt(accepted) + " accepted.");
    State.DrawFrame = true;
    BuildModel();
    PlotCurves();
    ReportPeak();
    window.SetStopEnabled(false);
}

struct TBox {
    TEditBox Box;
    const char* Text;
};

struct TRunCase {
    const char* Name;
    std::vector<TBox> Texts;
    std::vector<int> Selected;
};

// What one run leaves: the window's texts and the state.
struct TRunResult {
    std::vector<std::string> Log;
    std::vector<std::string> Boxes;
    std::array<std::string, EditBoxCount> Texts;
    std::uint32_t Seed = 0;
    int InputMoments = 0;
    TStateBytes Bytes{TAnalysisState{}};
};

TRunResult RunOnce(const TRunCase& run, int criterion, void (*handler)())
{
    THeadlessWindow window;
    for (const TBox& box : run.Texts)
        window.Text(box.Box) = box.Text;
    for (int item : run.Selected)
        window.Selected[item] = true;
    window.Criterion = criterion;
    State = TAnalysisState{};
    RandomSeed = 0;
    InstallWindow(&window);
    RunHandler(handler);
    InstallWindow(nullptr);
    TRunResult result;
    result.Log = window.Log;
    result.Boxes = window.ErrorBoxes;
    result.Texts = window.EditTexts;
    result.Seed = RandomSeed;
    result.InputMoments = window.InputMoments;
    result.Bytes = TStateBytes(State);
    return result;
}

void ExpectSameRun(const TRunResult& expected, const TRunResult& actual)
{
    EXPECT_EQ(actual.Log, expected.Log);
    EXPECT_EQ(actual.Boxes, expected.Boxes);
    EXPECT_EQ(actual.Texts, expected.Texts);
    EXPECT_EQ(actual.Seed, expected.Seed);
    EXPECT_TRUE(actual.Bytes == expected.Bytes) << "the analysis state differs";
}

const TBox Lossy[] = {{TEditBox::Er1, "4"},
                      {TEditBox::Er2, "3"},
                      {TEditBox::Er3, "2"},
                      {TEditBox::Ec2, "18e-12"},
                      {TEditBox::El2, "90e-3"}};

// The default design with L scaled up and C down a millionfold: the same
// frequencies with a coupling M far above 1, so that VC2's and VC3's gains
// (V0 M / NP) are the largest and overflow first.
const TBox LargeCoupling[] = {
    {TEditBox::Ec1, "1e-15"},         {TEditBox::El1, "1833.3333333333"}, {TEditBox::Ec2, "21.3333333333e-18"},
    {TEditBox::El2, "83333.3333333"}, {TEditBox::Ec3, "10e-18"},          {TEditBox::El3, "100000"},
    {TEditBox::Ert, "1e-300"},        {TEditBox::Evc1, "2.5e4911"},       {TEditBox::Etol1, "0.6"}};

std::vector<TBox> With(std::initializer_list<TBox> base, std::initializer_list<TBox> more)
{
    std::vector<TBox> boxes(base);
    boxes.insert(boxes.end(), more);
    return boxes;
}

// Runs whose tries fault (near the top of the extended range, a trial's
// larger values overflow): in VC1's expansion, in IL1's, in the gains that
// every build forms, and in C1 of 0; and runs that end normally.
const std::vector<TRunCase> Runs = {
    {"lossy", With({}, {Lossy[0], Lossy[1], Lossy[2], Lossy[3], Lossy[4]}), {3, 4}},
    {"lossy_four_elements", With({}, {Lossy[0], Lossy[1], Lossy[2], Lossy[3], Lossy[4]}), {1, 3, 4, 7}},
    {"k12_and_c3", With({}, {Lossy[0], Lossy[1], {TEditBox::Etol1, "0.5"}}), {6, 9}},
    {"nothing_selected", {}, {}},
    {"vc1_expansion_overflows",
     {{TEditBox::Evc1, "3e4922"}, {TEditBox::Ek12, "1e-300"}, {TEditBox::Ert, "1e-300"}, {TEditBox::Etol1, "0.3"}},
     {0, 1}},
    {"il1_expansion_overflows",
     {{TEditBox::Ert, "1e4925"}, {TEditBox::Ek12, "1e-300"}, {TEditBox::Etol1, "0.5"}},
     {0, 1}},
    {"gain_overflows", std::vector<TBox>(std::begin(LargeCoupling), std::end(LargeCoupling)), {3, 4}},
    {"c1_of_zero", {{TEditBox::Etol1, "1"}, {TEditBox::Etentativas, "200"}}, {0}},
};

class SpeculationTest : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void TearDown() override
    {
        SetOptimizerJobs(1);
        SetInputInterval(std::chrono::milliseconds(10));
    }
};

TEST_P(SpeculationTest, RunsAsThePlainSearchWithOneAndFourWorkers)
{
    const TRunCase& run = Runs[static_cast<std::size_t>(std::get<0>(GetParam()))];
    const int criterion = std::get<1>(GetParam());
    const TRunResult plain = RunOnce(run, criterion, PlainOptimizeRun);
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        SetOptimizerJobs(jobs);
        ExpectSameRun(plain, RunOnce(run, criterion, BoptimizeClick));
    }
    // Input processed between every two tries changes nothing either.
    SetInputInterval(std::chrono::microseconds(0));
    SetOptimizerJobs(4);
    const TRunResult everyTry = RunOnce(run, criterion, BoptimizeClick);
    ExpectSameRun(plain, everyTry);
    if (plain.Boxes.empty()) {
        EXPECT_GT(everyTry.InputMoments, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SpeculationTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Runs.size())), ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& row) {
                             return std::string(Runs[static_cast<std::size_t>(std::get<0>(row.param))].Name)
                                    + "_criterion" + std::to_string(std::get<1>(row.param));
                         });

// The fault cases above fault at a try (not in the set-up): with the error
// box and no summary line; C1 of 0 gives a singular collocation system.
TEST(SpeculationFaults, TheFaultCasesFaultAtATry)
{
    for (const TRunCase& run : Runs) {
        const std::string name = run.Name;
        if (name.find("overflows") == std::string::npos && name != "c1_of_zero")
            continue;
        const TRunResult plain = RunOnce(run, 0, PlainOptimizeRun);
        ASSERT_EQ(plain.Boxes.size(), 1u) << name;
        EXPECT_EQ(plain.Boxes[0], name == "c1_of_zero" ? "Singular system of equations." : "Floating point overflow.")
            << name;
        for (const std::string& line : plain.Log)
            EXPECT_EQ(line.rfind("Optimization complete.", 0), std::string::npos) << name;
        EXPECT_NE(plain.Seed, 0u) << name << ": the fault came before the first try";
    }
}

// A run that finds nothing, with a hundred million attempts per level, keeps
// yielding to input between its tries and so hears Stop, with one worker and
// with four, and then ends with its summary. (How soon it hears it is
// BM_StopHeard's measure.)
TEST(SpeculationInput, StopIsHeardInARunThatAcceptsNothing)
{
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        SetOptimizerJobs(jobs);
        TPressedStopWindow window;
        // Nothing selected: every try repeats the best circuit and is rejected.
        window.Text(TEditBox::Etentativas) = "100000000";
        State = TAnalysisState{};
        RandomSeed = 0;
        InstallWindow(&window);
        std::thread user([&] {
            while (window.Moments.load() < 3)
                std::this_thread::yield();
            window.Press();
        });
        RunHandler(BoptimizeClick);
        user.join();
        InstallWindow(nullptr);
        SetOptimizerJobs(1);
        ASSERT_TRUE(window.Heard);
        ASSERT_GE(window.Log.size(), 2u);
        const auto interrupted = std::find(window.Log.begin(), window.Log.end(), "Interrupted");
        ASSERT_NE(interrupted, window.Log.end());
        ASSERT_NE(interrupted + 1, window.Log.end());
        EXPECT_EQ(interrupted[1].rfind("Optimization complete. ", 0), 0u);
        EXPECT_NE(interrupted[1].find(" tries, 0 accepted."), std::string::npos) << interrupted[1];
        EXPECT_TRUE(window.ErrorBoxes.empty());
    }
}

// A paint of the plot area asked for between tries (an expose of the window)
// waits: it would read the boxes and rebuild the model in the middle of the
// run. The run is the same as without it.
TEST(SpeculationInput, APaintAskedForBetweenTriesIsHeld)
{
    const TRunCase& run = Runs[0];
    const TRunResult plain = RunOnce(run, 0, PlainOptimizeRun);
    THeadlessWindow window;
    for (const TBox& box : run.Texts)
        window.Text(box.Box) = box.Text;
    for (int item : run.Selected)
        window.Selected[item] = true;
    int paints = 0;
    window.PaintEvent = [&] { ++paints; };
    State = TAnalysisState{};
    RandomSeed = 0;
    InstallWindow(&window);
    SetInputInterval(std::chrono::microseconds(0));
    int asked = 0;
    // Every input moment asks for a paint; the first acceptance's event
    // processing runs what is queued then.
    window.PendingInput.push_back([&] {
        window.InvalidatePlot();
        ++asked;
    });
    RunHandler(BoptimizeClick);
    SetInputInterval(std::chrono::milliseconds(10));
    InstallWindow(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.Log, plain.Log);
    EXPECT_TRUE(TStateBytes(State) == plain.Bytes);
    // Held until the next full event processing, which came with an accepted try.
    EXPECT_EQ(paints, 1);
}

}  // namespace
