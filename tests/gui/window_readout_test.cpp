// The plot area's cursor readout in the window: hovering shows, in a tooltip,
// the readout of the column under the pointer from the copy of the model that
// the area shows; moving out hides it; neither repaints nor touches State.
#include <QElapsedTimer>
#include <QTest>
#include <QToolTip>

#include "analysis/expansion.h"
#include "plot/readout.h"
#include "tests/gui/window_fixture.h"

namespace {

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

bool TooltipGoneWithin(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (QToolTip::isVisible() && clock.elapsed() < milliseconds)
        QTest::qWait(20);
    return !QToolTip::isVisible();
}

}  // namespace

TEST_F(TWindowTest, HoveringThePlotShowsTheReadoutOfThePlottedModel)
{
    Form1->show();
    Drain();
    ASSERT_NE(Form1->PlottedModel(), nullptr);
    const TAnalysisState plotted = *Form1->PlottedModel();
    // The readout reads the copy alone: State may hold anything meanwhile.
    State = TAnalysisState{};
    QWidget* area = Find<QWidget>(Form1.get(), "PaintBox1");
    TPaintCounter counter;
    area->installEventFilter(&counter);

    for (int x : {80, 361, 600, 751}) {
        SCOPED_TRACE(x);
        QTest::mouseMove(area, QPoint(x, 150));
        ASSERT_TRUE(QToolTip::isVisible());
        const Extended t = *TimeAtColumn(plotted, 761, x);
        const std::string expected = CursorReadout(plotted, t);
        EXPECT_EQ(QToolTip::text(), QString::fromLatin1(expected.data(), static_cast<qsizetype>(expected.size())));
        // The VC3 line holds the model's own value there.
        const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 7);
        ASSERT_TRUE(lines[3].startsWith(QStringLiteral("VC3 = ")));
        const double vc3 = lines[3].mid(6).section(QLatin1Char(' '), 0, 0).toDouble();
        EXPECT_NEAR(vc3, static_cast<double>(EvalOutput(plotted, VC3, t).v), 1e-13);
    }
    // At the axis C1 still holds its charge of 1 V.
    QTest::mouseMove(area, QPoint(80, 150));
    const QString vc1 = QToolTip::text().section(QLatin1Char('\n'), 1, 1);
    ASSERT_TRUE(vc1.startsWith(QStringLiteral("VC1 = ")) && vc1.endsWith(QStringLiteral(" V")));
    EXPECT_NEAR(vc1.mid(6).chopped(2).toDouble(), 1.0, 1e-12);

    // Beside the time axis there is no readout; leaving the area hides it.
    QTest::mouseMove(area, QPoint(40, 150));
    EXPECT_TRUE(TooltipGoneWithin(2000));
    QTest::mouseMove(area, QPoint(361, 150));
    ASSERT_TRUE(QToolTip::isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(area, &leave);
    EXPECT_TRUE(TooltipGoneWithin(2000));

    EXPECT_EQ(counter.Paints, 0);
    EXPECT_TRUE(State.PeakTime == 0.0L && State.C1 == 0.0L && State.Points == 0) << "State untouched";
    EXPECT_EQ(LogLines().size(), 25);
}
