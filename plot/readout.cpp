#include "plot/readout.h"

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "plot/scales.h"

std::optional<Extended> TimeAtColumn(const TAnalysisState& model, int width, int x)
{
    // The axis of PlotCurves' x = sx*t + ox.
    if (x < PlotLeftEdge || x > width - PlotRightMargin)
        return std::nullopt;
    try {
        return model.Tmin
               + Extended(x - PlotLeftEdge) * (model.Tmax - model.Tmin)
                     / Extended(width - PlotLeftEdge - PlotRightMargin);
    } catch (const TArithmeticFault&) {
        return std::nullopt;
    }
}

std::string CursorReadout(const TAnalysisState& plotted, Extended t)
{
    // The currents in amperes from their own expansion, whatever the R
    // factor that scales the plotted ones; a fault there takes their lines.
    TAnalysisState model = plotted;
    std::string currentsFault;
    try {
        ExpandCurrentsInAmperes(model);
    } catch (const TFault& fault) {
        currentsFault = fault.what();
    }
    // Microseconds, as the peak report gives the time: FormatCompact's 15
    // decimals hold more of its digits than of seconds.
    std::string text = "t = " + FormatCompact(t / Extended(1e-6L)) + " \xB5s";
    for (int a = 1; a <= 6; ++a) {
        const std::string& name = model.Outputs[a].Name;
        const bool current = IsCurrent(a);
        text += '\n' + name + " = ";
        if (current && !currentsFault.empty()) {
            text += currentsFault;
            continue;
        }
        try {
            const Extended v = EvalOutput(model, a, t);
            text += current ? FormatCompact(v * Extended(1000)) + " mA" : FormatCompact(v) + " V";
        } catch (const TArithmeticFault& fault) {
            text += fault.what();
        }
    }
    return text;
}
