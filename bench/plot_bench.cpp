// A full repaint of the plot area as the paint handler runs it: the edit
// boxes read, the model built, the six curves sampled and drawn with the
// frame into an offscreen picture, the peak located. Resizing the window
// repeats it once per new size, so it has to stay well under a frame's time.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "bench/optimizer_runs.h"
#include "bench/qt_application.h"
#include "optimize/optimizer.h"
#include "plot/plot.h"
#include "qt/qt_canvas.h"

namespace {

void BM_Repaint(benchmark::State& state)
{
    // The picture's font needs a GUI application.
    EnsureApplication();
    TPlotPicture picture(PlotWidth, PlotHeight);
    THeadlessWindow window;
    window.Canvas = &picture.canvas();
    window.Text(TEditBox::Epts) = std::to_string(state.range(0));
    InstallWindow(&window);
    ::State = TAnalysisState{};
    for (auto _ : state) {
        ::State.DrawFrame = true;
        ::State.Verbose = false;
        ReadInputs();
        BuildModel();
        PlotCurves();
        benchmark::DoNotOptimize(::State.PeakTime);
    }
    InstallWindow(nullptr);
}

// A whole accepting run (as BM_AcceptingRun) drawing into the plot area's
// picture, as the window and zelvar-cli draw it.
void BM_AcceptingRunPicture(benchmark::State& bench)
{
    EnsureApplication();
    TPlotPicture picture(PlotWidth, PlotHeight);
    THeadlessWindow window;
    window.Canvas = &picture.canvas();
    MakeLossy(window);
    InstallWindow(&window);
    bench.counters["accepted"] = TimeRuns(bench, window).Accepted;
    InstallWindow(nullptr);
}

}  // namespace

BENCHMARK(BM_AcceptingRunPicture)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Repaint)
    ->Name("BM_Repaint/points")
    ->Arg(100)
    ->Arg(600)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
