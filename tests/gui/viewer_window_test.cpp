// The waveform viewer beside the main window, offscreen: how it opens, that
// its curves are the model's outputs at its own resolution over whatever is
// visible, zoom and pan, cursors and their readouts, traces, following the
// main window, the peak, the backgrounds, the exports, and that the main
// window comes out of a session with the viewer as it does without.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QXmlStreamReader>

#include <qcustomplot.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/expansion.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "tests/gui/session.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/same_bits.h"
#include "viewer/viewer_window.h"
#include "viewer/waveforms.h"

namespace {

// What the viewer must show of a model: volts as evaluated, amperes divided
// back by the R factor.
Extended Expected(const TAnalysisState& model, int a, Extended t)
{
    const Extended v = EvalOutput(model, a, t);
    return a >= IL1 ? v / model.RFactor : v;
}

Extended FromDouble(double x) { return Extended(static_cast<long double>(x)); }
double ToDouble(Extended x) { return static_cast<double>(x.v); }

// Rows and columns of the readout table.
enum { TimeRow = 0, InverseRow = 7 };
enum { FirstColumn = 0, SecondColumn = 1, DifferenceColumn = 2 };
const char* const Units[6] = {"V", "V", "V", "A", "A", "A"};

QString Text(Extended x, const char* unit) { return QString::fromStdString(FormatReadout(x, unit)); }

// Pixels that read as the given hue: the curves are antialiased.
int CountReddish(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    return count;
}

class TViewerTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Form1->show();
        Drain();
    }

    void Open()
    {
        Viewer = Form1->ShowViewer();
        Drain();
    }

    QCustomPlot* Plot() const { return Viewer->Plot(); }
    QCPGraph* Trace(int a) const { return Plot()->graph(a - 1); }
    QCPRange TimeRange() const { return Plot()->xAxis->range(); }
    const TAnalysisState& Plotted() const { return *Form1->PlottedModel(); }
    QTableWidget* Readouts() const { return Find<QTableWidget>(Viewer, "Readouts"); }
    QString Cell(int row, int column) const { return Readouts()->item(row, column)->text(); }
    QCheckBox* Follow() const { return Find<QCheckBox>(Viewer, "CBfollow"); }

    // A pixel of the curves' area at time t (or at a share of the width).
    QPoint PixelAt(double t) const
    {
        return QPoint(static_cast<int>(std::lround(Plot()->xAxis->coordToPixel(t))), Plot()->axisRect()->center().y());
    }
    QPoint PixelAtShare(double share) const
    {
        const QRect area = Plot()->axisRect()->rect();
        return QPoint(area.left() + static_cast<int>(share * area.width()), area.center().y());
    }

    void Wheel(QPoint at, int steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(at), QPointF(Plot()->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Plot(), &event);
        Drain();
    }

    // A move of the pointer sent to the plot itself: QTest moves the
    // system's pointer, and offscreen the window under it may be another.
    void Move(QPoint at, Qt::MouseButtons held = Qt::NoButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(Plot()->mapToGlobal(at)), Qt::NoButton, held,
                          modifiers);
        QApplication::sendEvent(Plot(), &event);
    }

    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(Plot(), button, modifiers, from);
        Move((from + to) / 2, button, modifiers);
        Move(to, button, modifiers);
        QTest::mouseRelease(Plot(), button, modifiers, to);
        Drain();
    }

    // The samples cover the visible time range, ends included, at the
    // viewer's full resolution, and are the model's outputs there; the curves
    // hold them as they are.
    void ExpectSamplesOfTheView(const TAnalysisState& model) const
    {
        const TWaveformSamples& s = Viewer->Samples();
        const QCPRange range = TimeRange();
        const std::size_t pixels = static_cast<std::size_t>(std::ceil(Plot()->width() * Plot()->devicePixelRatioF()));
        ASSERT_EQ(s.Times.size(), std::max<std::size_t>(MinimumViewSamples, pixels + 1));
        EXPECT_TRUE(SameBits(s.Times.front(), FromDouble(range.lower)));
        EXPECT_TRUE(SameBits(s.Times.back(), FromDouble(range.upper)));
        for (int a = VC1; a <= IL3; ++a) {
            const QSharedPointer<QCPGraphDataContainer> data = Trace(a)->data();
            ASSERT_EQ(static_cast<std::size_t>(data->size()), s.Times.size());
            for (std::size_t i = 0; i < s.Times.size(); ++i) {
                const Extended t = s.Times[i];
                const Extended v = Expected(model, a, t);
                ASSERT_TRUE(SameBits(s.Values[a - 1][i], v)) << "output " << a << " sample " << i;
                const auto point = data->at(static_cast<int>(i));
                ASSERT_EQ(point->key, ToDouble(t));
                ASSERT_EQ(point->value, ToDouble(v));
            }
        }
    }

    TViewerWindow* Viewer = nullptr;
};

}  // namespace

TEST_F(TViewerTest, OpensFromTheMenuAndF6AsOneSeparateResizableWindow)
{
    auto* area = Find<QWidget>(Form1.get(), "PaintBox1");
    QStringList entries;
    QTimer::singleShot(0, Form1.get(), [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            entries.append(action->text());
            if (action->text() == QStringLiteral("Waveform viewer"))
                action->trigger();
        }
        menu->close();
    });
    emit area->customContextMenuRequested(QPoint(100, 100));
    Drain();
    EXPECT_TRUE(entries.contains(QStringLiteral("Waveform viewer"))) << entries.join(QLatin1Char('|')).toStdString();
    const QList<TViewerWindow*> opened = Form1->findChildren<TViewerWindow*>();
    ASSERT_EQ(opened.size(), 1);
    Viewer = opened[0];
    EXPECT_TRUE(Viewer->isVisible());
    EXPECT_TRUE(Viewer->isWindow());
    EXPECT_EQ(Viewer->windowModality(), Qt::NonModal);
    EXPECT_EQ(Viewer->windowTitle(), "Waveform viewer");
    EXPECT_LT(Viewer->minimumWidth(), Viewer->maximumWidth());
    EXPECT_TRUE(Boxes.empty());

    // Closed, then opened again by F6 and by the menu: the same window, as it was left.
    Viewer->PlaceCursor(0, 3e-6L);
    Viewer->close();
    EXPECT_FALSE(Viewer->isVisible());
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1.get()));
    QTest::keyClick(Form1.get(), Qt::Key_F6);
    Drain();
    EXPECT_TRUE(Viewer->isVisible());
    QTest::keyClick(Form1.get(), Qt::Key_F6);
    EXPECT_EQ(Form1->ShowViewer(), Viewer);
    EXPECT_EQ(Form1->findChildren<TViewerWindow*>().size(), 1);
    ASSERT_TRUE(Viewer->CursorTime(0).has_value());
    EXPECT_TRUE(SameBits(*Viewer->CursorTime(0), 3e-6L));
}

TEST_F(TViewerTest, CurvesAreEvalOutputInRealUnitsOverThePlotWindow)
{
    Open();
    ASSERT_NE(Viewer->Model(), nullptr);
    EXPECT_EQ(TimeRange().lower, 0.0);
    EXPECT_EQ(TimeRange().upper, 15e-6);
    // Volts on the left over the value window; the amperes on the right where
    // the main plot draws current times R.
    EXPECT_EQ(Plot()->yAxis->range().lower, -11.0);
    EXPECT_EQ(Plot()->yAxis->range().upper, 11.0);
    EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().lower, -0.011);
    EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().upper, 0.011);
    EXPECT_EQ(Plot()->xAxis->label(), QString::fromUtf8("Time (\u00b5s)"));
    EXPECT_EQ(Plot()->yAxis2->label(), "Current (mA)");
    ExpectSamplesOfTheView(Plotted());

    // The main plot's colours and widths, and a legend with the units.
    const QColor colours[6] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0),
                               QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0)};
    const char* const names[6] = {"VC1 (V)", "VC2 (V)", "VC3 (V)", "IL1 (A)", "IL2 (A)", "IL3 (A)"};
    for (int a = VC1; a <= IL3; ++a) {
        EXPECT_EQ(Trace(a)->pen().color(), colours[a - 1]) << a;
        EXPECT_EQ(Trace(a)->pen().width(), a >= IL1 ? 1 : 2) << a;
        EXPECT_EQ(Trace(a)->name(), names[a - 1]);
        EXPECT_NE(Plot()->legend->itemWithPlottable(Trace(a)), nullptr);
        EXPECT_EQ(Trace(a)->valueAxis(), a >= IL1 ? Plot()->yAxis2 : Plot()->yAxis);
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TViewerTest, EveryZoomAndPanEvaluatesTheVisibleRangeAtFullResolution)
{
    Open();
    // The wheel zooms the time about the pointer.
    const QPoint at = PixelAtShare(0.4);
    const double pointed = Plot()->xAxis->pixelToCoord(at.x());
    const double before = TimeRange().size();
    Wheel(at, 2);
    EXPECT_NEAR(TimeRange().size(), before * 0.85 * 0.85, before * 1e-12);
    EXPECT_NEAR(Plot()->xAxis->pixelToCoord(at.x()), pointed, before * 1e-12);
    EXPECT_EQ(Plot()->yAxis->range().upper, 11.0);
    ExpectSamplesOfTheView(Plotted());

    // A rectangle drawn with Shift, or with the right button, zooms to it.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        const QPoint from = PixelAtShare(0.3) + QPoint(0, -40);
        const QPoint to = PixelAtShare(0.6) + QPoint(0, 30);
        const double t0 = Plot()->xAxis->pixelToCoord(from.x()), t1 = Plot()->xAxis->pixelToCoord(to.x());
        const double v0 = Plot()->yAxis->pixelToCoord(to.y()), v1 = Plot()->yAxis->pixelToCoord(from.y());
        Drag(from, to, button, button == Qt::LeftButton ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NEAR(TimeRange().lower, t0, (t1 - t0) * 1e-9);
        EXPECT_NEAR(TimeRange().upper, t1, (t1 - t0) * 1e-9);
        EXPECT_NEAR(Plot()->yAxis->range().lower, v0, (v1 - v0) * 1e-9);
        EXPECT_NEAR(Plot()->yAxis->range().upper, v1, (v1 - v0) * 1e-9);
        // The amperes follow the volts.
        EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().lower, Plot()->yAxis->range().lower / 1000);
        ExpectSamplesOfTheView(Plotted());
        EXPECT_FALSE(Viewer->CursorTime(0).has_value());
        EXPECT_FALSE(Viewer->CursorTime(1).has_value());
    }

    // Dragging pans: the time under the pointer moves with it.
    const QPoint from = PixelAtShare(0.7), to = PixelAtShare(0.5);
    const double held = Plot()->xAxis->pixelToCoord(from.x());
    const double span = TimeRange().size();
    Drag(from, to);
    EXPECT_NEAR(Plot()->xAxis->pixelToCoord(to.x()), held, span * 1e-9);
    EXPECT_NEAR(TimeRange().size(), span, span * 1e-9);
    ExpectSamplesOfTheView(Plotted());

    // Ctrl and the wheel zoom the values only.
    const QCPRange time = TimeRange();
    const double volts = Plot()->yAxis->range().size();
    Wheel(PixelAtShare(0.5), 1, Qt::ControlModifier);
    EXPECT_EQ(TimeRange(), time);
    EXPECT_NEAR(Plot()->yAxis->range().size(), volts * 0.85, volts * 1e-12);
    EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().upper, Plot()->yAxis->range().upper / 1000);

    // Home and a double-click give the whole window back.
    QTest::keyClick(Plot(), Qt::Key_Home);
    Drain();
    EXPECT_EQ(TimeRange(), QCPRange(0.0, 15e-6));
    EXPECT_EQ(Plot()->yAxis->range(), QCPRange(-11.0, 11.0));
    ExpectSamplesOfTheView(Plotted());
    Wheel(PixelAtShare(0.5), 3);
    QTest::mouseDClick(Plot(), Qt::LeftButton, Qt::NoModifier, PixelAtShare(0.2));
    Drain();
    EXPECT_EQ(TimeRange(), QCPRange(0.0, 15e-6));
    EXPECT_FALSE(Viewer->CursorTime(0).has_value()) << "the double-click's first click placed a cursor";
}

TEST_F(TViewerTest, APlotWiderThanTheSamplesGetsOnePerPixel)
{
    Open();
    Viewer->resize(2600, 720);
    Drain();
    ASSERT_GT(Plot()->width(), MinimumViewSamples);
    EXPECT_EQ(Viewer->Samples().Times.size(), static_cast<std::size_t>(Plot()->width()) + 1);
    ExpectSamplesOfTheView(Plotted());
    Viewer->resize(900, 600);
    Drain();
    EXPECT_EQ(Viewer->Samples().Times.size(), static_cast<std::size_t>(MinimumViewSamples));
}

TEST_F(TViewerTest, DeepZoomStopsAtItsLimitAndStaysExact)
{
    Open();
    const Extended peak = Plotted().PeakTime;
    Viewer->SetTimeRange(peak - 1e-9L, peak + 1e-9L);
    Drain();
    for (int i = 0; i < 8; ++i)
        Wheel(PixelAt(ToDouble(peak)), 20);
    // A billionth of the window, 15 fs, and the curves are still the model's.
    EXPECT_GE(TimeRange().size(), 15e-6 * 1e-9 * (1 - 1e-6));
    EXPECT_LT(TimeRange().size(), 15e-6 * 1e-9 * 1.5);
    ExpectSamplesOfTheView(Plotted());
    // At the limit a pan still moves the view and keeps its width.
    const QCPRange deepest = TimeRange();
    Drag(PixelAtShare(0.6), PixelAtShare(0.4));
    EXPECT_GT(TimeRange().lower, deepest.lower + deepest.size() * 0.1);
    EXPECT_NEAR(TimeRange().size(), deepest.size(), deepest.size() * 1e-3);
    ExpectSamplesOfTheView(Plotted());
    for (int i = 0; i < 10; ++i)
        Wheel(PixelAt(ToDouble(peak)), -20);
    EXPECT_LE(TimeRange().size(), 15e-6 * 1e3 * (1 + 1e-6));
}

TEST_F(TViewerTest, CursorReadoutsOfTheDefaultCircuit)
{
    Open();
    for (int row = 0; row <= InverseRow; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Cell(row, column), QString::fromUtf8("\u2014"));

    // From the start to the VC3 peak: all of C1's 1 V moved into C3 as
    // 10 V, half a period of 500 krad/s after the start.
    const Extended peak = Plotted().PeakTime;
    Viewer->PlaceCursor(0, 0.0L);
    EXPECT_EQ(Cell(TimeRow, FirstColumn), "0 s");
    EXPECT_EQ(Cell(VC1, FirstColumn), "1.000000000 V");
    EXPECT_EQ(Cell(VC3, SecondColumn), QString::fromUtf8("\u2014"));
    Viewer->PlaceCursor(1, peak);
    EXPECT_EQ(Cell(TimeRow, SecondColumn), QString::fromUtf8("6.283185682 \u00b5s"));
    EXPECT_EQ(Cell(VC3, SecondColumn), "-10.00000000 V");
    EXPECT_EQ(Cell(TimeRow, DifferenceColumn), QString::fromUtf8("6.283185682 \u00b5s"));
    EXPECT_EQ(Cell(InverseRow, DifferenceColumn), "159.1549336 kHz");
    EXPECT_EQ(Cell(VC3, DifferenceColumn), "-10.00000000 V");
    EXPECT_EQ(Cell(VC1, DifferenceColumn), "-1.000000000 V");

    // Every cell is the comparison of the two cursors on the model.
    auto expectTable = [this](Extended t1, Extended t2) {
        const TCursorComparison c = CompareCursors(Plotted(), t1, t2);
        EXPECT_EQ(Cell(TimeRow, FirstColumn), Text(t1, "s"));
        EXPECT_EQ(Cell(TimeRow, SecondColumn), Text(t2, "s"));
        EXPECT_EQ(Cell(TimeRow, DifferenceColumn), Text(t2 - t1, "s"));
        EXPECT_EQ(Cell(InverseRow, DifferenceColumn), Text(Extended(1) / (t2 - t1), "Hz"));
        for (int a = VC1; a <= IL3; ++a) {
            EXPECT_EQ(Cell(a, FirstColumn), Text(Expected(Plotted(), a, t1), Units[a - 1])) << a;
            EXPECT_EQ(Cell(a, SecondColumn), Text(Expected(Plotted(), a, t2), Units[a - 1])) << a;
            EXPECT_EQ(Cell(a, DifferenceColumn), Text(c.Differences[a - 1], Units[a - 1])) << a;
        }
    };
    expectTable(0.0L, peak);

    // A click places cursor 1 and a right-click cursor 2 at the time of their pixel.
    const QPoint left = PixelAtShare(0.25), right = PixelAtShare(0.75);
    const Extended t1 = FromDouble(Plot()->xAxis->pixelToCoord(left.x()));
    const Extended t2 = FromDouble(Plot()->xAxis->pixelToCoord(right.x()));
    QTest::mouseClick(Plot(), Qt::LeftButton, Qt::NoModifier, left);
    QTest::mouseClick(Plot(), Qt::RightButton, Qt::NoModifier, right);
    Drain();
    ASSERT_TRUE(Viewer->CursorTime(0) && Viewer->CursorTime(1));
    EXPECT_TRUE(SameBits(*Viewer->CursorTime(0), t1));
    EXPECT_TRUE(SameBits(*Viewer->CursorTime(1), t2));
    expectTable(t1, t2);
    EXPECT_TRUE(Find<QCPItemStraightLine>(Plot(), "Cursor1")->visible());
    EXPECT_EQ(Find<QCPItemStraightLine>(Plot(), "Cursor2")->point1->coords().x(), ToDouble(t2));

    // Keys: 1 at the pointer, then the arrows move that cursor by one sample
    // of the view (ten with Shift); Esc removes both.
    const QPoint pointer = PixelAtShare(0.5);
    Move(pointer);
    QTest::keyClick(Plot(), Qt::Key_1);
    const Extended t = FromDouble(Plot()->xAxis->pixelToCoord(pointer.x()));
    ASSERT_TRUE(Viewer->CursorTime(0));
    EXPECT_TRUE(SameBits(*Viewer->CursorTime(0), t));
    const Extended step = FromDouble(TimeRange().size() / static_cast<double>(Viewer->Samples().Times.size() - 1));
    QTest::keyClick(Plot(), Qt::Key_Right);
    QTest::keyClick(Plot(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(SameBits(*Viewer->CursorTime(0), t + step - Extended(10) * step));
    expectTable(*Viewer->CursorTime(0), t2);
    QTest::keyClick(Plot(), Qt::Key_Escape);
    EXPECT_FALSE(Viewer->CursorTime(0) || Viewer->CursorTime(1));
    EXPECT_EQ(Cell(VC3, FirstColumn), QString::fromUtf8("\u2014"));
    EXPECT_FALSE(Find<QCPItemStraightLine>(Plot(), "Cursor1")->visible());
}

TEST_F(TViewerTest, HoverShowsTheTimeAndTheSixValuesUnderThePointer)
{
    Open();
    auto* hover = Find<QLabel>(Viewer, "Hover");
    const QPoint at = PixelAtShare(0.4);
    Move(at);
    const Extended t = FromDouble(Plot()->xAxis->pixelToCoord(at.x()));
    QString expected = QStringLiteral("t = ") + Text(t, "s");
    const char* const names[6] = {"VC1", "VC2", "VC3", "IL1", "IL2", "IL3"};
    for (int a = VC1; a <= IL3; ++a)
        expected += QStringLiteral("    %1 = %2")
                        .arg(QLatin1String(names[a - 1]), Text(Expected(Plotted(), a, t), Units[a - 1]));
    EXPECT_EQ(hover->text(), expected);
    // Off the curves' area, the hint again.
    Move(QPoint(2, 2));
    EXPECT_FALSE(hover->text().startsWith(QStringLiteral("t = ")));
}

TEST_F(TViewerTest, ALegendClickHidesAndShowsItsTrace)
{
    Open();
    Plot()->replot();
    const int red = CountReddish(Plot()->toPixmap().toImage());
    const QPoint entry = Plot()->legend->itemWithPlottable(Trace(VC3))->rect().center();
    QTest::mouseClick(Plot(), Qt::LeftButton, Qt::NoModifier, entry);
    Drain();
    EXPECT_FALSE(Viewer->TraceVisible(VC3));
    EXPECT_TRUE(Viewer->TraceVisible(IL3));
    EXPECT_FALSE(Viewer->CursorTime(0).has_value());
    const int hidden = CountReddish(Plot()->toPixmap().toImage());
    // The thick VC3 curve was most of the red; the thin IL3 one stays.
    EXPECT_LT(hidden, red / 2);
    EXPECT_GT(hidden, 0);
    // Hidden traces still belong to the exported samples.
    EXPECT_EQ(Viewer->Samples().Values[VC3 - 1].size(), Viewer->Samples().Times.size());

    QTest::mouseClick(Plot(), Qt::LeftButton, Qt::NoModifier, entry);
    Drain();
    EXPECT_TRUE(Viewer->TraceVisible(VC3));
    EXPECT_EQ(CountReddish(Plot()->toPixmap().toImage()), red);
}

TEST_F(TViewerTest, PeakMarkerAtPeakTimeWithItsTimeAndValue)
{
    Open();
    auto expectPeak = [this] {
        const Extended t = Plotted().PeakTime;
        const Extended v = Plotted().Outputs[VC3].PeakValue;
        EXPECT_TRUE(SameBits(v, EvalOutput(Plotted(), VC3, t)));
        auto* marker = Find<QCPGraph>(Plot(), "PeakMarker");
        ASSERT_EQ(marker->data()->size(), 1);
        EXPECT_EQ(marker->data()->at(0)->key, ToDouble(t));
        EXPECT_EQ(marker->data()->at(0)->value, ToDouble(v));
        EXPECT_EQ(Find<QCPItemText>(Plot(), "PeakLabel")->text(),
                  QStringLiteral("VC3 peak\n%1, %2").arg(Text(t, "s"), Text(v, "V")));
    };
    expectPeak();
    EXPECT_EQ(Find<QCPItemText>(Plot(), "PeakLabel")->text(),
              QString::fromUtf8("VC3 peak\n6.283185682 \u00b5s, -10.00000000 V"));
    // A lossy circuit peaks elsewhere; the marker moves with the model.
    Edit("Er3")->setText(QStringLiteral("300"));
    Form1->InvalidatePlot();
    Drain();
    EXPECT_TRUE(Viewer->Model()->R3 == 300);
    expectPeak();
}

// Follow ticked takes the model of a paint and of an accepted optimizer try
// when the event loop runs next; unticked it keeps the model it has.
class TViewerFollowTest : public TViewerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TViewerFollowTest, AcrossAPaintAndAnAcceptedOptimizerTry)
{
    const bool follow = GetParam();
    Open();
    Follow()->setChecked(follow);
    const TAnalysisState first = *Viewer->Model();
    auto expectShown = [this](const TAnalysisState& model) {
        EXPECT_TRUE(SameBits(Viewer->Model()->R1, model.R1));
        EXPECT_TRUE(SameBits(Viewer->Model()->C2, model.C2));
        EXPECT_TRUE(SameBits(Viewer->Model()->L2, model.L2));
        EXPECT_TRUE(SameBits(Viewer->Model()->PeakTime, model.PeakTime));
        ExpectSamplesOfTheView(model);
    };

    // A paint of a lossy circuit: told at once, taken only when the event loop runs.
    for (const char* box : {"Er1", "Er2", "Er3"})
        Edit(box)->setText(QStringLiteral("20"));
    RunHandler(PaintBox1Paint);
    EXPECT_TRUE(SameBits(Viewer->Model()->R1, 0.0L));
    Drain();
    const TAnalysisState painted = Plotted();
    EXPECT_TRUE(SameBits(painted.R1, 20.0L));
    expectShown(follow ? painted : first);

    // The optimizer on C2 and L2: its first accepted try is shown at the
    // yield that follows it.
    auto* list = Find<QListWidget>(Form1.get(), "LBelemento");
    list->item(3)->setSelected(true);
    list->item(4)->setSelected(true);
    // A call queued now runs at the first yield, before the viewer's own
    // refresh that the try queues; the call it queues runs after that.
    bool yielded = false;
    bool running = false;
    Extended shownC2, acceptedC2;
    QTimer::singleShot(0, Form1.get(), [&] {
        QTimer::singleShot(0, Form1.get(), [&] {
            yielded = true;
            running = Button("Bstop")->isEnabled();
            shownC2 = Viewer->Model()->C2;
            acceptedC2 = Form1->PlottedModel()->C2;
            Button("Bstop")->click();
        });
    });
    Button("Boptimize")->click();
    ASSERT_TRUE(yielded);
    EXPECT_TRUE(running);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(SameBits(acceptedC2, painted.C2));
    EXPECT_TRUE(SameBits(shownC2, follow ? acceptedC2 : first.C2));
    Drain();
    const TAnalysisState optimized = Plotted();
    expectShown(follow ? optimized : first);

    // Ticking Follow again takes the newest model at once.
    Follow()->setChecked(true);
    expectShown(optimized);
}

INSTANTIATE_TEST_SUITE_P(Follow, TViewerFollowTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Ticked" : "Unticked";
});

TEST_F(TViewerTest, AnOptimizerImprovementKeepsTheZoomAndANewWindowResetsIt)
{
    Open();
    const Extended peak = Plotted().PeakTime;
    Viewer->SetTimeRange(peak - 1e-7L, peak + 1e-7L);
    Drain();
    const QCPRange zoomed = TimeRange();
    Edit("Er1")->setText(QStringLiteral("20"));
    Form1->InvalidatePlot();
    Drain();
    EXPECT_EQ(TimeRange(), zoomed);
    ExpectSamplesOfTheView(Plotted());
    Edit("Etmax")->setText(QStringLiteral("30e-6"));
    Form1->InvalidatePlot();
    Drain();
    EXPECT_EQ(TimeRange(), QCPRange(0.0, 30e-6));
    ExpectSamplesOfTheView(Plotted());
}

TEST_F(TViewerTest, DarkByDefaultAndLight)
{
    Open();
    auto background = [this] {
        const QImage image = Plot()->toPixmap().toImage();
        const QRect area = Plot()->axisRect()->rect();
        return image.pixelColor(area.left() + 3, area.bottom() - 3);
    };
    EXPECT_EQ(background(), QColor(0, 0, 0));
    EXPECT_EQ(Trace(VC1)->pen().color(), QColor(255, 255, 0));
    Find<QCheckBox>(Viewer, "CBdark")->setChecked(false);
    Drain();
    EXPECT_EQ(background(), QColor(255, 255, 255));
    // The same hues, darker, so that yellow can be read on white.
    EXPECT_EQ(Trace(VC1)->pen().color(), QColor(255, 255, 0).darker(160));
    EXPECT_EQ(Trace(IL3)->pen().color(), QColor(255, 0, 0).darker(160));
    Find<QCheckBox>(Viewer, "CBdark")->setChecked(true);
    EXPECT_EQ(background(), QColor(0, 0, 0));
}

TEST_F(TViewerTest, ExportsTheViewAndTheVisibleSamples)
{
    Open();
    const Extended peak = Plotted().PeakTime;
    Viewer->SetTimeRange(peak - 5e-7L, peak + 5e-7L);
    Drain();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto read = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };

    const QString png = dir.filePath(QStringLiteral("view.png"));
    ASSERT_TRUE(Viewer->ExportView(png, QSize(640, 360)));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(640, 360));
    EXPECT_GT(CountReddish(image), 100);

    const QString svg = dir.filePath(QStringLiteral("view.SVG"));
    ASSERT_TRUE(Viewer->ExportView(svg, QSize(800, 500)));
    QXmlStreamReader xml(read(svg));
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 800, 500));

    const QString pdf = dir.filePath(QStringLiteral("view.pdf"));
    ASSERT_TRUE(Viewer->ExportView(pdf, QSize(720, 400)));
    const QByteArray document = read(pdf);
    EXPECT_TRUE(document.startsWith("%PDF-1."));
    EXPECT_TRUE(document.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(document.contains("/MediaBox [0 0 720.000000 400.000000]"));

    // A picture wider than the view's samples is drawn from one per pixel,
    // and the view keeps its own afterwards.
    const std::size_t count = Viewer->Samples().Times.size();
    ASSERT_TRUE(Viewer->ExportView(dir.filePath(QStringLiteral("wide.png")), QSize(3000, 400)));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("wide.png"))).width(), 3000);
    EXPECT_EQ(Viewer->Samples().Times.size(), count);

    const QString csv = dir.filePath(QStringLiteral("view.csv"));
    ASSERT_TRUE(Viewer->ExportCsv(csv));
    const QList<QByteArray> lines = read(csv).split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(count) + 2);  // header, rows, and the empty rest after the last
    EXPECT_EQ(lines.front(), "t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A");
    EXPECT_TRUE(lines.back().isEmpty());
    const TWaveformSamples& s = Viewer->Samples();
    EXPECT_TRUE(SameBits(s.Times.front(), FromDouble(TimeRange().lower)));
    for (std::size_t i = 0; i < count; ++i) {
        std::string row = CsvNumber(s.Times[i]);
        for (int a = VC1; a <= IL3; ++a)
            row.append(",").append(CsvNumber(Expected(Plotted(), a, s.Times[i])));
        ASSERT_EQ(lines[static_cast<qsizetype>(i) + 1].toStdString(), row) << i;
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TViewerTest, AFailedExportSaysWhyAndWritesNothing)
{
    Open();
    QTemporaryDir dir;
    struct TCase {
        QString Path;
        bool Csv;
        QString Box;
    };
    const QString missing = dir.filePath(QStringLiteral("missing/view.png"));
    const QString named = dir.filePath(QStringLiteral("view.jpeg"));
    const TCase cases[] = {
        {missing, false,
         QStringLiteral("The view could not be written to %1: No such file or directory.").arg(missing)},
        {QStringLiteral("/dev/full"), true,
         QStringLiteral("The samples could not be written to /dev/full: No space left on device.")},
        {named, false,
         QStringLiteral("The view could not be written to %1: its name must end in .png, .svg or .pdf.").arg(named)},
    };
    for (const TCase& c : cases) {
        Boxes.clear();
        EXPECT_FALSE(c.Csv ? Viewer->ExportCsv(c.Path) : Viewer->ExportView(c.Path, QSize(300, 200)));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Title, "Zelvar coil optimizer");
        EXPECT_EQ(Boxes[0].Text, c.Box);
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QFile::exists(named));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST_F(TViewerTest, AModelWithoutRFactorShowsVoltagesAndSaysWhyNotCurrents)
{
    Edit("Ert")->setText(QStringLiteral("0"));
    Form1->InvalidatePlot();
    Drain();
    Open();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Find<QLabel>(Viewer, "ViewerStatus")->text(),
              "Not every value of this view could be evaluated. "
              "The R factor is 0: the currents cannot be given in amperes.");
    const TWaveformSamples& s = Viewer->Samples();
    for (std::size_t i = 0; i < s.Times.size(); i += 97) {
        EXPECT_TRUE(SameBits(s.Values[VC3 - 1][i], EvalOutput(Plotted(), VC3, s.Times[i])));
        EXPECT_FALSE(Known(s.Values[IL3 - 1][i]));
        EXPECT_TRUE(std::isnan(Trace(IL3)->data()->at(static_cast<int>(i))->value));
    }
    Viewer->PlaceCursor(0, 1e-6L);
    EXPECT_EQ(Cell(IL1, FirstColumn), QString::fromUtf8("\u2014"));
    EXPECT_EQ(Cell(VC1, FirstColumn), Text(EvalOutput(Plotted(), VC1, 1e-6L), "V"));
}

namespace {

// The viewer in the main window's session: zoomed, its cursors placed, a
// trace hidden, the light background, both exports; following the
// optimization, then closed.
TSessionOutcome RunSession(bool withViewer)
{
    QTemporaryDir dir;
    TViewerWindow* viewer = nullptr;
    TSessionUse use;
    if (withViewer) {
        use.Opened = [&](TForm1& form1) {
            viewer = form1.ShowViewer();
            DrainEvents();
            QCustomPlot* plot = viewer->Plot();
            const QPoint middle = plot->axisRect()->center();
            QWheelEvent wheel(QPointF(middle), QPointF(plot->mapToGlobal(middle)), QPoint(), QPoint(0, 240),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plot, &wheel);
            QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, middle - QPoint(100, 0));
            QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, middle + QPoint(100, 0));
            QTest::keyClick(plot, Qt::Key_Right);
            viewer->SetTraceVisible(VC2, false);
            viewer->findChild<QCheckBox*>(QStringLiteral("CBdark"))->setChecked(false);
            EXPECT_TRUE(viewer->ExportCsv(dir.filePath(QStringLiteral("a.csv"))));
            EXPECT_TRUE(viewer->ExportView(dir.filePath(QStringLiteral("a.png")), QSize(400, 300)));
        };
        use.Optimized = [&](TForm1& form1) {
            EXPECT_TRUE(SameBits(viewer->Model()->C2, form1.PlottedModel()->C2));
            viewer->close();
        };
    }
    return RunMainWindowSession(use);
}

}  // namespace

// Opening, using and closing the viewer, through a paint, two Plots and an
// optimization that it follows, leaves the main window and the state as a
// session without it leaves them.
TEST(ViewerSession, ChangesNothingInTheMainWindow) { ExpectSameSessions(RunSession(true), RunSession(false)); }
