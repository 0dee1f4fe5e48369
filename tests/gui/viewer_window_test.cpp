// The waveform viewer beside the main window, offscreen: how it opens, that
// its curves are the model's outputs at its own resolution over whatever is
// visible, zoom and pan, cursors and their readouts, traces, following the
// main window, the peak, the backgrounds, the exports, and that the main
// window comes out of a session with the viewer as it does without.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QXmlStreamReader>

#include <qcustomplot.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/expansion.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/files.h"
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
    // What the readouts carry: the model's precision, and one step of the
    // view's samples.
    TEvaluationPrecision Precision() const { return MeasurePrecision(Plotted()); }
    Extended Resolution() const
    {
        return FromDouble(TimeRange().size()) / Extended(static_cast<int>(Viewer->Samples().Times.size() - 1));
    }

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

    // The main plot's colours and widths, the currents dashed, and a legend
    // with the units of the axes.
    const QColor colours[6] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0),
                               QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0)};
    const char* const names[6] = {"VC1 (V)", "VC2 (V)", "VC3 (V)", "IL1 (mA)", "IL2 (mA)", "IL3 (mA)"};
    for (int a = VC1; a <= IL3; ++a) {
        EXPECT_EQ(Trace(a)->pen().color(), colours[a - 1]) << a;
        EXPECT_EQ(Trace(a)->pen().width(), a >= IL1 ? 1 : 2) << a;
        EXPECT_EQ(Trace(a)->pen().style(), a >= IL1 ? Qt::DashLine : Qt::SolidLine) << a;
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
        // The amperes keep their own range.
        EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().lower, -0.011);
        EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().upper, 0.011);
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
    EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().upper, 0.011);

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

// The amperes have an axis of their own that zooms alone, so that a zoom
// into the VC3 peak keeps the currents in view, and the legend names the
// unit that their axis shows.
TEST_F(TViewerTest, TheAmperesZoomOnTheirOwnAxis)
{
    Open();
    QCPAxis* volts = Plot()->yAxis;
    QCPAxis* amperes = Plot()->yAxis2;
    const QRect area = Plot()->axisRect()->rect();
    const QCPRange time = TimeRange();
    auto expectScaled = [](QCPAxis* axis, const QCPRange& before, double factor, double about) {
        EXPECT_NEAR(axis->range().size(), before.size() * factor, before.size() * 1e-12);
        EXPECT_NEAR(axis->range().lower, about + (before.lower - about) * factor, before.size() * 1e-12);
    };

    // Ctrl+Shift and the wheel, over the curves.
    QPoint at = PixelAtShare(0.5) + QPoint(0, -50);
    QCPRange before = amperes->range();
    const QCPRange voltRange = volts->range();
    double about = amperes->pixelToCoord(at.y());
    Wheel(at, 2, Qt::ControlModifier | Qt::ShiftModifier);
    expectScaled(amperes, before, 0.85 * 0.85, about);
    EXPECT_EQ(volts->range(), voltRange);
    EXPECT_EQ(TimeRange(), time);

    // The wheel over either value axis zooms that one.
    struct TAxisCase {
        const char* Which;
        QCPAxis* Axis;
        QCPAxis* Other;
        QPoint At;
    };
    const TAxisCase axes[] = {
        {"amperes", amperes, volts, QPoint(area.right() + 12, area.center().y() + 40)},
        {"volts", volts, amperes, QPoint(area.left() - 12, area.center().y() + 40)},
    };
    for (const TAxisCase& c : axes) {
        SCOPED_TRACE(c.Which);
        ASSERT_NE(c.Axis->getPartAt(c.At), QCPAxis::spNone);
        before = c.Axis->range();
        const QCPRange other = c.Other->range();
        about = c.Axis->pixelToCoord(c.At.y());
        Wheel(c.At, -1);
        expectScaled(c.Axis, before, 1 / 0.85, about);
        EXPECT_EQ(c.Other->range(), other);
        // A drag along it zooms it about where the drag began: 40 pixels up, one step in.
        before = c.Axis->range();
        about = c.Axis->pixelToCoord(c.At.y());
        Drag(c.At, c.At + QPoint(0, -40));
        expectScaled(c.Axis, before, 0.85, about);
        Drag(c.At, c.At + QPoint(0, 80));
        expectScaled(c.Axis, before, 0.85 / 0.85 / 0.85, about);
        EXPECT_EQ(c.Other->range(), other);
        EXPECT_EQ(TimeRange(), time);
        EXPECT_FALSE(Viewer->CursorTime(0).has_value());
    }

    // Zoomed into the VC3 peak, the volts show some 10 mV and the currents
    // keep their range and stay in view; in by a hundred, they are named in
    // microamperes.
    Viewer->ResetView();
    Drain();
    const Extended peak = Plotted().PeakTime;
    Viewer->SetTimeRange(peak - 1e-7L, peak + 1e-7L);
    volts->setRange(-10.005, -9.995);
    Drain();
    EXPECT_EQ(volts->label(), "Voltage (V)");
    EXPECT_DOUBLE_EQ(amperes->range().upper, 0.011);
    bool found = false;
    const QCPRange shown = Trace(IL3)->data()->valueRange(found);
    ASSERT_TRUE(found);
    EXPECT_GE(shown.lower, amperes->range().lower);
    EXPECT_LE(shown.upper, amperes->range().upper);
    EXPECT_EQ(Trace(IL1)->name(), "IL1 (mA)");
    amperes->setRange(-0.0001, 0.0001);
    Drain();
    EXPECT_EQ(amperes->label(), QString::fromUtf8("Current (\u00b5A)"));
    EXPECT_EQ(Trace(IL1)->name(), QString::fromUtf8("IL1 (\u00b5A)"));
    EXPECT_EQ(Trace(VC1)->name(), "VC1 (V)");
    volts->setRange(-0.002, 0.002);
    Drain();
    EXPECT_EQ(Trace(VC1)->name(), "VC1 (mV)");

    // Home gives the amperes back their first range too.
    QTest::keyClick(Plot(), Qt::Key_Home);
    Drain();
    EXPECT_DOUBLE_EQ(amperes->range().lower, -0.011);
    EXPECT_DOUBLE_EQ(amperes->range().upper, 0.011);
    EXPECT_EQ(Trace(IL1)->name(), "IL1 (mA)");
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
    // 10 V, half a period of 500 krad/s after the start; C1 keeps some
    // hundred picovolts, of which the whole window's zoom leaves two digits.
    const Extended peak = Plotted().PeakTime;
    Viewer->PlaceCursor(0, 0.0L);
    EXPECT_EQ(Cell(TimeRow, FirstColumn), "0 ns");
    EXPECT_EQ(Cell(VC1, FirstColumn), "1.000000 V");
    EXPECT_EQ(Cell(VC3, SecondColumn), QString::fromUtf8("\u2014"));
    Viewer->PlaceCursor(1, peak);
    EXPECT_EQ(Cell(TimeRow, SecondColumn), QString::fromUtf8("6.283 \u00b5s"));
    EXPECT_EQ(Cell(VC1, SecondColumn), "-97 pV");
    EXPECT_EQ(Cell(VC3, SecondColumn), "-10.00000 V");
    EXPECT_EQ(Cell(TimeRow, DifferenceColumn), QString::fromUtf8("6.283 \u00b5s"));
    EXPECT_EQ(Cell(InverseRow, DifferenceColumn), "159.2 kHz");
    EXPECT_EQ(Cell(VC3, DifferenceColumn), "-10.00000 V");
    EXPECT_EQ(Cell(VC1, DifferenceColumn), "-1.000000 V");
    // Zoomed in, the same cursors carry more digits.
    Viewer->SetTimeRange(peak - 1e-12L, peak + 1e-12L);
    Drain();
    EXPECT_EQ(Cell(TimeRow, SecondColumn), QString::fromUtf8("6.2831856822 \u00b5s"));
    EXPECT_EQ(Cell(VC1, SecondColumn), "-97.12 pV");
    EXPECT_EQ(Cell(VC3, SecondColumn), "-9.9999999999993 V");
    Viewer->ResetView();
    Drain();

    // Every cell is the table of the two cursors on the model at the view's
    // resolution, one step of its samples.
    auto expectTable = [this](Extended t1, Extended t2) {
        const TCursorTable table = CursorTable(&Plotted(), Precision(), {t1, t2}, Resolution());
        for (int row = 0; row < TCursorTable::Rows; ++row)
            for (int column = 0; column < TCursorTable::Columns; ++column)
                EXPECT_EQ(Cell(row, column), QString::fromStdString(table.Cells[row][column])) << row << " " << column;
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

// The line under the pointer: its time and six values, never cut off at
// the window's first size, zoomed out or deep into the peak, where the time
// has many digits: it wraps between its fields within its two lines.
TEST_F(TViewerTest, HoverShowsTheTimeAndTheSixValuesUnderThePointer)
{
    Open();
    auto* hover = Find<QLabel>(Viewer, "Hover");
    const Extended peak = Plotted().PeakTime;
    const int height = hover->height();
    struct TCase {
        int Width;
        long double Span;
    };
    // The window's first size (before it is fitted to a screen) and its
    // smallest width, zoomed out and in.
    const TCase cases[] = {{1000, 15e-6L}, {1000, 1e-14L}, {Viewer->minimumSizeHint().width(), 1e-14L}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " " << static_cast<double>(c.Span));
        Viewer->resize(c.Width, 720);
        if (c.Span < 1e-6L)
            Viewer->SetTimeRange(peak - c.Span / 2, peak + c.Span / 2);
        Drain();
        const QPoint at = PixelAtShare(0.4);
        Move(at);
        const Extended t = FromDouble(Plot()->xAxis->pixelToCoord(at.x()));
        EXPECT_EQ(hover->text(), QString::fromStdString(PointerText(Plotted(), Precision(), t, Resolution())));
        EXPECT_TRUE(hover->text().startsWith(QString::fromUtf8("t\u00a0=\u00a0")));
        const QRect needed = hover->fontMetrics().boundingRect(QRect(0, 0, hover->contentsRect().width(), 10000),
                                                               Qt::TextWordWrap, hover->text());
        EXPECT_LE(needed.width(), hover->contentsRect().width());
        EXPECT_LE(needed.height(), hover->contentsRect().height()) << hover->text().toStdString();
        EXPECT_EQ(hover->height(), height);
    }
    // Off the curves' area, the hint again.
    Move(QPoint(2, 2));
    EXPECT_FALSE(hover->text().startsWith(QStringLiteral("t")));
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
                  QString::fromStdString(PeakText(Plotted(), Precision(), Resolution())));
    };
    expectPeak();
    EXPECT_EQ(Find<QCPItemText>(Plot(), "PeakLabel")->text(),
              QString::fromUtf8("VC3 peak\n6.283 \u00b5s, -10.00000 V"));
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
    // Only the accepted tries yield, however slow a try is (a sanitizer's
    // build on a busy machine): no pause to hear the keys comes between.
    SetInputInterval(std::chrono::hours(1));
    Button("Boptimize")->click();
    SetInputInterval(std::chrono::milliseconds(10));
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

namespace {

// The texts of an SVG file's <text> elements, in order.
QStringList SvgTexts(const QByteArray& svg)
{
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
    return texts;
}

// Whether a part of a picture holds a pixel brighter than mid-grey: text on
// the dark background.
bool HasBrightPixel(const QImage& image, const QRect& part)
{
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (qGray(image.pixel(x, y)) > 128)
                return true;
    return false;
}

}  // namespace

// With cursors placed, an exported view carries their table beneath the
// plot, cell for cell what the window shows, in the size asked for; without
// them it is the plot alone.
TEST_F(TViewerTest, AnExportedViewHoldsTheCursorTable)
{
    Open();
    const Extended peak = Plotted().PeakTime;
    Viewer->SetTimeRange(peak - 1.2e-6L, peak + 0.8e-6L);
    Drain();
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.svg"));
    ASSERT_TRUE(Viewer->ExportView(bare, QSize(900, 700)));
    Viewer->PlaceCursor(0, peak - 0.75e-6L);
    Viewer->PlaceCursor(1, peak);
    const TCursorTable table = Viewer->ReadoutTable();
    EXPECT_EQ(table.Cells[VC1][SecondColumn], "-97.12 pV");

    const QString svg = dir.filePath(QStringLiteral("view.svg"));
    ASSERT_TRUE(Viewer->ExportView(svg, QSize(900, 700)));
    const QStringList withTable = SvgTexts(ReadFile(svg));
    const QStringList plotAlone = SvgTexts(ReadFile(bare));
    // The plot's own texts (ticks, labels, legend) and then the table's,
    // header first, row by row.
    QStringList cells;
    for (const std::string& name : table.ColumnNames)
        cells.append(QString::fromStdString(name));
    for (int row = 0; row < TCursorTable::Rows; ++row) {
        cells.append(QString::fromStdString(table.RowNames[row]));
        for (const std::string& cell : table.Cells[row])
            cells.append(QString::fromStdString(cell));
    }
    // A text may be split into runs of one script each ("1/Δ", "t").
    EXPECT_TRUE(withTable.join(QString()).endsWith(cells.join(QString())))
        << withTable.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(plotAlone.join(QString()).contains(cells.join(QString())));
    QSvgRenderer renderer(svg);
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 900, 700));

    // In a PNG of the size asked for, the table's last line stands at the
    // bottom left, where the plot alone leaves its dark margin.
    const QString png = dir.filePath(QStringLiteral("view.png"));
    const QString barePng = dir.filePath(QStringLiteral("bare.png"));
    ASSERT_TRUE(Viewer->ExportView(png, QSize(900, 700)));
    Viewer->ClearCursors();
    ASSERT_TRUE(Viewer->ExportView(barePng, QSize(900, 700)));
    const QImage image(png), bareImage(barePng);
    EXPECT_EQ(image.size(), QSize(900, 700));
    const QRect corner(0, 680, 200, 20);
    EXPECT_TRUE(HasBrightPixel(image, corner));
    EXPECT_FALSE(HasBrightPixel(bareImage, corner));

    // PDF as well: a page of the size asked for, larger for the table's text.
    const QString pdf = dir.filePath(QStringLiteral("view.pdf"));
    ASSERT_TRUE(Viewer->ExportView(pdf, QSize(900, 700)));
    EXPECT_TRUE(ReadFile(pdf).contains("/MediaBox [0 0 900.000000 700.000000]"));
    EXPECT_TRUE(Boxes.empty());
}

// Ctrl+C copies the cursor table as tab-separated text, wherever the focus
// is in the viewer; a right-click on a readout copies that value.
TEST_F(TViewerTest, CopiesTheTableAndAValue)
{
    Open();
    Viewer->PlaceCursor(0, 1e-6L);
    Viewer->PlaceCursor(1, Plotted().PeakTime);
    const QString tsv = QString::fromStdString(TabSeparated(Viewer->ReadoutTable()));
    EXPECT_TRUE(tsv.startsWith(QString::fromUtf8("\tCursor 1\tCursor 2\t\u0394 (2 \u2212 1)\nt\t")));
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (QWidget* focus : {static_cast<QWidget*>(Plot()), static_cast<QWidget*>(Readouts())}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        clipboard->clear();
        Viewer->activateWindow();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), tsv);
    }
    const QRect cell = Readouts()->visualItemRect(Readouts()->item(VC3, SecondColumn));
    emit Readouts()->customContextMenuRequested(cell.center());
    EXPECT_EQ(clipboard->text(), Cell(VC3, SecondColumn));
    EXPECT_EQ(clipboard->text(), "-10.00000 V");
}

// The viewer opens beside the main window where the screen leaves room, and
// a later session opens it where it was left, at the size it had.
TEST_F(TViewerTest, OpensBesideTheMainWindowAndRemembersItsPlace)
{
    const QRect screen = Form1->screen()->availableGeometry();
    // Room on the right of the main window, the rest of it off the screen.
    Form1->move(screen.left() - Form1->frameGeometry().width() + 10, screen.top());
    Drain();
    Open();
    const QRect main = Form1->frameGeometry();
    EXPECT_EQ(Viewer->frameGeometry().left(), main.right() + 1);
    EXPECT_EQ(Viewer->frameGeometry().top(), main.top());
    EXPECT_LE(Viewer->frameGeometry().right(), screen.right());
    EXPECT_GE(Viewer->width(), Viewer->minimumSizeHint().width());
    const QRect plot(Find<QWidget>(Form1.get(), "PaintBox1")->mapToGlobal(QPoint(0, 0)),
                     Find<QWidget>(Form1.get(), "PaintBox1")->size());
    EXPECT_FALSE(Viewer->frameGeometry().intersects(plot));

    // Moved and resized, then the windows closed; the next session's viewer
    // takes that size and place, and the main window stays where it is.
    const QRect chosen(screen.left() + 10, screen.top() + 30, screen.width() - 15, screen.height() - 40);
    Viewer->setGeometry(chosen);
    Drain();
    ASSERT_EQ(Viewer->geometry(), chosen);
    InstallWindow(nullptr);
    Form2.reset();
    Form1.reset();
    State = TAnalysisState{};
    Form1 = std::make_unique<TForm1>();
    Form2 = std::make_unique<TForm2>();
    Form1->SetDesignWindow(Form2.get());
    InstallWindow(Form1.get());
    Form1->move(screen.left() + 400, screen.top());
    Form1->show();
    Drain();
    const QPoint mainAt = Form1->pos();
    Open();
    EXPECT_EQ(Viewer->geometry(), chosen);
    EXPECT_EQ(Form1->pos(), mainAt);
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
    EXPECT_EQ(Cell(VC1, FirstColumn),
              QString::fromStdString(
                  CursorTable(&Plotted(), Precision(), {1e-6L, std::nullopt}, Resolution()).Cells[VC1][FirstColumn]));
}

namespace {

// What a session leaves in the main window and in the analysis state: the
// log, the edit boxes, the picture, the fields that the optimizer compares
// and the generator's state.
struct TOutcome {
    QStringList Log;
    QStringList Edits;
    QImage Picture;
    std::vector<long double> Numbers;
    std::uint32_t Seed = 0;
};

TOutcome RunSession(bool withViewer)
{
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    State = TAnalysisState{};
    RandomSeed = 0;
    TForm1 form1;
    TForm2 form2;
    form1.SetDesignWindow(&form2);
    InstallWindow(&form1);
    const TErrorReporter saved = ErrorReporter;
    QStringList boxes;
    ErrorReporter = [&boxes](QWidget*, const QString&, const QString& text) { boxes.append(text); };
    auto drain = [] {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    auto button = [&form1](const char* name) { return form1.findChild<QPushButton*>(QLatin1String(name)); };
    auto edit = [&form1](const char* name) { return form1.findChild<QLineEdit*>(QLatin1String(name)); };
    QTemporaryDir dir;

    form1.show();
    drain();
    TViewerWindow* viewer = nullptr;
    if (withViewer) {
        viewer = form1.ShowViewer();
        drain();
        QCustomPlot* plot = viewer->Plot();
        const QPoint middle = plot->axisRect()->center();
        QWheelEvent wheel(QPointF(middle), QPointF(plot->mapToGlobal(middle)), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &wheel);
        QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, middle - QPoint(100, 0));
        QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, middle + QPoint(100, 0));
        QTest::keyClick(plot, Qt::Key_Right);
        viewer->SetTraceVisible(VC2, false);
        viewer->findChild<QCheckBox*>(QStringLiteral("CBdark"))->setChecked(false);
        EXPECT_TRUE(viewer->ExportCsv(dir.filePath(QStringLiteral("a.csv"))));
        EXPECT_TRUE(viewer->ExportView(dir.filePath(QStringLiteral("a.png")), QSize(400, 300)));
        drain();
    }
    button("Bplot")->click();
    drain();
    for (const char* box : {"Er1", "Er2", "Er3"})
        edit(box)->setText(QStringLiteral("20"));
    edit("Etentativas")->setText(QStringLiteral("4"));
    auto* list = form1.findChild<QListWidget*>(QStringLiteral("LBelemento"));
    list->item(3)->setSelected(true);
    list->item(4)->setSelected(true);
    button("Boptimize")->click();
    drain();
    if (withViewer) {
        EXPECT_TRUE(SameBits(viewer->Model()->C2, form1.PlottedModel()->C2));
        viewer->close();
        drain();
    }
    button("Bplot")->click();
    drain();

    TOutcome outcome;
    form1.FlushLog();
    auto* memo = form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        outcome.Log.append(block.text());
    outcome.Log.append(boxes);
    for (const char* name : EditBoxNames)
        outcome.Edits.append(edit(name)->text());
    outcome.Picture = form1.findChild<QWidget*>(QStringLiteral("PaintBox1"))->grab().toImage();
    auto add = [&outcome](Extended x) { outcome.Numbers.push_back(x.v); };
    for (int e = 0; e < 10; ++e)
        add(Element(State, e));
    add(State.PeakTime);
    add(State.TimeStep);
    for (int a = VC1; a <= IL3; ++a) {
        const TOutputRecord& o = State.Outputs[a];
        for (const Extended x : {o.PeakValue, o.SavedPeakValue, o.LargestSample, Extended(o.LargestIndex)})
            add(x);
        for (int i = 1; i <= State.Points; ++i)
            add(o.Samples[i]);
    }
    for (int i = 1; i <= State.Points; ++i)
        add(State.SampleTimes[i]);
    outcome.Seed = RandomSeed;

    ErrorReporter = saved;
    InstallWindow(nullptr);
    return outcome;
}

}  // namespace

// Opening, using and closing the viewer, through a paint, two Plots and an
// optimization that it follows, leaves the main window and the state as a
// session without it leaves them.
TEST(ViewerSession, ChangesNothingInTheMainWindow)
{
    const TOutcome without = RunSession(false);
    const TOutcome with = RunSession(true);
    EXPECT_GT(without.Log.size(), 100);
    EXPECT_EQ(with.Log, without.Log);
    EXPECT_EQ(with.Edits, without.Edits);
    EXPECT_TRUE(with.Picture == without.Picture);
    ASSERT_EQ(with.Numbers.size(), without.Numbers.size());
    for (std::size_t i = 0; i < with.Numbers.size(); ++i)
        ASSERT_TRUE(SameBits(with.Numbers[i], without.Numbers[i])) << i;
    EXPECT_EQ(with.Seed, without.Seed);
    EXPECT_NE(without.Seed, 0u);
}
