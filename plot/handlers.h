// The main window's analysis handlers that draw and report.
#pragma once

// Paint of the plot area: ReadInputs, BuildModel, PlotCurves, no logging.
void PaintBox1Paint();
// The Plot button: the same with the expansions logged, then ReportPeak.
void BplotClick();
