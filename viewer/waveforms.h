// The waveform viewer's arithmetic, without Qt: the six outputs of a copy of
// the plotted model in real units, sampled over a time range or read at one
// time, the comparison of two cursors, and the texts of its readouts and of
// its CSV file.
//
// A value whose evaluation raised an arithmetic fault is kept as a NaN: a gap
// in the curve, "—" in a readout, an empty field in the CSV file. The viewer
// only looks at a model; a fault there is shown beside the curves and never
// ends anything.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/extended.h"

struct TAnalysisState;

// Every view is sampled at this many times at least, and at one time per
// horizontal pixel on a plot wider than that.
inline constexpr int MinimumViewSamples = 2000;

// The value that stands for a failed evaluation, and the test for it.
Extended UnknownValue();
bool Known(Extended x);

// Output a (1..6, VC1..IL3) of the model at time t in real units: volts for
// the voltages, amperes for the currents, which the model holds multiplied by
// its R factor. UnknownValue() when the evaluation faults.
Extended RealOutput(const TAnalysisState& model, int a, Extended t);

// The six outputs at one time, in the order VC1, VC2, VC3, IL1, IL2, IL3.
struct TReadout {
    Extended Time;
    std::array<Extended, 6> Values;
};
TReadout ReadOutputs(const TAnalysisState& model, Extended t);

// Two cursors: the readouts at each, Δt = t2 − t1, 1/Δt in hertz (unknown for
// Δt = 0) and the six differences, second minus first (unknown where either
// value is).
struct TCursorComparison {
    TReadout First;
    TReadout Second;
    Extended DeltaT;
    Extended InverseDeltaT;
    std::array<Extended, 6> Differences;
};
TCursorComparison CompareCursors(const TAnalysisState& model, Extended t1, Extended t2);

// The six outputs at n evenly spaced times from t0 to t1, both included
// exactly, in real units. Fault holds the first failed evaluation's reason,
// empty when there was none.
struct TWaveformSamples {
    std::vector<Extended> Times;
    std::array<std::vector<Extended>, 6> Values;
    std::string Fault;
};
// n >= 2. Reuses the vectors' storage, so a view of the same size allocates
// nothing.
void SampleWaveforms(const TAnalysisState& model, Extended t0, Extended t1, int n, TWaveformSamples& samples);

// The power of a thousand (..., -6, -3, 0, 3, ...) that writes x with a
// mantissa from 1 to below 1000, between -24 and 24; 0 for 0.
int EngineeringExponent(Extended x);
// The SI prefix of such an exponent, "µ" for -6 (UTF-8), "" for 0.
std::string_view SiPrefix(int exponent);

// A readout in UTF-8: ten significant digits with the SI prefix of the unit,
// "12.50000000 µs", "-3.141592654 mA", "0 V"; "—" for an unknown value.
std::string FormatReadout(Extended x, std::string_view unit);
// The same with `digits` significant digits (1 to 21), trailing zeros kept:
// FormatQuantity(0.0125, "A", 3) is "12.5 mA", (1e-11, "F", 2) "10 pF". A
// number without a unit or in percent takes no prefix: (99.96, "%", 3) is
// "100 %", (0.4981, "", 4) "0.4981"; in scientific notation below 1e-4 or
// from 1e15 ("1.2e-7").
std::string FormatQuantity(Extended x, std::string_view unit, int digits);

// The CSV file of the visible samples: the header WaveformsCsvHeader
// (app/shell/formats.h), then one line per sample time, every number with 17
// significant digits, an unknown value as an empty field; lines end in a
// line feed.
std::string CsvNumber(Extended x);
std::string CsvText(const TWaveformSamples& samples);

// The zoom limits of the viewer's time axis. Zooming or panning from the
// range [oldLower, oldUpper] to [lower, upper], on a model whose time window
// spans fullSpan seconds, keeps the new range unless its span lies past a
// limit: narrower than a billionth of the window (or than 1e-12 of its
// largest time, far from zero), or wider than a thousand windows. Past a
// limit the view is the limit's span about the old centre; the range is kept
// within a thousandth of a limit, so that a range at the limit, shifted by a
// pan, does not snap back. The plot's coordinates are doubles.
struct TTimeRange {
    double Lower;
    double Upper;
};
std::optional<TTimeRange> ClampTimeRange(TTimeRange range, TTimeRange old, double fullSpan);
