// Closing the main window ends the program also while Optimize runs: each
// run in progress stops as Stop stops it, and the event loop, run here as the
// program runs it, returns 0 at once. The same for the end of the session:
// SIGTERM, and the session manager's end, which reaches the application as a
// quit event.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>

#include <signal.h>

#include <functional>

#include "app/termination.h"
#include "tests/gui/window_fixture.h"

namespace {

class TCloseWindowTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // The run that keeps finding improvements: C1 and L1 of the default
        // circuit, a final tolerance that is never reached.
        Edit("Etol2")->setText(QStringLiteral("1e-12"));
        Edit("Etentativas")->setText(QStringLiteral("50"));
        auto* list = Find<QListWidget>(Form1.get(), "LBelemento");
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        Form1->show();
        Drain();
    }

    // Runs the event loop as the program does: Optimize is pressed at once,
    // `during` is done 300 ms into the run. Returns the loop's status, or 99
    // when it did not end within 10 s; Elapsed is the time from `during` to
    // the loop's end.
    int RunTheProgram(const std::function<void()>& during, bool nested = false)
    {
        QTimer start, nest, act, guard;
        start.setSingleShot(true);
        nest.setSingleShot(true);
        act.setSingleShot(true);
        guard.setSingleShot(true);
        QPushButton* optimize = Button("Boptimize");
        QObject::connect(&start, &QTimer::timeout, optimize, &QPushButton::click);
        QObject::connect(&nest, &QTimer::timeout, optimize, &QPushButton::click);
        QElapsedTimer clock;
        QObject::connect(&act, &QTimer::timeout, [&] {
            clock.start();
            during();
        });
        // A run that goes on after the close would keep the loop from its
        // end: the guard stops it too.
        QObject::connect(&guard, &QTimer::timeout, [] {
            State.StopRequested = true;
            QCoreApplication::exit(99);
        });
        start.start(0);
        if (nested)
            nest.start(100);
        act.start(300);
        guard.start(10000);
        const int status = QApplication::exec();
        Elapsed = clock.elapsed();
        return status;
    }

    void ExpectEveryRunStopped(int runs) const
    {
        const QStringList lines = LogLines();
        EXPECT_EQ(lines.count(QStringLiteral("Optimizing...")), runs);
        int summaries = 0;
        for (const QString& line : lines)
            summaries += line.startsWith(QStringLiteral("Optimization complete. "));
        EXPECT_EQ(summaries, runs);
        const qsizetype interrupted = lines.indexOf(QStringLiteral("Interrupted"));
        ASSERT_GE(interrupted, 0) << "the runs end as Stop ends them";
        EXPECT_TRUE(lines[interrupted + 1].startsWith(QStringLiteral("Optimization complete. ")));
        EXPECT_EQ(lines.back().left(20), QStringLiteral("Ratio of resonances:"));
        EXPECT_FALSE(Button("Bstop")->isEnabled());
    }

    qint64 Elapsed = -1;
};

}  // namespace

TEST_F(TCloseWindowTest, ClosingDuringARunEndsTheProgramWithStatusZero)
{
    EXPECT_EQ(RunTheProgram([this] { Form1->close(); }), 0);
    EXPECT_LT(Elapsed, 1000);
    EXPECT_FALSE(Form1->isVisible());
    ExpectEveryRunStopped(1);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TCloseWindowTest, ClosingEndsNestedRunsAndTheOpenDesignDialog)
{
    Button("Button1")->click();
    ASSERT_TRUE(Form2->isVisible());
    EXPECT_EQ(RunTheProgram([this] { Form1->close(); }, true), 0);
    EXPECT_LT(Elapsed, 1000);
    EXPECT_FALSE(Form2->isVisible());
    ExpectEveryRunStopped(2);
}

TEST_F(TCloseWindowTest, SigtermDuringARunClosesTheWindow)
{
    const TTerminationWatch watch(*Form1);
    EXPECT_EQ(RunTheProgram([] { raise(SIGTERM); }), 0);
    EXPECT_LT(Elapsed, 1000);
    EXPECT_FALSE(Form1->isVisible());
    ExpectEveryRunStopped(1);
}

// What the session manager does when the session ends: a quit event sent to
// the application, which closes its windows.
TEST_F(TCloseWindowTest, EndOfTheSessionDuringARunEndsIt)
{
    EXPECT_EQ(RunTheProgram([] {
                  QEvent quit(QEvent::Quit);
                  QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
              }),
              0);
    EXPECT_LT(Elapsed, 1000);
    ExpectEveryRunStopped(1);
}

TEST_F(TCloseWindowTest, ClosingWithoutARunLogsNothing)
{
    const QStringList before = LogLines();
    Form1->close();
    EXPECT_EQ(LogLines(), before);
    EXPECT_TRUE(State.StopRequested == false);
}
