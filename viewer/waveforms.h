// The waveform viewer's arithmetic, without Qt: the six outputs of its copy
// of the plotted model in real units, sampled over a time range or read at one
// time with the uncertainty of each value, the comparison of two cursors,
// and its CSV file. The readouts' texts are in viewer/readouts.h.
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
#include "viewer/evaluation_precision.h"

struct TAnalysisState;

// Every view is sampled at this many times at least, and at one time per
// horizontal pixel on a plot wider than that.
inline constexpr int MinimumViewSamples = 2000;

// The value that stands for a failed evaluation, and the test for it.
Extended UnknownValue();
bool Known(Extended x);

// Makes `copy`, a copy of a plotted model, the viewer's: its currents
// expanded again in amperes (ExpandCurrentsInAmperes), so that they do not
// depend on the R factor by which the plot scales them, 0 included, and the
// precision of its expansion measured. A fault of the currents' expansion
// leaves them as the plot scales them and unknown to the viewer, its reason
// in CurrentsFault; one of the measurement leaves every value without
// digits that could be trusted (an unknown Coefficients).
TEvaluationPrecision TakeViewerModel(TAnalysisState& copy);

// Output a (1..6, VC1..IL3) of the viewer's model at time t in real units:
// volts for the voltages, amperes for the currents. UnknownValue() when the
// evaluation faults.
Extended RealOutput(const TAnalysisState& model, int a, Extended t);

// The six outputs at one time, in the order VC1, VC2, VC3, IL1, IL2, IL3,
// each with how far it may lie from the circuit's value there (the currents
// unknown when precision has a CurrentsFault). A readout is
// taken at the resolution of a view, one step between its samples: its time
// is known to half a step, and each value to its evaluation's bound
// (viewer/evaluation_precision.h) plus what it changes within half a step
// either side, the most that a cursor placed at that zoom can tell. An
// uncertainty is unknown where a value or its bound cannot be formed.
struct TReadout {
    Extended Time;
    Extended TimeUncertainty;
    std::array<Extended, 6> Values;
    std::array<Extended, 6> Uncertainties;
};
TReadout ReadOutputs(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t,
                     Extended resolution);

// Two cursors: the readouts at each, Δt = t2 − t1, 1/Δt in hertz (unknown for
// Δt = 0) and the six differences, second minus first (unknown where either
// value is), with their uncertainties: the sum of the two readouts'.
struct TCursorComparison {
    TReadout First;
    TReadout Second;
    Extended DeltaT;
    Extended DeltaTUncertainty;
    Extended InverseDeltaT;
    Extended InverseDeltaTUncertainty;
    std::array<Extended, 6> Differences;
    std::array<Extended, 6> DifferenceUncertainties;
};
TCursorComparison CompareCursors(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t1,
                                 Extended t2, Extended resolution);

// The six outputs at n evenly spaced times from t0 to t1, both included
// exactly, in real units. Fault holds precision's CurrentsFault, which
// leaves every current unknown, or else the first failed evaluation's
// reason, empty when there was none.
struct TWaveformSamples {
    std::vector<Extended> Times;
    std::array<std::vector<Extended>, 6> Values;
    std::string Fault;
};
// n >= 2. Reuses the vectors' storage, so a view of the same size allocates
// nothing.
void SampleWaveforms(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t0, Extended t1,
                     int n, TWaveformSamples& samples);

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
