// The windows while a study runs: the time from a keystroke into an edit box,
// or a repaint of the plot area, being posted to the main window (as the
// window system posts them) to its being handled, while the study window runs
// a sweep of 10,000 lossy cases on every processor, its rows coming in all
// the while; and the time that Cancel
// takes to stop the workers of a study of a million cases, in the study
// window and in its background run alone. Wall-clock times on the offscreen
// platform, each iteration timed by hand.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include "analysis/analysis_state.h"
#include "app/main_window.h"
#include "bench/qt_application.h"
#include "core/processors.h"
#include "design/design_window.h"
#include "study_view/background_study.h"
#include "study_view/window/study_window.h"

// GCC 12 warns falsely of overlapping copies where short literals are
// assigned to the strings of the study's boxes (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

using TClock = std::chrono::steady_clock;

// Counts the paints of a widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// The main window and its study window, the lossy circuit in the boxes.
struct TWindows {
    TForm1 Form1;
    TForm2 Form2;
    TStudyWindow* Study = nullptr;

    TWindows()
    {
        State = TAnalysisState{};
        Form1.SetDesignWindow(&Form2);
        InstallWindow(&Form1);
        for (const auto& [box, text] :
             {std::pair{TEditBox::Er1, "3"}, std::pair{TEditBox::Er2, "5"}, std::pair{TEditBox::Er3, "2"}})
            Form1.SetEditText(box, text);
        Form1.show();
        QCoreApplication::processEvents();
        Study = Form1.ShowStudy();
        QCoreApplication::processEvents();
    }
    ~TWindows() { InstallWindow(nullptr); }

    void Start(const TStudyForm& form)
    {
        Study->SetForm(form);
        Study->Run();
    }
};

TStudyForm LossySweep(const char* cases)
{
    TStudyForm form;
    form.Axes[0].Count = cases;
    return form;
}

// range(0): 0 a keystroke into Ec1 (and the next time its Backspace), 1 a
// repaint of the plot area, a millisecond after the last. Each iteration is
// one event handled from start to end while the study runs: an event that
// the study's end overtook (its summary and figure are drawn once, after the
// run) is posted again, into a new study.
void BM_MainWindowEventDuringStudy(benchmark::State& state)
{
    EnsureApplication();
    TWindows windows;
    auto* box = windows.Form1.findChild<QLineEdit*>(QStringLiteral("Ec1"));
    QWidget* area = windows.Form1.findChild<QWidget*>(QStringLiteral("PaintBox1"));
    TPaintCounter counter;
    area->installEventFilter(&counter);
    const TStudyForm form = LossySweep("10000");
    bool typed = false;
    std::int64_t studies = 0;
    std::int64_t overtaken = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        // A millisecond of the event loop between two events, as between two
        // keystrokes: the events spread over the whole of each study.
        const TClock::time_point pause = TClock::now();
        while (TClock::now() - pause < std::chrono::milliseconds(1))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (true) {
            if (!windows.Study->Running()) {
                windows.Start(form);
                ++studies;
            }
            const QString before = box->text();
            const int paints = counter.Paints;
            const TClock::time_point posted = TClock::now();
            if (state.range(0) == 0) {
                const int key = typed ? Qt::Key_Backspace : Qt::Key_5;
                QCoreApplication::postEvent(
                    box, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, typed ? QString() : QStringLiteral("5")));
                typed = !typed;
                while (box->text() == before)
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
            } else {
                area->update();
                while (counter.Paints == paints)
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            const TClock::time_point handled = TClock::now();
            if (windows.Study->Running()) {
                const double seconds = std::chrono::duration<double>(handled - posted).count();
                state.SetIterationTime(seconds);
                latencies.push_back(seconds);
                break;
            }
            ++overtaken;
        }
    }
    windows.Study->Cancel();
    // The time is their mean; how they spread, in microseconds.
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&latencies](double q) {
        return latencies.empty()
                   ? 0.0
                   : 1e6 * latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p90_us"] = at(0.9);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = at(1.0);
    state.counters["studies"] = static_cast<double>(studies);
    state.counters["overtaken"] = static_cast<double>(overtaken);
    state.counters["workers"] = AvailableProcessors();
}

// The study window's Cancel: the workers stopped and reaped, the rows taken,
// the summary and the figure of the partial study drawn.
void BM_StudyWindowCancel(benchmark::State& state)
{
    EnsureApplication();
    TWindows windows;
    TStudyForm form;
    form.Kind = TStudyKind::Tolerance;
    form.Spreads[0] = "5";
    form.Cases = "1000000";
    for (auto _ : state) {
        windows.Start(form);
        while (windows.Study->Sheet().Size() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        const TClock::time_point pressed = TClock::now();
        windows.Study->Cancel();
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - pressed).count());
    }
}

// The background run's Cancel alone: from the request to the server's word
// that every worker is reaped.
void BM_BackgroundStudyCancel(benchmark::State& state)
{
    TStudyTexts texts;
    texts.Words = {"tolerance", "1000000"};
    texts.Spread = "C1=5";
    TEditTexts base;
    for (int i = 0; i < EditBoxCount; ++i)
        base[i] = EditBoxDefaults[i];
    TStudyServer server;
    for (auto _ : state) {
        TBackgroundStudy job(server, texts, base, AvailableProcessors(), {});
        while (job.Done() < 1000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const TClock::time_point pressed = TClock::now();
        job.Cancel();
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - pressed).count());
    }
}

}  // namespace

BENCHMARK(BM_MainWindowEventDuringStudy)
    ->ArgName("repaint")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StudyWindowCancel)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundStudyCancel)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
