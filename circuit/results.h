// Machine-readable results of the current edit boxes, for zelvar-cli's csv
// and json actions: the waveforms of Save table as CSV, and what Plot
// reports as one JSON object. Neither writes to the log. Numbers carry 17
// significant digits (FormatSignificant), which a double holds whole.
#pragma once

#include <string>

#include "core/extended.h"

// The sampled waveforms at the rows of kovrin.tab: the header
// "t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A", then one row per sample time,
// the currents in amperes (divided back by the R factor), LF line ends.
// Reads the edit boxes and builds the model first, as Save table does, with
// the expansions not logged; an arithmetic fault propagates.
std::string WaveformsCsv();

// The paint's analysis (ReadInputs, BuildModel, PlotCurves), then the
// figures of Plot's report as JSON: "inputs" (the twenty texts by option
// name), "roots_rad_s" (the natural frequencies as {"re", "im"} in rad/s),
// "peak" (its time and the six outputs in V and A), "energy_percent" (where
// the initial energy is at the peak) and "resonance_ratio" [1, r2, r3]. An
// arithmetic fault propagates, before any of the text is formed.
std::string PlotReportJson();
