// The recording canvas: a restart keeps the outcome of the calls it forgets,
// and a replay repeats every drawing call in order without the measures.
#include <gtest/gtest.h>

#include "plot/recording_canvas.h"
#include "plot_test_support.h"

namespace {

// Changes all five settings and leaves the pen at (30, 40), the end of the LineTo; the TextOut
// does not move it.
void Draw(TCanvas& canvas)
{
    canvas.SetPenColour({255, 255, 255});
    canvas.SetBrushColour({0, 0, 0});
    canvas.SetPenStyle(TPenStyle::Dotted);
    canvas.SetPenWidth(2);
    canvas.SetFontColour({255, 0, 0});
    canvas.MoveTo(3, 4);
    canvas.LineTo(30, 40);
    canvas.TextOut(1, 2, "IL3*R");
}

TEST(RecordingCanvas, RestartKeepsTheSettingsItForgets)
{
    TRecordingCanvas canvas;
    Draw(canvas);
    canvas.Restart();
    // The eight calls become one for each setting, in Restart's own order rather than Draw's, and
    // a MoveTo to the pen's place. The limit of 99 exceeds the record, so a surplus call would
    // fail the comparison.
    EXPECT_EQ(DescribeOps(canvas.Ops(), 0, 99),
              (std::vector<std::string>{"PenColour 255 255 255", "PenStyle dotted", "PenWidth 2", "BrushColour 0 0 0",
                                        "FontColour 255 0 0", "MoveTo 30 40"}));
    // The shortened record alone must bring another canvas to the same settings and pen position.
    TRecordingCanvas replayed;
    ReplayCanvas(canvas, replayed);
    const TCanvasSettings& a = canvas.Settings();
    const TCanvasSettings& b = replayed.Settings();
    EXPECT_EQ(a.PenColour, b.PenColour);
    EXPECT_EQ(a.PenStyle, b.PenStyle);
    EXPECT_EQ(a.PenWidth, b.PenWidth);
    EXPECT_EQ(a.BrushColour, b.BrushColour);
    EXPECT_EQ(a.FontColour, b.FontColour);
    EXPECT_EQ(a.PenX, b.PenX);
    EXPECT_EQ(a.PenY, b.PenY);

    // With nothing set or drawn, Restart has nothing to carry over and writes no defaults.
    TRecordingCanvas fresh;
    fresh.Restart();
    EXPECT_TRUE(fresh.Ops().empty());
}

TEST(RecordingCanvas, ReplayRepeatsTheDrawingWithoutTheMeasures)
{
    TRecordingCanvas canvas(400, 200);
    EXPECT_EQ(canvas.Width(), 400);
    EXPECT_EQ(canvas.Height(), 200);
    // The two measures must stay ahead of the drawing: they are the first two recorded calls,
    // which all.begin() + 2 drops below.
    EXPECT_EQ(canvas.TextWidth("VC1"), 18);
    EXPECT_EQ(canvas.TextHeight("VC1"), 13);
    Draw(canvas);
    canvas.Rectangle(0, 0, 400, 200);
    canvas.Arc(1, 2, 7, 8, 0, 0, 0, 0);
    TRecordingCanvas replayed;
    ReplayCanvas(canvas, replayed);
    const std::vector<std::string> all = DescribeOps(canvas.Ops(), 0, 99);
    EXPECT_EQ(DescribeOps(replayed.Ops(), 0, 99), std::vector<std::string>(all.begin() + 2, all.end()));
    EXPECT_EQ(all.back(), "Arc 1 2 7 8 0 0 0 0");
}

}  // namespace
