// The optimizer's tries as a user waits for them.
//
// BM_RejectedOptimizerTries: an initial tolerance of 0 repeats the best
// circuit at every try, which every criterion rejects; its caches always hit
// and it never solves a collocation system, so it is the floor of a try.
//
// BM_RealRejectedTries: real rejected tries. A lossy circuit with four
// elements selected starts at an optimum of its criterion, and one level of
// 2000 tries at a tolerance of 1e-3 is searched around it: nearly every try
// is a new circuit (new roots, a new collocation system) that its criterion
// rejects. Each timed run starts from the same generator seed, so every
// repetition makes the same tries; the counters say how many tries the run
// made and how many of them were accepted.
//
// BM_AcceptingRun: one whole run from the lossy circuit with the window's
// settings, most of whose time goes into accepted tries (their plots).
//
// BM_StopHeard: how soon a run that accepts nothing (a hundred million
// attempts per level, nothing selected) hears Stop, pressed from another
// thread as the window system delivers it: the time from the press to the
// run's next event processing, which ends the run.
//
// The tries are computed on one thread unless a benchmark's "jobs" says
// otherwise (tries per second on several threads).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "bench/optimizer_runs.h"
#include "optimize/optimizer.h"
#include "tests/support/stop_window.h"

namespace {

constexpr int TriesPerRun = 2000;

void BM_RejectedOptimizerTries(benchmark::State& bench)
{
    THeadlessWindow window;
    window.SetEditText(TEditBox::Er1, "4");
    window.SetEditText(TEditBox::Er2, "3");
    window.SetEditText(TEditBox::Er3, "2");
    window.SetEditText(TEditBox::Etol1, "0");
    window.SetEditText(TEditBox::Etentativas, std::to_string(TriesPerRun - 1));
    for (int item : {1, 3, 4, 7})  // L1, C2, L2, L3
        window.Selected[item] = true;
    window.Criterion = static_cast<int>(bench.range(0));
    InstallWindow(&window);
    State = TAnalysisState{};

    // One untimed run proves that every try is rejected.
    BoptimizeClick();
    std::string expected = "Optimization complete. ";
    expected += std::to_string(TriesPerRun);
    expected += " tries, 0 accepted.";
    if (std::find(window.Log.begin(), window.Log.end(), expected) == window.Log.end()) {
        bench.SkipWithError("the run did not reject every try");
        InstallWindow(nullptr);
        return;
    }
    window.Log.clear();

    for (auto _ : bench) {
        BoptimizeClick();
        bench.PauseTiming();
        window.Log.clear();
        bench.ResumeTiming();
    }
    bench.counters["tries_per_second"] = benchmark::Counter(static_cast<double>(bench.iterations()) * TriesPerRun,
                                                            benchmark::Counter::kIsRate);
    InstallWindow(nullptr);
}

BENCHMARK(BM_RejectedOptimizerTries)
    ->ArgName("criterion")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// L1, C2, L2 and L3 of the lossy circuit where an optimizer run under the
// criterion ended at a final tolerance of 1e-6: of the peak voltage (where
// criterion 1 also rejects, C3 being fixed) and of the complete energy
// transfer (where criterion 3 rejects nearly every try as well).
constexpr std::array<const char*, 4> PeakVoltageOptimum = {"0.010456419581892", "2.134515867094E-11",
                                                           "0.474287666584714", "0.569886841373078"};
constexpr std::array<const char*, 4> EnergyTransferOptimum = {"0.001869367372735", "2.13602572000214E-11",
                                                              "0.085443114268936", "0.10217527973449"};

void BM_RealRejectedTries(benchmark::State& bench)
{
    THeadlessWindow window;
    MakeLossy(window);
    window.Criterion = static_cast<int>(bench.range(0));
    const auto& optimum = window.Criterion < 2 ? PeakVoltageOptimum : EnergyTransferOptimum;
    const TEditBox boxes[4] = {TEditBox::El1, TEditBox::Ec2, TEditBox::El2, TEditBox::El3};
    for (int i = 0; i < 4; ++i)
        window.SetEditText(boxes[i], optimum[i]);
    // One level of TriesPerRun tries at 1e-3: the reduction to 1e-4 ends it.
    window.SetEditText(TEditBox::Etol1, "1e-3");
    window.SetEditText(TEditBox::Etol2, "1e-3");
    window.SetEditText(TEditBox::Etentativas, std::to_string(TriesPerRun - 1));
    InstallWindow(&window);
    SetOptimizerJobs(static_cast<int>(bench.range(1)));
    const TRunCounts counts = TimeRuns(bench, window);
    bench.counters["accepted"] = counts.Accepted;
    bench.counters["tries"] = counts.Tries;
    bench.counters["us_per_try"] = benchmark::Counter(static_cast<double>(bench.iterations()) * counts.Tries,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    SetOptimizerJobs(1);
    InstallWindow(nullptr);
}

// Criterion, and the threads that compute the tries.
BENCHMARK(BM_RealRejectedTries)
    ->ArgNames({"criterion", "jobs"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole run, on a plot area that draws nothing.
void BM_AcceptingRun(benchmark::State& bench)
{
    THeadlessWindow window;
    MakeLossy(window);
    InstallWindow(&window);
    bench.counters["accepted"] = TimeRuns(bench, window).Accepted;
    InstallWindow(nullptr);
}

BENCHMARK(BM_AcceptingRun)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StopHeard(benchmark::State& bench)
{
    SetOptimizerJobs(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        TPressedStopWindow window;
        window.SetEditText(TEditBox::Etentativas, "100000000");
        State = TAnalysisState{};
        RandomSeed = 0;
        InstallWindow(&window);
        std::thread user([&window] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            window.Press();
        });
        BoptimizeClick();
        user.join();
        InstallWindow(nullptr);
        bench.SetIterationTime(std::chrono::duration<double>(window.HeardAt - window.PressedAt).count());
    }
    SetOptimizerJobs(1);
}

BENCHMARK(BM_StopHeard)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
