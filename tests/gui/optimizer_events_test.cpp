// The optimizer's one yield to the event loop, driven through the window:
// clicks queued before a run arrive while it processes the pending events
// after an accepted try, and run nested inside it on the same state.
#include <QListWidget>
#include <QTimer>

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
