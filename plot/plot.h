// The waveform plot: samples the six outputs and draws them on the plot area.
#pragma once

#include <cstdint>

#include "analysis/analysis_state.h"
#include "core/extended.h"

// Samples and draws the six outputs on MainWindow().PlotCanvas(), with the
// frame when State.DrawFrame is set, then runs LocatePeak.
void PlotCurves();

// Keeps in `output` the sample of largest magnitude with its sign and its
// sample number i; of equal magnitudes the earlier keeps the place.
void NoteLargestSample(TOutputRecord& output, int i, Extended v);

// The grid step for a range r: the power of ten 10^n with
// n = RoundEven(ln(r)/ln(10) - 0.499999).
Extended GridStep(Extended r);
