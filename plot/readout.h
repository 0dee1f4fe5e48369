// The cursor readout of the plot area: the time under a pixel column and the
// six outputs at that time, evaluated from a copy of the model that the area
// shows, in real units.
#pragma once

#include <optional>
#include <string>

#include "core/extended.h"

struct TAnalysisState;

// The time of pixel column x on a plot area `width` pixels wide, by the time
// scale of the plot of `model`: Tmin on the vertical axis (x = PlotLeftEdge),
// Tmax at width - PlotRightMargin. Nothing beside the time axis or when the time is not a number.
std::optional<Extended> TimeAtColumn(const TAnalysisState& model, int width, int x);

// The readout's seven lines at time t: "t = <t> µs" (Latin-1), then one line per output,
// "VC1 = <v> V" for the voltages and "IL1 = <i> mA" for the currents (from
// their own expansion in amperes, whatever the R factor that scales the
// plotted ones, 0 included). Values are FormatCompact's; a value that cannot
// be formed gives its fault's message in its place, a fault of the currents'
// expansion in each current's.
std::string CursorReadout(const TAnalysisState& plotted, Extended t);
