// The circuit at the VC3 peak as the machine-readable outputs give it
// (zelvar-cli's json, the studies' rows), beside Plot's report, whose lines
// stay as they are: every figure that is defined, the currents in amperes
// whatever the R factor, the natural modes with their damping, the
// oscillation frequencies over the lowest, and warnings where the sampled
// peak may not be the waveform's. A figure that is not defined is absent,
// and a warning says why.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "core/extended.h"

// A natural mode: a pair of complex roots -sigma +- i*omega, or a real root
// (as the expansion classes the roots) with omega 0.
enum class TModeKind {
    Damped,    // sigma > 0: decays
    Undamped,  // sigma is below what the 64-bit roots resolve: no damping
    Growing,   // sigma < 0: grows
    Real       // a real root: no oscillation
};
struct TMode {
    Extended Omega;  // rad/s
    Extended Sigma;  // 1/s
    TModeKind Kind = TModeKind::Real;
    // The quality factor |p|/(2*sigma), negative for a growing mode; none
    // for an undamped mode (infinite) and a real root.
    std::optional<Extended> Q;
};
struct TModes {
    int Count = 0;
    std::array<TMode, 6> Mode;
};

// The natural modes of a model that BuildModel built, in increasing omega
// (real roots first, in increasing sigma).
TModes NaturalModes(const TAnalysisState& model);

// The resonance ratios of a model that BuildModel built: the oscillation
// frequencies (a pair of roots each) in increasing order over the lowest, so
// [0] is 1; a ratio is absent where fewer modes oscillate. They divide the
// normalized roots, as the report's ratio line does.
std::array<std::optional<Extended>, 3> ResonanceRatios(const TAnalysisState& model);

// Where the largest |VC3| sample lay: sample 1 to Points of the window from
// Tmin to Tmax, or 0 when every sample was 0.
struct TSampledPeak {
    Extended Tmin, Tmax;
    std::int32_t Points = 0;
    std::int32_t LargestIndex = 0;
};

// The warnings that the largest sample may miss the peak, appended in this
// order: Tmax below Tmin; a sample step above 1/20 of the fastest
// oscillation period; the largest sample the window's first or last; VC3 0
// at every sample.
void AddSamplingWarnings(const TSampledPeak& sampled, const TModes& modes, std::vector<std::string>& warnings);

// The energy initially in C1, of which the shares are percentages, and the
// share of energy e; none when there is none initially.
std::optional<Extended> EnergyShare(const TAnalysisState& model, Extended e);

struct TPeakFigures {
    Extended PeakTime, VC1, VC2, VC3;
    std::array<std::optional<Extended>, 3> Currents;  // IL1, IL2, IL3 in amperes
    // In percent of the initial energy: L1, L2, L3, M12, C1, C2, C3, and
    // their sum, "remaining".
    std::array<std::optional<Extended>, 8> Energies;
    TModes Modes;
    std::array<std::optional<Extended>, 3> Ratios;
    std::vector<std::string> Warnings;
};

// The figures of State after its peak search (PlotCurves or
// LocatePeakWithoutCurves). The currents come from State's model expanded
// again in amperes (ExpandCurrentsInAmperes), which it keeps: the next
// handler builds its own model.
TPeakFigures FormPeakFigures();

// The largest |VC3| of State's model over the window, found by a dense
// search of its closed form: at least 2,048 times and 40 per fastest
// oscillation period (at most 2^20), then a golden-section search about
// every local largest sample. The energy in C3 there is absent without an
// initial energy. A fault of the search leaves none, with a warning.
struct TRefinedPeak {
    Extended Time, VC3;
    std::optional<Extended> EnergyC3;
};
std::optional<TRefinedPeak> RefinePeak(const TModes& modes, std::vector<std::string>& warnings);
