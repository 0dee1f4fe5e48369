// LocatePeakWithoutCurves against PlotCurves on random circuits, lossless
// and lossy, through faults: where it answers, everything that it promises
// is bit for bit what PlotCurves leaves; where it does not, PlotCurves
// faults or the estimates could not vouch, and it left the largest samples'
// indices as they were. It must answer for nearly every circuit that
// PlotCurves plots, or the studies would gain nothing.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "plot/plot.h"
#include "tests/support/random_circuits.h"
#include "tests/support/same_bits.h"

namespace {

// The default circuit with random losses, coupling, points and window.
std::array<std::string, EditBoxCount> NearDefaultTexts(std::mt19937_64& random)
{
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    std::array<std::string, EditBoxCount> t;
    for (int i = 0; i < EditBoxCount; ++i)
        t[i] = EditBoxDefaults[i];
    for (TEditBox box : {TEditBox::Er1, TEditBox::Er2, TEditBox::Er3})
        if (unit(random) < 0.6L)
            t[static_cast<int>(box)] = Number(powl(10.0L, -2.0L + 4.0L * unit(random)));
    t[static_cast<int>(TEditBox::Ek12)] = Number(0.3L + 0.5L * unit(random));
    t[static_cast<int>(TEditBox::Epts)] = std::to_string(2 + static_cast<int>(598.0L * unit(random)));
    t[static_cast<int>(TEditBox::Etmax)] = Number(2e-6L + 60e-6L * unit(random));
    return t;
}

struct TOutcome {
    bool Faulted = false;
    std::string Fault;
};

template <class F> TOutcome Catching(F f)
{
    TOutcome outcome;
    try {
        f();
    } catch (const TFault& fault) {
        outcome.Faulted = true;
        outcome.Fault = fault.what();
    }
    return outcome;
}

// Compares what LocatePeakWithoutCurves promises, with every output's
// largest sample or VC3's alone (the others' reset, their indices as they
// were before); returns the first difference.
std::string Difference(const TAnalysisState& full, const TAnalysisState& quick, const TAnalysisState& before,
                       bool allLargest)
{
    if (!SameBits(full.TimeStep, quick.TimeStep))
        return "TimeStep";
    if (!SameBits(full.PeakTime, quick.PeakTime))
        return "PeakTime";
    for (int i = 1; i <= full.Points; ++i)
        if (!SameBits(full.SampleTimes[i], quick.SampleTimes[i]))
            return "SampleTimes[" + std::to_string(i) + "]";
    for (int a = 1; a <= 6; ++a) {
        const TOutputRecord& f = full.Outputs[a];
        const TOutputRecord& q = quick.Outputs[a];
        if (allLargest || a == VC3) {
            if (!SameBits(f.LargestSample, q.LargestSample) || f.LargestIndex != q.LargestIndex)
                return "largest sample of output " + std::to_string(a);
        } else if (!SameBits(q.LargestSample, Extended(0)) || q.LargestIndex != before.Outputs[a].LargestIndex) {
            return "output " + std::to_string(a) + " not left as it was";
        }
        if (!SameBits(f.PeakValue, q.PeakValue))
            return "PeakValue of output " + std::to_string(a);
    }
    return {};
}

TEST(PeakWithoutCurves, GivesWhatPlotCurvesLeavesBitForBit)
{
    std::mt19937_64 random(20270122);
    THeadlessWindow window;
    InstallWindow(&window);
    auto full = std::make_unique<TAnalysisState>();
    auto before = std::make_unique<TAnalysisState>();
    int plotted[2] = {};
    int answered[2] = {};
    for (int c = 0; c < 1200; ++c) {
        const int family = c % 2;  // 0 random circuits, 1 near the default one
        window.EditTexts = family == 0 ? RandomTexts(random) : NearDefaultTexts(random);
        State = TAnalysisState{};
        State.DrawFrame = random() % 2 == 0;
        if (Catching([] {
                ReadInputs();
                BuildModel();
            }).Faulted)
            continue;
        // Indices of an earlier plot, which only a largest sample replaces.
        for (int a = 1; a <= 6; ++a)
            State.Outputs[a].LargestIndex = 1 + static_cast<int>(random() % 7);
        *before = State;
        const TOutcome plot = Catching(PlotCurves);
        *full = State;
        SCOPED_TRACE("circuit " + std::to_string(c));
        bool answers[2] = {};
        for (const bool allLargest : {true, false}) {
            SCOPED_TRACE(allLargest ? "every output's largest sample" : "VC3's largest sample");
            State = *before;
            bool& answer = answers[allLargest];
            const TOutcome quick = Catching([&answer, allLargest] { answer = LocatePeakWithoutCurves(allLargest); });
            if (quick.Faulted) {
                // Only before the sampling, where PlotCurves faults the same way.
                EXPECT_TRUE(plot.Faulted);
                EXPECT_EQ(quick.Fault, plot.Fault);
                continue;
            }
            if (!answer) {
                for (int a = 1; a <= 6; ++a)
                    EXPECT_EQ(State.Outputs[a].LargestIndex, before->Outputs[a].LargestIndex);
                continue;
            }
            ASSERT_FALSE(plot.Faulted) << "answered where PlotCurves faults: " << plot.Fault;
            EXPECT_EQ(Difference(*full, State, *before, allLargest), "");
        }
        if (!plot.Faulted) {
            ++plotted[family];
            answered[family] += answers[true];
            EXPECT_GE(answers[false], answers[true]) << "VC3 alone answers wherever every output does";
        }
    }
    InstallWindow(nullptr);
    // Nearly every plotted circuit near the default one, nine in ten random ones.
    EXPECT_GE(answered[1], plotted[1] * 98 / 100) << answered[1] << " of " << plotted[1];
    EXPECT_GE(answered[0], plotted[0] * 90 / 100) << answered[0] << " of " << plotted[0];
}

}  // namespace
