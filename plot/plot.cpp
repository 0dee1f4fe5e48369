#include "plot/plot.h"

#include <string>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "core/canvas.h"
#include "plot/peak.h"
#include "plot/scales.h"

namespace {

constexpr TColour Grey{128, 128, 128};

// The frame's fixed edges: the vertical axis at x = 80, the top at y = 10.
constexpr int LeftEdge = 80;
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
            canvas.LineTo(w - 10, y);
        }
    }

    canvas.SetPenStyle(TPenStyle::Solid);
    canvas.SetPenColour(Yellow);
    canvas.SetFontColour(White);
    canvas.MoveTo(LeftEdge, TopEdge);
    canvas.LineTo(LeftEdge, h - 20);
    canvas.LineTo(w - 10, h - 20);

    // Measured one by one: the order of a call's arguments is not fixed.
    std::string label = FormatFixed(5, -1, State.Vmax);
    canvas.TextOut(LeftEdge - canvas.TextWidth(label), TopEdge, label);
    label = FormatFixed(5, -1, State.Vmin);
    const int vminX = LeftEdge - canvas.TextWidth(label);
    const int vminY = (h - 20) - canvas.TextHeight(label);
    canvas.TextOut(vminX, vminY, label);
    label = FormatFixed(12, -1, State.Tmax);
    canvas.TextOut((w - 10) - canvas.TextWidth(label), h - 16, label);
    label = FormatFixed(12, -1, State.Tmin);
    canvas.TextOut(LeftEdge, h - 16, label);

    // The currents are plotted multiplied by the R factor, hence "*R".
    for (int i = 1; i <= 6; ++i) {
        const TOutputRecord& output = State.Outputs[i];
        canvas.SetFontColour(output.Colour);
        std::string text = output.Name;
        if (!text.empty() && text[0] == 'I')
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

void PlotCurves()
{
    TCanvas& canvas = MainWindow().PlotCanvas();
    const int w = canvas.Width();
    const int h = canvas.Height();
    TPlotScales s;
    s.sx = Extended(w - 90) / (State.Tmax - State.Tmin);
    s.ox = Extended(w - 10) - s.sx * State.Tmax;
    s.sy = Extended(h - 30) / (State.Vmin - State.Vmax);
    s.oy = Extended(h - 20) - s.sy * State.Vmin;

    if (State.DrawFrame)
        DrawFrame(canvas, s, w, h);

    State.TimeStep = (State.Tmax - State.Tmin) / Extended(State.Points - 1);
    for (int a = 1; a <= 6; ++a)
        State.Outputs[a].LargestSample = Extended(0);
    Extended t = State.Tmin;
    for (int i = 1; i <= State.Points; ++i) {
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
        t = t + State.TimeStep;
    }

    LocatePeak(s);
    MainWindow().CurvesPlotted();
}
