// The log's append cost against the log's length, and the time from creating
// the windows to the first painted picture, on the offscreen platform.
#include <string>

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include "analysis/analysis_state.h"
#include "app/main_window.h"
#include "bench/qt_application.h"
#include "design/design_window.h"

namespace {

// A line of the width of the peak report's.
const std::string ReportLine = "VC3=  -10.0000000000 V   IL3*R=    0.0000000000 V";

// 100,000 appends to a shown log that already holds range(0) lines, with the
// event loop running after every 100 (a Plot logs about 90): the cost per
// append must not grow with what the log holds.
void BM_AddLine(benchmark::State& state)
{
    EnsureApplication();
    State = TAnalysisState{};
    TForm1 form1;
    InstallWindow(&form1);
    form1.show();
    QCoreApplication::processEvents();
    for (int64_t i = 0; i < state.range(0); ++i)
        form1.AppendLog(ReportLine);
    form1.FlushLog();
    QCoreApplication::processEvents();

    int64_t appended = 0;
    for (auto _ : state) {
        form1.AppendLog(ReportLine);
        if (++appended % 100 == 0)
            QCoreApplication::processEvents();
    }
    form1.FlushLog();
    state.SetItemsProcessed(state.iterations());
    state.counters["lines"] = static_cast<double>(form1.findChild<QPlainTextEdit*>("Memo1")->blockCount());
    InstallWindow(nullptr);
}
BENCHMARK(BM_AddLine)
    ->Arg(0)
    ->Arg(100000)
    ->Iterations(100000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Notes the first paint of the plot area that shows an analysed picture.
class TFirstPaint : public QObject {
public:
    bool Seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && State.PeakTime > 0.0L)
            Seen = true;
        return false;
    }
};

// From creating both windows to the first paint that shows the default
// circuit's waveforms: the window's start-up once the application exists.
void BM_FirstPaintedWindow(benchmark::State& state)
{
    EnsureApplication();
    for (auto _ : state) {
        State = TAnalysisState{};
        TForm1 form1;
        InstallWindow(&form1);
        TForm2 form2;
        form1.SetDesignWindow(&form2);
        TFirstPaint watch;
        form1.findChild<QWidget*>("PaintBox1")->installEventFilter(&watch);
        form1.show();
        while (!watch.Seen)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.PauseTiming();
        InstallWindow(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintedWindow)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
