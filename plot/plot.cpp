#include "plot/plot.h"

#include <cmath>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/output_estimate.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "core/canvas.h"
#include "plot/peak.h"
#include "plot/scales.h"

namespace {

constexpr TColour Grey{128, 128, 128};

// The frame's fixed edges: the vertical axis, the top at y = 10.
constexpr int LeftEdge = PlotLeftEdge;
constexpr int TopEdge = 10;

// The first grid position above `low`: RoundEven(low/step + 0.5)*step, so a
// lower limit that is an odd multiple of the step is skipped (ties to even).
Extended FirstGridLine(Extended low, Extended step) { return Extended(RoundEven(low / step + 0.5L)) * step; }

void DrawFrame(TCanvas& canvas, const TPlotScales& s, int w, int h)
{
    // The pen width is left as it is: 1 at start and after the IL3 curve.
    canvas.SetPenColour(White);
    canvas.SetBrushColour(Black);
    canvas.Rectangle(0, 0, w, h);

    canvas.SetPenStyle(TPenStyle::Dotted);
    canvas.SetPenColour(Grey);
    if (State.Tmax - State.Tmin > Extended(0)) {
        const Extended step = GridStep(State.Tmax - State.Tmin);
        for (Extended g = FirstGridLine(State.Tmin, step); g < State.Tmax; g = g + step) {
            const std::int32_t x = RoundEven(s.sx * g + s.ox);
            canvas.MoveTo(x, TopEdge);
            canvas.LineTo(x, h - 20);
        }
    }
    if (State.Vmax - State.Vmin > Extended(0)) {
        const Extended step = GridStep(State.Vmax - State.Vmin);
        for (Extended g = FirstGridLine(State.Vmin, step); g < State.Vmax; g = g + step) {
            const std::int32_t y = RoundEven(s.sy * g + s.oy);
            canvas.MoveTo(LeftEdge, y);
            canvas.LineTo(w - PlotRightMargin, y);
        }
    }

    canvas.SetPenStyle(TPenStyle::Solid);
    canvas.SetPenColour(Yellow);
    canvas.SetFontColour(White);
    canvas.MoveTo(LeftEdge, TopEdge);
    canvas.LineTo(LeftEdge, h - 20);
    canvas.LineTo(w - PlotRightMargin, h - 20);

    // Measured one by one: the order of a call's arguments is not fixed.
    std::string label = FormatFixed(5, -1, State.Vmax);
    canvas.TextOut(LeftEdge - canvas.TextWidth(label), TopEdge, label);
    label = FormatFixed(5, -1, State.Vmin);
    const int vminX = LeftEdge - canvas.TextWidth(label);
    const int vminY = (h - 20) - canvas.TextHeight(label);
    canvas.TextOut(vminX, vminY, label);
    label = FormatFixed(12, -1, State.Tmax);
    canvas.TextOut((w - PlotRightMargin) - canvas.TextWidth(label), h - 16, label);
    label = FormatFixed(12, -1, State.Tmin);
    canvas.TextOut(LeftEdge, h - 16, label);

    // The currents are plotted multiplied by the R factor, hence "*R".
    for (int i = 1; i <= 6; ++i) {
        const TOutputRecord& output = State.Outputs[i];
        canvas.SetFontColour(output.Colour);
        std::string text = output.Name;
        if (IsCurrent(i))
            text += "*R";
        canvas.TextOut(20, 25 + 15 * i, text);
    }
}

}  // namespace

void NoteLargestSample(TOutputRecord& output, int i, Extended v)
{
    if (Abs(v) > Abs(output.LargestSample)) {
        output.LargestSample = v;
        output.LargestIndex = i;
    }
}

Extended GridStep(Extended r)
{
    const Extended ln10 = Ln(Extended(10));
    const std::int32_t n = RoundEven(Ln(r) / ln10 - 0.499999L);
    return Exp(Extended(n) * ln10);
}

namespace {

// The scales and, with DrawFrame, the frame: what PlotCurves does before it samples.
TPlotScales BeginPlot(TCanvas& canvas)
{
    const int w = canvas.Width();
    const int h = canvas.Height();
    TPlotScales s;
    s.sx = Extended(w - PlotLeftEdge - PlotRightMargin) / (State.Tmax - State.Tmin);
    s.ox = Extended(w - PlotRightMargin) - s.sx * State.Tmax;
    s.sy = Extended(h - 30) / (State.Vmin - State.Vmax);
    s.oy = Extended(h - 20) - s.sy * State.Vmin;

    if (State.DrawFrame)
        DrawFrame(canvas, s, w, h);

    State.TimeStep = SampleStep();
    return s;
}

}  // namespace

void PlotCurves()
{
    TCanvas& canvas = MainWindow().PlotCanvas();
    const TPlotScales s = BeginPlot(canvas);
    for (int a = 1; a <= 6; ++a)
        State.Outputs[a].LargestSample = Extended(0);
    ForEachSampleTime(State.TimeStep, [&](std::int32_t i, Extended t) {
        State.SampleTimes[i] = t;
        for (int a = 1; a <= 6; ++a) {
            TOutputRecord& output = State.Outputs[a];
            const Extended v = EvalOutput(a, t);
            output.Samples[i] = v;
            if (i > 1)
                canvas.MoveTo(output.LastX, output.LastY);
            output.LastX = RoundEven(s.sx * State.SampleTimes[i] + s.ox);
            output.LastY = ClampPixel(s.sy * v + s.oy);
            canvas.SetPenColour(output.Colour);
            canvas.SetPenWidth(output.PenWidth);
            if (i > 1)
                canvas.LineTo(output.LastX, output.LastY);
            else
                canvas.MoveTo(output.LastX, output.LastY);
            NoteLargestSample(output, i, v);
        }
    });

    LocatePeak(s);
    MainWindow().CurvesPlotted();
}

namespace {

// Far inside the extended range, whose largest value is near 2^16384: a
// value whose bound lies below it, even with the rounding of the bound's own
// few operations, cannot overflow.
constexpr long double SafeBound = 0x1p16000L;
// e^x is finite below this, some way under ln of the largest extended value.
constexpr long double SafeExponent = 11000;

// Whether no output at any time from the sample times' first to their last
// can fault in EvalOutput or in its pixel: bounds of every factor (the
// powers of tau, the exponentials at the ends of the window, with room for
// the search's points between samples) and of every sum, below SafeBound.
bool CurvesCertainlyFinite(const TPlotScales& s)
{
    const long double tau1 = State.SampleTimes[1].v * State.TimeScale.v;
    const long double tau2 = State.SampleTimes[State.Points].v * State.TimeScale.v;
    const long double tauMax = std::fmax(std::fabs(tau1), std::fabs(tau2)) * 1.001L;
    if (!(tauMax < SafeBound))
        return false;
    long double bound[7] = {};
    for (int j = 1; j <= State.DenDegree; ++j) {
        const long double re = State.RootRe[j].v;
        if (!(std::fabs(re) * tauMax < SafeBound))
            return false;
        const long double x = std::fmax(re * tau1, re * tau2) + 1;
        if (!(x < SafeExponent))
            return false;
        const long double e = x > -88 ? expl(x) : 0;
        for (int a = VC1; a <= IL3; ++a) {
            const TOutputRecord& out = State.Outputs[a];
            long double g = 1;
            for (int f = 1; f < out.Mult[j]; ++f)
                g = g * tauMax / f;
            const long double ge = 2 * g * e;
            const long double size = std::fabs(out.ResRe[j].v) + std::fabs(out.ResIm[j].v);
            if (!(ge < SafeBound && size < SafeBound))
                return false;
            bound[a] += ge * size;
        }
    }
    for (int a = VC1; a <= IL3; ++a)
        if (!(bound[a] < SafeBound && std::fabs(s.sy.v) * bound[a] + std::fabs(s.oy.v) < SafeBound))
            return false;
    return true;
}

// |VC3| at the search's points, from its estimate until two of them are
// too close to tell apart, then from EvalOutput.
struct TMeasured {
    Extended T;
    bool Exact = false;
    Extended Magnitude;
    double Low = 0;
    double High = 0;
};

class TEstimatedMagnitude {
public:
    explicit TEstimatedMagnitude(const TOutputEstimator& estimator) : Estimator(estimator) {}

    TMeasured At(Extended t)
    {
        TMeasured m;
        m.T = t;
        TEstimate e[7];
        if (EstimateOutputs(State, Estimator, t, VC3, VC3, e)) {
            m.Low = std::fabs(e[VC3].Value) - e[VC3].Bound;
            m.High = std::fabs(e[VC3].Value) + e[VC3].Bound;
        } else {
            MakeExact(m);
        }
        return m;
    }

    bool Below(TMeasured& f1, TMeasured& f2)
    {
        if (!(f1.Exact && f2.Exact)) {
            if (f1.High < f2.Low)
                return true;
            if (f1.Low > f2.High)
                return false;
            MakeExact(f1);
            MakeExact(f2);
        }
        return f1.Magnitude < f2.Magnitude;
    }

private:
    static void MakeExact(TMeasured& m)
    {
        if (m.Exact)
            return;
        m.Magnitude = Abs(EvalOutput(VC3, m.T));
        m.Exact = true;
        // The double nearest, within a relative 2^-53 of it, widened to hold it.
        const double d = static_cast<double>(m.Magnitude.v);
        m.Low = d - std::fabs(d) * 0x1p-52;
        m.High = d + std::fabs(d) * 0x1p-52;
    }

    const TOutputEstimator& Estimator;
};

thread_local TEstimate SampleEstimates[MaxSamples + 1][7];

// The sampling and search of PlotCurves from the estimates, with the
// largest samples of the outputs first..last (VC3 among them); false when
// they cannot stand in for it.
bool LocatePeakFromEstimates(const TPlotScales& s, int first, int last)
{
    const int points = State.Points;
    ForEachSampleTime(State.TimeStep, [&s](std::int32_t i, Extended t) {
        State.SampleTimes[i] = t;
        // The same for every output; only a fault of it would count.
        RoundEven(s.sx * t + s.ox);
    });
    for (int a = 1; a <= 6; ++a)
        State.Outputs[a].LargestSample = Extended(0);

    TOutputEstimator estimator;
    if (!PrepareEstimates(State, estimator) || !CurvesCertainlyFinite(s))
        return false;
    if (!EstimateSamples(State, estimator, State.SampleTimes, points, first, last, SampleEstimates))
        return false;

    // The largest sample of each output is among those whose estimate comes
    // within the bounds of the largest that an estimate guarantees; of the
    // others, each lies below that one.
    double floor[7] = {};
    double top[7] = {};
    for (int i = 1; i <= points; ++i)
        for (int a = first; a <= last; ++a) {
            const TEstimate& e = SampleEstimates[i][a];
            const double low = std::fabs(e.Value) - e.Bound;
            const double high = std::fabs(e.Value) + e.Bound;
            floor[a] = low > floor[a] ? low : floor[a];
            top[a] = high > top[a] ? high : top[a];
        }
    bool exact[MaxSamples + 2] = {};
    TOutputRecord& vc3 = State.Outputs[VC3];
    for (int i = 1; i <= points; ++i)
        for (int a = first; a <= last; ++a) {
            const TEstimate& e = SampleEstimates[i][a];
            // An output whose every bound is 0 is 0 throughout, as the reset left it.
            if (top[a] == 0 || std::fabs(e.Value) + e.Bound < floor[a])
                continue;
            const Extended v = EvalOutput(a, State.SampleTimes[i]);
            if (a == VC3) {
                vc3.Samples[i] = v;
                exact[i] = true;
            }
            NoteLargestSample(State.Outputs[a], i, v);
        }
    // The bracket compares the largest sample's neighbours.
    const auto leftLarger = [&](int g) {
        const TEstimate& left = SampleEstimates[g - 1][VC3];
        const TEstimate& right = SampleEstimates[g + 1][VC3];
        if (std::fabs(left.Value) - left.Bound > std::fabs(right.Value) + right.Bound)
            return true;
        if (std::fabs(left.Value) + left.Bound < std::fabs(right.Value) - right.Bound)
            return false;
        for (int i : {g - 1, g + 1})
            if (!exact[i])
                vc3.Samples[i] = EvalOutput(VC3, State.SampleTimes[i]);
        return Abs(vc3.Samples[g - 1]) > Abs(vc3.Samples[g + 1]);
    };
    TEstimatedMagnitude magnitude(estimator);
    State.PeakTime = SearchPeakTime(ChoosePeakBracket(leftLarger), magnitude);
    SettlePeak(s);
    return true;
}

}  // namespace

bool LocatePeakWithoutCurves(bool allLargest)
{
    const TPlotScales s = BeginPlot(MainWindow().PlotCanvas());
    std::int32_t indices[7];
    for (int a = 1; a <= 6; ++a)
        indices[a] = State.Outputs[a].LargestIndex;
    bool done = false;
    try {
        done = allLargest ? LocatePeakFromEstimates(s, VC1, IL3) : LocatePeakFromEstimates(s, VC3, VC3);
    } catch (const TArithmeticFault&) {
        done = false;
    }
    if (!done) {
        for (int a = 1; a <= 6; ++a)
            State.Outputs[a].LargestIndex = indices[a];
        return false;
    }
    MainWindow().CurvesPlotted();
    return true;
}
