// The waveform plot: samples the six outputs and draws them on the plot area.
#pragma once

#include <cstdint>

#include "analysis/analysis_state.h"
#include "core/extended.h"

// Samples and draws the six outputs on MainWindow().PlotCanvas(), with the
// frame when State.DrawFrame is set, then runs LocatePeak.
void PlotCurves();

// What PlotCurves leaves for the peak report, without drawing or forming
// the curves: the sample times, TimeStep, VC3's LargestSample and
// LargestIndex and, with allLargest, every other output's (else their
// LargestSample is 0 and LargestIndex as it was), VC3's samples where the
// search reads them, PeakTime and every PeakValue, bit for bit as
// PlotCurves gives them, and the same fault before the sampling (the
// scales, the frame). Estimates of the outputs with their bounds
// (analysis/output_estimate.h) pick the few samples and search steps that
// need the 80-bit values, and bounds show that no output's curve can fault.
// False, with the largest samples' indices as they were, when they cannot
// show it or a value faults: PlotCurves then gives the result. A study's
// row and the sensitivities read VC3's largest sample alone; the peak
// report reads every output's.
bool LocatePeakWithoutCurves(bool allLargest);

// Keeps in `output` the sample of largest magnitude with its sign and its
// sample number i; of equal magnitudes the earlier keeps the place.
void NoteLargestSample(TOutputRecord& output, int i, Extended v);

// The grid step for a range r: the power of ten 10^n with
// n = RoundEven(ln(r)/ln(10) - 0.499999).
Extended GridStep(Extended r);
