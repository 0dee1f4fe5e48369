// Rejected optimizer tries per second. A run with an initial tolerance of 0
// repeats the best circuit at every try, which every criterion rejects, so
// each try does exactly the work of a rejected one: the trial values, a model
// build (roots and six expansions), six evaluations and the criterion. The
// run's set-up and finish (two builds and plots, one report) are spread over
// its tries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "optimize/optimizer.h"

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

}  // namespace
