// The plot area's paint: run by the first show, a new size and every request
// of the program, outside the paint event; a failing paint is reported once,
// and uncovering the area only shows the kept picture.
#include "tests/gui/window_fixture.h"

namespace {

// Whether the plot area shows anything but the blank picture.
bool Drawn(const QImage& image)
{
    const QRgb blank = TPlotPicture::BlankColour.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != blank)
                return true;
    return false;
}

}  // namespace

TEST_F(TWindowTest, FirstShowPaintsTheDefaultCircuitWithoutLogging)
{
    EXPECT_FALSE(Drawn(Shown()));
    Form1->show();
    Drain();
    EXPECT_TRUE(Drawn(Shown()));
    EXPECT_TRUE(State.DrawFrame);
    EXPECT_FALSE(State.Verbose);
    EXPECT_TRUE(State.PeakTime > 0.0L);
    EXPECT_EQ(LogLines().size(), 25);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TWindowTest, PaintRunsLaterNotInsideTheRequest)
{
    Form1->InvalidatePlot();
    EXPECT_TRUE(State.PeakTime == 0.0L);
    Drain();
    EXPECT_TRUE(State.PeakTime > 0.0L);
}

TEST_F(TWindowTest, FailingPaintIsReportedOnceAndUncoveringDoesNotRepeatIt)
{
    Edit("Ek12")->setText(QStringLiteral("1"));
    Form1->show();
    Drain();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Floating point division by zero.");

    // The box closing over the area, or any other uncovering, repaints it.
    auto* area = Find<QWidget>(Form1.get(), "PaintBox1");
    area->repaint();
    Form1->repaint();
    Drain();
    EXPECT_EQ(Boxes.size(), 1u);

    // Several requests before the event loop runs make one paint.
    Form1->InvalidatePlot();
    Form1->InvalidatePlot();
    Form1->InvalidatePlot();
    Drain();
    EXPECT_EQ(Boxes.size(), 2u);

    // Once corrected, the next request draws.
    Edit("Ek12")->setText(QStringLiteral("0.6741998625"));
    Form1->InvalidatePlot();
    Drain();
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Drawn(Shown()));
}

TEST_F(TWindowTest, NewSizeOfTheAreaRunsThePaintAgain)
{
    Form1->show();
    Drain();
    Edit("Ek12")->setText(QStringLiteral("1"));
    auto* area = Find<QWidget>(Form1.get(), "PaintBox1");
    area->resize(400, 200);
    Drain();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Shown().size(), QSize(400, 200));
}

TEST_F(TWindowTest, ProcessPendingEventsRunsEventsQueuedByEvents)
{
    QStringList ran;
    QMetaObject::invokeMethod(
        Form1.get(),
        [&] {
            ran.append("first");
            QMetaObject::invokeMethod(
                Form1.get(), [&] { ran.append("second"); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    Form1->ProcessPendingEvents();
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
}
