// PlotCurves on the default circuit and on edge windows, read back from the
// recorded canvas calls and the samples left in the analysis state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "plot/handlers.h"
#include "plot/peak.h"
#include "plot/plot.h"
#include "plot_test_support.h"
#include "tests/support/near.h"

namespace {

class PlotCurvesTest : public PlotFixture {
protected:
    // The search includes position from itself, so a caller looking for the next match passes the
    // last hit plus one. Without a match the result is Ops().size(), which a loop can use as its
    // start but which must not be used as an index.
    std::size_t IndexOf(TCanvasOpKind kind, std::size_t from = 0) const
    {
        const auto& ops = Canvas.Ops();
        for (std::size_t i = from; i < ops.size(); ++i)
            if (ops[i].Kind == kind)
                return i;
        return ops.size();
    }
    // Counts over the whole recording, so operations of an earlier paint are included unless the
    // canvas was cleared in between.
    std::size_t Count(TCanvasOpKind kind) const
    {
        return static_cast<std::size_t>(std::count_if(Canvas.Ops().begin(), Canvas.Ops().end(),
                                                      [kind](const TCanvasOp& op) { return op.Kind == kind; }));
    }
};

// The frame of the default window, 0 to 15 us and -11 to 11 V on 761 x 321,
// with the recording's text cell of 6 x 13 pixels.
const std::vector<std::string> DefaultFrame = {
    "PenColour 255 255 255",
    "BrushColour 0 0 0",
    "Rectangle 0 0 761 321",
    "PenStyle dotted",
    "PenColour 128 128 128",
    // time grid, step 10 us: t = 0 (under the axis) and 10 us
    "MoveTo 80 10",
    "LineTo 80 301",
    "MoveTo 527 10",
    "LineTo 527 301",
    // value grid, step 10: -10, 0, 10
    "MoveTo 80 288",
    "LineTo 751 288",
    "MoveTo 80 156",
    "LineTo 751 156",
    "MoveTo 80 23",
    "LineTo 751 23",
    "PenStyle solid",
    "PenColour 255 255 0",
    "FontColour 255 255 255",
    "MoveTo 80 10",
    "LineTo 80 301",
    "LineTo 751 301",
    "TextWidth ' 1.1E+0001'",
    "TextOut 20 10 ' 1.1E+0001'",
    "TextWidth '-1.1E+0001'",
    "TextHeight '-1.1E+0001'",
    "TextOut 20 288 '-1.1E+0001'",
    "TextWidth ' 1.500E-0005'",
    "TextOut 679 305 ' 1.500E-0005'",
    "TextOut 80 305 ' 0.000E+0000'",
    "FontColour 255 255 0",
    "TextOut 20 40 'VC1'",
    "FontColour 0 255 0",
    "TextOut 20 55 'VC2'",
    "FontColour 255 0 0",
    "TextOut 20 70 'VC3'",
    "FontColour 255 255 0",
    "TextOut 20 85 'IL1*R'",
    "FontColour 0 255 0",
    "TextOut 20 100 'IL2*R'",
    "FontColour 255 0 0",
    "TextOut 20 115 'IL3*R'",
};

// Only the leading operations are compared; the curves that follow them have their own test. The
// empty log shows that painting, unlike the Plot button, reports nothing.
TEST_F(PlotCurvesTest, DefaultFrameInItsOrder)
{
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(DescribeOps(Canvas.Ops(), 0, DefaultFrame.size()), DefaultFrame);
    EXPECT_TRUE(Window.Log.empty());
}

// After the frame: per sample, per output VC1..IL3, the move to the last end,
// the output's pen, the line; the first sample only moves. Then the ring.
TEST_F(PlotCurvesTest, CurvesSegmentBySegmentInOutputOrderThenTheRing)
{
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    const auto& ops = Canvas.Ops();
    const int points = State.Points;
    ASSERT_EQ(points, 100);
    const std::size_t first = DefaultFrame.size();
    // After the frame come 6 * 3 = 18 operations for the first sample, 99 * 6 * 4 = 2376 for the
    // segments and 2 for the ring. Checking the total first keeps every index k below inside the
    // recording.
    ASSERT_EQ(ops.size(), first + 6 * 3 + (points - 1) * 6 * 4 + 2);

    // Outputs are numbered from 1, so entry 0 is only a filler. A voltage and the current of the
    // same number share a colour and differ in width, 2 for voltages and 1 for currents.
    const TColour colours[7] = {{}, {255, 255, 0}, {0, 255, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {255, 0, 0}};
    const int widths[7] = {0, 2, 2, 2, 1, 1, 1};
    // The six curves are drawn interleaved with one pen, so each needs its own last end. A segment
    // that started at the pen's position would join two different curves.
    int lastX[7], lastY[7];
    std::size_t k = first;
    for (int a = 1; a <= 6; ++a) {
        EXPECT_EQ(ops[k].Kind, TCanvasOpKind::SetPenColour);
        EXPECT_EQ(ops[k].Colour, colours[a]);
        EXPECT_EQ(DescribeOp(ops[k + 1]), "PenWidth " + std::to_string(widths[a]));
        ASSERT_EQ(ops[k + 2].Kind, TCanvasOpKind::MoveTo);
        EXPECT_EQ(ops[k + 2].Ints[0], 80);
        lastX[a] = ops[k + 2].Ints[0];
        lastY[a] = ops[k + 2].Ints[1];
        k += 3;
    }
    for (int i = 2; i <= points; ++i) {
        for (int a = 1; a <= 6; ++a) {
            ASSERT_EQ(DescribeOp(ops[k]), "MoveTo " + std::to_string(lastX[a]) + " " + std::to_string(lastY[a]))
                << "sample " << i << " output " << a;
            ASSERT_EQ(ops[k + 1].Colour, colours[a]);
            ASSERT_EQ(DescribeOp(ops[k + 2]), "PenWidth " + std::to_string(widths[a]));
            ASSERT_EQ(ops[k + 3].Kind, TCanvasOpKind::LineTo);
            // The window spans 751 - 80 = 671 pixels over 99 steps, nearly 7 pixels each, so every
            // segment must move right even after rounding.
            ASSERT_GT(ops[k + 3].Ints[0], lastX[a]);
            lastX[a] = ops[k + 3].Ints[0];
            lastY[a] = ops[k + 3].Ints[1];
            k += 4;
        }
    }
    for (int a = 1; a <= 6; ++a) {
        EXPECT_EQ(lastX[a], 751) << "Tmax lies at W - 10";
        // State must hold the same ends as the recording, because the next segment of a curve
        // starts from them.
        EXPECT_EQ(State.Outputs[a].LastX, lastX[a]);
        EXPECT_EQ(State.Outputs[a].LastY, lastY[a]);
    }
    EXPECT_EQ(DescribeOp(ops[k]), "PenColour 255 255 255");
    ASSERT_EQ(ops[k + 1].Kind, TCanvasOpKind::Arc);
    // The first four numbers are the bounding box, 6 pixels each way. The start and end points are
    // both 0, 0, and an arc whose two points coincide is drawn as the full ellipse, hence the
    // ring.
    const auto& arc = ops[k + 1].Ints;
    EXPECT_EQ(arc[2] - arc[0], 6);
    EXPECT_EQ(arc[3] - arc[1], 6);
    EXPECT_EQ(arc[4], 0);
    EXPECT_EQ(arc[5], 0);
    EXPECT_EQ(arc[6], 0);
    EXPECT_EQ(arc[7], 0);
}

TEST_F(PlotCurvesTest, SamplesAtAccumulatedTimes)
{
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    // 100 points leave 99 intervals, so the divisor is Points - 1.
    EXPECT_EQ(State.TimeStep.v, (15e-6L - 0.0L) / 99.0L);
    EXPECT_EQ(State.SampleTimes[1].v, 0.0L);
    // Times are formed by repeated addition, and the comparison is exact. Computing them as Tmin +
    // i * TimeStep would round differently in the last bits and change the samples taken at them.
    for (int i = 1; i < State.Points; ++i)
        ASSERT_EQ(State.SampleTimes[i + 1].v, State.SampleTimes[i].v + State.TimeStep.v) << i;
    for (int a = 1; a <= 6; ++a)
        for (int i : {1, 37, 100})
            EXPECT_EQ(State.Outputs[a].Samples[i].v, EvalOutput(a, State.SampleTimes[i]).v);
    // VC1 starts charged to 1 V, which is its largest magnitude.
    EXPECT_EQ(State.Outputs[VC1].LargestIndex, 1);
    // The largest sample is stored as it was taken, bit for bit, and not evaluated again.
    EXPECT_EQ(State.Outputs[VC1].LargestSample.v, State.Outputs[VC1].Samples[1].v);
}

TEST_F(PlotCurvesTest, WithoutTheFrameOnlyCurvesAndRingAreDrawn)
{
    // This paint leaves the inputs and the model in State, which the direct call of PlotCurves
    // below relies on. Its picture is cleared so that the counts cover that call alone.
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    Canvas.Clear();
    State.DrawFrame = false;
    PlotCurves();
    const auto& ops = Canvas.Ops();
    EXPECT_EQ(Count(TCanvasOpKind::Rectangle), 0u);
    EXPECT_EQ(Count(TCanvasOpKind::TextOut), 0u);
    EXPECT_EQ(Count(TCanvasOpKind::TextWidth), 0u);
    EXPECT_EQ(Count(TCanvasOpKind::SetPenStyle), 0u);
    EXPECT_EQ(Count(TCanvasOpKind::SetBrushColour), 0u);
    EXPECT_EQ(Count(TCanvasOpKind::SetFontColour), 0u);
    EXPECT_EQ(Count(TCanvasOpKind::LineTo), 6u * 99u);
    EXPECT_EQ(Count(TCanvasOpKind::Arc), 1u);
    ASSERT_FALSE(ops.empty());
    // The first operation is already the pen of VC1, so nothing of the frame comes before the
    // curves.
    EXPECT_EQ(DescribeOp(ops.front()), "PenColour 255 255 0");
    EXPECT_EQ(ops.back().Kind, TCanvasOpKind::Arc);
}

TEST_F(PlotCurvesTest, TwoPointsDrawOneSegmentPerCurve)
{
    SetText(TEditBox::Epts, "2");
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    // Two points have one interval, so the step is the whole window of 15 us.
    EXPECT_EQ(State.TimeStep.v, 15e-6L);
    // The grid has two time lines and three value lines and the axes take two more, so with one
    // segment per curve 13 lines are expected.
    EXPECT_EQ(Count(TCanvasOpKind::LineTo), 5u + 2u + 6u);  // grid, axes, curves
    std::vector<std::string> curves;
    // The grid and the axes are finished before the first text is written, so each LineTo from
    // there on belongs to a curve. The first ten characters, "LineTo 751", keep x and drop the y
    // that differs between curves.
    for (std::size_t i = IndexOf(TCanvasOpKind::TextOut); i < Canvas.Ops().size(); ++i)
        if (Canvas.Ops()[i].Kind == TCanvasOpKind::LineTo)
            curves.push_back(DescribeOp(Canvas.Ops()[i]).substr(0, 10));
    EXPECT_EQ(curves, std::vector<std::string>(6, "LineTo 751"));
}

TEST_F(PlotCurvesTest, FarValuesAreClampedToFiveThousandPixels)
{
    // The range of 0.002 V covers 291 pixels, so 1 V lies about 145500 pixels away, far past the
    // limit. Pixel y grows downwards: large positive values end at -5000 and large negative ones
    // at 5000.
    SetText(TEditBox::Eymin, "-0.001");
    SetText(TEditBox::Eymax, "0.001");
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    int highest = 0, lowest = 0;
    for (const TCanvasOp& op : Canvas.Ops())
        if (op.Kind == TCanvasOpKind::LineTo) {
            highest = std::max(highest, op.Ints[1]);
            lowest = std::min(lowest, op.Ints[1]);
        }
    EXPECT_EQ(highest, 5000);
    EXPECT_EQ(lowest, -5000);
}

TEST_F(PlotCurvesTest, EqualTimeLimitsFaultBeforeAnythingIsDrawn)
{
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    // The earlier paint gives State real results, and this copy shows whether the failed one
    // changed them. The fault has to come before the step, times, samples or peaks are
    // overwritten.
    const TAnalysisState before = State;
    Canvas.Clear();
    SetText(TEditBox::Etmax, "0");
    RunHandler(PaintBox1Paint);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Floating point division by zero."});
    EXPECT_TRUE(Canvas.Ops().empty());
    EXPECT_EQ(State.PeakTime.v, before.PeakTime.v);
    EXPECT_EQ(State.TimeStep.v, before.TimeStep.v);
    // Runs over the points of the earlier plot, since those are the samples that have to survive.
    for (int i = 1; i <= before.Points; ++i) {
        ASSERT_EQ(State.SampleTimes[i].v, before.SampleTimes[i].v);
        ASSERT_EQ(State.Outputs[VC3].Samples[i].v, before.Outputs[VC3].Samples[i].v);
    }
    for (int a = 1; a <= 6; ++a) {
        EXPECT_EQ(State.Outputs[a].PeakValue.v, before.Outputs[a].PeakValue.v);
        EXPECT_EQ(State.Outputs[a].LargestSample.v, before.Outputs[a].LargestSample.v);
    }
}

TEST_F(PlotCurvesTest, EqualValueLimitsFaultBeforeAnythingIsDrawn)
{
    // The default upper limit is 11 V, so this makes the value range zero while the time range
    // stays valid.
    SetText(TEditBox::Eymin, "11");
    RunHandler(PaintBox1Paint);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Floating point division by zero."});
    EXPECT_TRUE(Canvas.Ops().empty());
}

// The search keeps the bracket's end where |VC3| is larger: |VC3| falls from
// 6.3 us on, and rises up to 6.2 us.
TEST_F(PlotCurvesTest, PeakAtTheFirstOrLastSampleEndsAtThatSample)
{
    // |VC3| falls over this whole window, so the bracket is samples 1 and 2 and the search closes
    // in on sample 1. The result stays strictly inside the bracket, within 1e-5 of a step: 0.7 us
    // / 99 is about 7 ns, which allows about 7e-14 s.
    SetText(TEditBox::Etmin, "6.3e-6");
    SetText(TEditBox::Etmax, "7e-6");
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(State.Outputs[VC3].LargestIndex, 1);
    EXPECT_GT(State.PeakTime.v, State.SampleTimes[1].v);
    EXPECT_LT(State.PeakTime.v - State.SampleTimes[1].v, State.TimeStep.v * 1e-5L);

    // Now |VC3| rises to the end, so the bracket is samples 599 and 600, and the peak must
    // approach the last sample from below.
    SetText(TEditBox::Etmin, "5e-6");
    SetText(TEditBox::Etmax, "6.2e-6");
    SetText(TEditBox::Epts, "600");
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(State.Outputs[VC3].LargestIndex, 600);
    EXPECT_LT(State.PeakTime.v, State.SampleTimes[600].v);
    EXPECT_GT(State.PeakTime.v, State.SampleTimes[599].v);
    EXPECT_LT(State.SampleTimes[600].v - State.PeakTime.v, State.TimeStep.v * 1e-5L);
}

// Backwards, b - a is negative, so the search stops after one step: the
// bracket is then [a, a + 0.618 L] or [a + 0.382 L, b], and PeakTime its middle.
TEST_F(PlotCurvesTest, ReversedWindowDrawsNoTimeGridAndStopsTheSearchAfterOneStep)
{
    SetText(TEditBox::Etmin, "15e-6");
    SetText(TEditBox::Etmax, "0");
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_LT(State.TimeStep.v, 0.0L);

    const std::size_t dotted = IndexOf(TCanvasOpKind::SetPenStyle);
    const std::size_t solid = IndexOf(TCanvasOpKind::SetPenStyle, dotted + 1);
    // Adding 2 skips the dotted style and the pen colour set after it. What remains up to the
    // solid style is the grid, and it has to consist of value lines only.
    const std::vector<std::string> grid = DescribeOps(Canvas.Ops(), dotted + 2, solid - dotted - 2);
    EXPECT_EQ(grid, (std::vector<std::string>{"MoveTo 80 288", "LineTo 751 288", "MoveTo 80 156", "LineTo 751 156",
                                              "MoveTo 80 23", "LineTo 751 23"}));

    // The samples are still in State after the plot, so this call gives the bracket with which the
    // search began.
    const TPeakBracket bracket = ChoosePeakBracket();
    const long double length = bracket.B.v - bracket.A.v;
    EXPECT_LT(length, 0.0L);
    // Dividing by the negative length gives the place in the bracket as a share from 0 to 1. The
    // middle of 0 to 0.618034 is 0.309017 and that of 0.381966 to 1 is 0.690983, so any further
    // step would miss both.
    const long double share = (State.PeakTime.v - bracket.A.v) / length;
    const long double oneStep = std::min(std::fabs(share - 0.309017L), std::fabs(share - 0.690983L));
    EXPECT_LT(oneStep, 1e-5L) << "share " << AllDigits(share);
}

// VC1(0) = 0 leaves every output zero; VC3's LargestIndex still holds the
// default circuit's peak sample, which lies outside this call's window.
TEST_F(PlotCurvesTest, NoVc3SampleAboveZeroKeepsTheSearchInsideTheWindow)
{
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    // The default peak near 6.28 us lies beyond the tenth sample. The next plot has only 10
    // points, so the index left here is out of its range.
    const int staleIndex = State.Outputs[VC3].LargestIndex;
    ASSERT_GT(staleIndex, 10);
    SetText(TEditBox::Evc1, "0");
    SetText(TEditBox::Etmax, "1e-6");
    SetText(TEditBox::Epts, "10");
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(State.Outputs[VC3].LargestIndex, staleIndex);
    // With no sample above zero the stale index must not choose the bracket. The search falls back
    // to the first two samples, and the peak time has to lie between them.
    EXPECT_GE(State.PeakTime.v, State.SampleTimes[1].v);
    EXPECT_LE(State.PeakTime.v, State.SampleTimes[2].v);
    EXPECT_EQ(State.Outputs[VC3].LargestSample.v, 0.0L);
    for (int a = 1; a <= 6; ++a)
        EXPECT_EQ(State.Outputs[a].PeakValue.v, 0.0L);
}

}  // namespace
