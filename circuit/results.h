// Machine-readable results of the current edit boxes, for zelvar-cli's csv
// and json actions: the waveforms of Save table as CSV, and what Plot
// reports as one JSON object. Neither writes to the log. Numbers carry 17
// significant digits (FormatSignificant), which a double holds whole.
#pragma once

#include <string>
#include <vector>

#include "core/extended.h"

// A result's text and its warnings, which zelvar-cli prints on standard
// error (the JSON also holds them).
struct TResult {
    std::string Text;
    std::vector<std::string> Warnings;
};

// The sampled waveforms at the rows of kovrin.tab: the header
// "t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A", then one row per sample time,
// the currents in amperes whatever the R factor, LF line ends. Reads the
// edit boxes and builds the model first, as Save table does, with the
// expansions not logged; an arithmetic fault propagates. The warnings are
// those of the samples' peak (AddSamplingWarnings), from the rows.
TResult WaveformsCsv();

// The paint's analysis (ReadInputs, BuildModel, PlotCurves), then the
// circuit at the peak as JSON (plot/peak_figures.h): "inputs" (the twenty
// texts by option name), "roots_rad_s" (the natural frequencies as {"re",
// "im"} in rad/s), "modes" ({"omega_rad_s", "sigma_1_s", "q", "kind"} in
// increasing omega), "peak" (its time and the six outputs in V and A),
// "energy_percent" (where the initial energy is at the peak),
// "resonance_ratio" (the oscillation frequencies over the lowest), with
// `refine` "refined_peak" ({"t_s", "vc3_V", "energy_C3_percent"}, the
// largest |VC3| of the closed form), and "warnings". A figure that is not
// defined is null, and a warning says why. An arithmetic fault of the
// paint's analysis propagates, before any of the text is formed.
TResult PlotReportJson(bool refine);
