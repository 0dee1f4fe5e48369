// One zoom step of the waveform viewer, as a wheel step about the VC3 peak
// makes it: the six outputs evaluated again at 2,000 points over the new
// visible range, and the viewer's plot redrawn and repainted offscreen. It
// has to fit in a frame (16 ms) for zooming and panning to feel immediate.
#include <memory>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "bench/qt_application.h"
#include "plot/plot.h"
#include "qt/qt_canvas.h"
#include "viewer/viewer_window.h"

namespace {

void BM_ViewerZoomStep(benchmark::State& state)
{
    EnsureApplication();
    // The default circuit's model, as the main window copies it after a paint.
    TPlotPicture picture(761, 321);
    THeadlessWindow window;
    window.Canvas = &picture.canvas();
    InstallWindow(&window);
    ::State = TAnalysisState{};
    ::State.DrawFrame = true;
    ReadInputs();
    BuildModel();
    PlotCurves();
    InstallWindow(nullptr);
    const auto model = std::make_unique<TAnalysisState>(::State);

    TViewerWindow viewer(
        nullptr, [&model] { return model.get(); }, [](QWidget*, const QString&) {}, {});
    viewer.resize(1000, 720);
    viewer.ShowAndRaise();
    QCoreApplication::processEvents();
    const double peak = static_cast<double>(model->PeakTime.v);
    // In and out in turn, so that every step evaluates a new range of the same width or so.
    double factor = 0.85;
    for (auto _ : state) {
        viewer.ZoomTime(factor, peak);
        viewer.Plot()->replot(QCustomPlot::rpImmediateRefresh);
        factor = 1 / factor;
        state.PauseTiming();
        // The replot that the zoom queued for the event loop is done already.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["samples"] = static_cast<double>(viewer.Samples().Times.size());
    ::State = TAnalysisState{};
}

}  // namespace

BENCHMARK(BM_ViewerZoomStep)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
