// How the plot maps a time and a value to a pixel of the plot area; shared by
// the curves and the peak marker.
#pragma once

#include <cstdint>

#include "core/extended.h"

// The time axis on a plot area w pixels wide runs from the vertical axis at
// x = PlotLeftEdge (Tmin) to x = w - PlotRightMargin (Tmax).
inline constexpr int PlotLeftEdge = 80;
inline constexpr int PlotRightMargin = 10;

// Scales of one PlotCurves call: x = sx*t + ox, y = sy*v + oy.
struct TPlotScales {
    Extended sx, ox, sy, oy;
};

// 5000 above 5000, -5000 below -5000, else RoundEven(v).
std::int32_t ClampPixel(Extended v);
