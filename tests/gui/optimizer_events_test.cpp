// The optimizer's one yield to the event loop, driven through the window:
// clicks queued before a run arrive while it processes the pending events
// after an accepted try, and run nested inside it on the same state.
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>

#include <chrono>

#include "optimize/optimizer.h"

#include "tests/gui/window_fixture.h"

namespace {

class TOptimizerEventsTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // A lossy circuit, whose |VC3| improves with C2 and L2.
        for (const char* box : {"Er1", "Er2", "Er3"})
            Edit(box)->setText(QStringLiteral("20"));
        auto* list = Find<QListWidget>(Form1.get(), "LBelemento");
        list->item(3)->setSelected(true);
        list->item(4)->setSelected(true);
        Form1->show();
        Drain();
        // Only the yields after accepted tries: a busy machine would reach
        // the run's input interval before the first acceptance.
        SetInputInterval(std::chrono::hours(1));
    }

    void TearDown() override
    {
        SetInputInterval(std::chrono::milliseconds(10));
        TWindowTest::TearDown();
    }

    // A click that arrives with the next event processing.
    void Queue(const char* button)
    {
        QPushButton* target = Button(button);
        QTimer::singleShot(0, Form1.get(), [target] { target->click(); });
    }

    int CountLines(const QString& prefix) const
    {
        int count = 0;
        for (const QString& line : LogLines())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }

    qsizetype Index(const QString& prefix, qsizetype from = 0) const
    {
        const QStringList lines = LogLines();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(prefix))
                return i;
        return -1;
    }
};

}  // namespace

TEST_F(TOptimizerEventsTest, StopEndsTheRunAfterTheFirstAcceptance)
{
    Queue("Bstop");
    Button("Boptimize")->click();
    EXPECT_TRUE(Boxes.empty());
    const qsizetype interrupted = Index("Interrupted");
    ASSERT_GE(interrupted, 0);
    // Stop arrives with the first acceptance; the run ends after that try.
    EXPECT_EQ(LogLines()[interrupted + 1].section(' ', 0, 1), "Optimization complete.");
    EXPECT_TRUE(LogLines()[interrupted + 1].endsWith(" tries, 1 accepted."));
    EXPECT_FALSE(Button("Bstop")->isEnabled());
    EXPECT_TRUE(State.StopRequested);
}

TEST_F(TOptimizerEventsTest, NestedOptimizeRunsWholeAndEndsTheOuterRun)
{
    Queue("Boptimize");
    Button("Boptimize")->click();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(CountLines("Optimizing..."), 2);
    ASSERT_EQ(CountLines("Optimization complete. "), 2);
    // The nested run's summary comes first; the outer one ends after the try
    // whose acceptance let the nested run in.
    const qsizetype nested = Index("Optimization complete. ");
    const qsizetype outer = Index("Optimization complete. ", nested + 1);
    EXPECT_LT(Index("Optimizing...", Index("Optimizing...") + 1), nested);
    EXPECT_TRUE(LogLines()[outer].endsWith(" tries, 1 accepted."));
    EXPECT_FALSE(Button("Bstop")->isEnabled());
}

TEST_F(TOptimizerEventsTest, NestedPlotReportsAndLeavesVerboseOn)
{
    Queue("Bplot");
    Queue("Bstop");
    Button("Boptimize")->click();
    EXPECT_TRUE(Boxes.empty());
    // The Plot's expansions come before Stop, and Verbose stays on, so the
    // run's finish logs its expansions as well.
    const qsizetype plotted = Index("Output VC1:");
    const qsizetype interrupted = Index("Interrupted");
    ASSERT_GE(plotted, 0);
    EXPECT_LT(plotted, interrupted);
    EXPECT_TRUE(State.Verbose);
    EXPECT_GT(Index("Output VC1:", Index("Optimization complete. ")), 0);
}

namespace {

// Runs that accept nothing: every item deselected, so that each try repeats
// the best circuit and is rejected; the tries computed by four threads.
class TQuietRunTest : public TOptimizerEventsTest {
protected:
    void SetUp() override
    {
        TOptimizerEventsTest::SetUp();
        // A run that accepts nothing lets input through at its interval alone.
        SetInputInterval(std::chrono::milliseconds(10));
        Find<QListWidget>(Form1.get(), "LBelemento")->clearSelection();
        SetOptimizerJobs(4);
    }
    void TearDown() override
    {
        SetOptimizerJobs(1);
        TOptimizerEventsTest::TearDown();
    }
};

// Counts the close events that reach the window.
class TCloseWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++Closes;
        return false;
    }
    int Closes = 0;
};

}  // namespace

// Between tries the run lets pending input through: Stop, pressed while a run
// of a hundred million attempts per level finds nothing, is heard, and so is
// a close of the window, which ends the run as Stop does. (How soon is
// BM_StopHeard's measure.)
TEST_F(TQuietRunTest, StopAndCloseAreHeardWhileNothingIsAccepted)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Stop");
        Edit("Etentativas")->setText(QStringLiteral("100000000"));
        Memo()->clear();
        TCloseWatch watch;
        Form1->installEventFilter(&watch);
        bool stopped = false;
        const auto connection = QObject::connect(Button("Bstop"), &QPushButton::clicked, Form1.get(),
                                                 [&] { stopped = true; });
        QTimer::singleShot(200, Qt::PreciseTimer, Form1.get(), [this, close] {
            if (close)
                Form1->close();
            else
                Button("Bstop")->click();
        });
        Button("Boptimize")->click();
        Form1->removeEventFilter(&watch);
        QObject::disconnect(connection);
        if (close)
            EXPECT_EQ(watch.Closes, 1);
        else
            EXPECT_TRUE(stopped);
        EXPECT_TRUE(Boxes.empty());
        const QStringList lines = LogLines();
        const qsizetype interrupted = lines.indexOf(QStringLiteral("Interrupted"));
        ASSERT_GE(interrupted, 0);
        ASSERT_GT(lines.size(), interrupted + 1);
        EXPECT_TRUE(lines[interrupted + 1].startsWith(QStringLiteral("Optimization complete. ")));
        EXPECT_TRUE(lines[interrupted + 1].endsWith(QStringLiteral(" tries, 0 accepted.")));
        Form1->show();
    }
}

// A paint of the plot area asked for during such a run (here with a new Tmax
// typed first) waits for the end of the run: the run and its report are
// those of an undisturbed run, and the paint comes after.
TEST_F(TQuietRunTest, APaintAskedForDuringTheRunWaitsForItsEnd)
{
    Edit("Etentativas")->setText(QStringLiteral("5000"));
    Button("Boptimize")->click();
    Drain();
    const QStringList undisturbed = LogLines();
    const qsizetype firstRun = undisturbed.lastIndexOf(QStringLiteral("Optimizing..."));
    ASSERT_GE(firstRun, 0);

    // At the run's first event processing.
    QTimer::singleShot(0, Form1.get(), [this] {
        Edit("Etmax")->setText(QStringLiteral("10e-6"));
        Form1->InvalidatePlot();
    });
    RandomSeed = 0;
    Button("Boptimize")->click();
    // The finish plotted the run's own window, 0 to 15 us.
    EXPECT_EQ(State.Tmax.v, 15e-6L);
    const QStringList disturbed = LogLines();
    EXPECT_EQ(disturbed.mid(disturbed.lastIndexOf(QStringLiteral("Optimizing..."))), undisturbed.mid(firstRun));
    Drain();
    EXPECT_EQ(State.Tmax.v, 10e-6L) << "the held paint ran after the run";
    EXPECT_TRUE(Boxes.empty());
}

// While a run goes, the Stop button's tooltip says how far it is (tries,
// accepted tries, tolerance), renewed at each event processing and cleared
// at the end; the log gets none of it.
TEST_F(TQuietRunTest, StopsTooltipShowsTheProgress)
{
    Edit("Etentativas")->setText(QStringLiteral("100000000"));
    QStringList tips;
    QTimer::singleShot(50, Qt::PreciseTimer, Form1.get(), [&] { tips << Button("Bstop")->toolTip(); });
    QTimer::singleShot(100, Qt::PreciseTimer, Form1.get(), [&] {
        tips << Button("Bstop")->toolTip();
        Button("Bstop")->click();
    });
    const qsizetype before = LogLines().size();
    Button("Boptimize")->click();
    ASSERT_EQ(tips.size(), 2);
    const QRegularExpression shown(QStringLiteral("^Optimizing: ([0-9]+) tries, 0 accepted, tolerance 0.1$"));
    const QRegularExpressionMatch first = shown.match(tips[0]);
    const QRegularExpressionMatch second = shown.match(tips[1]);
    ASSERT_TRUE(first.hasMatch()) << tips[0].toStdString();
    ASSERT_TRUE(second.hasMatch()) << tips[1].toStdString();
    EXPECT_LT(first.captured(1).toLongLong(), second.captured(1).toLongLong());
    EXPECT_EQ(Button("Bstop")->toolTip(), QString());
    for (const QString& line : LogLines().mid(before))
        EXPECT_FALSE(line.startsWith(QStringLiteral("Optimizing: "))) << line.toStdString();
}

// A tooltip is drawn once when it opens; the one held open over Stop is
// drawn again with each new progress, and another box's is left alone.
TEST_F(TQuietRunTest, StopsTooltipFollowsTheRunWhileItIsShown)
{
    Edit("Etentativas")->setText(QStringLiteral("100000000"));
    Form1->show();
    QPushButton* stop = Button("Bstop");
    const QPoint over = stop->mapToGlobal(stop->rect().center());
    QString opened, later, tipLater, other;
    // Each step at an event processing after the one before, with progress between.
    QTimer::singleShot(50, Qt::PreciseTimer, Form1.get(), [&] {
        QToolTip::showText(over, stop->toolTip(), stop);
        opened = QToolTip::text();
        QTimer::singleShot(30, Qt::PreciseTimer, Form1.get(), [&] {
            later = QToolTip::text();
            tipLater = stop->toolTip();
            QToolTip::showText(over, Edit("Ec1")->toolTip(), Edit("Ec1"));
            QTimer::singleShot(30, Qt::PreciseTimer, Form1.get(), [&] {
                other = QToolTip::text();
                QToolTip::hideText();
                stop->click();
            });
        });
    });
    Button("Boptimize")->click();
    EXPECT_TRUE(opened.startsWith(QStringLiteral("Optimizing: "))) << opened.toStdString();
    EXPECT_EQ(later, tipLater);
    EXPECT_NE(later, opened);
    EXPECT_EQ(other, Edit("Ec1")->toolTip());
}
