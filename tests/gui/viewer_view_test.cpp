// The waveform viewer's view, offscreen: zoom and pan evaluate whatever is
// visible at the viewer's own resolution, down to the zoom's limit; the
// amperes' axis zooms on its own; the cursors and their readouts with the
// digits they carry, and the readout under the pointer.
#include "tests/gui/viewer_fixture.h"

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
        const TAnalysisState viewed = Viewed();
        const TCursorTable table = CursorTable(&viewed, Precision(), {t1, t2}, Resolution());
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
        EXPECT_EQ(hover->text(), QString::fromStdString(PointerText(Viewed(), Precision(), t, Resolution())));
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
