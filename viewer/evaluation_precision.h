// How many digits a value of the viewer carries: a bound of the distance
// between EvalOutput's value and the response of the circuit that the model
// describes.
//
// EvalOutput adds a few terms c·τ^(m−1)/(m−1)!·e^(pτ), in normalized time τ.
// Where they cancel (a zero crossing, a transfer that leaves C1 empty) the
// sum keeps only the digits that the terms' own errors leave, which can be
// far fewer than the type's nineteen. Three errors count:
//  - the coefficients': the collocation finds them to some share ρ of their
//    size. Both the expansion and the transfer function G·N(s)/D(s) give the
//    derivatives f^(k)(0+) (the moments Σ c·p^k and the coefficients of the
//    transfer function's series in 1/s); ρ is the largest miss of the k = 0
//    to n − 1 moments of the six outputs, as a share of the terms' size. The
//    error of one coefficient is a share of all of them, and so outlives the
//    term of a fast-decaying pole;
//  - the roots': a root off by δp turns its term's phase and decay by τ·δp;
//    δp is a Newton step on the characteristic polynomial plus the rounding
//    of its coefficients, divided by its slope there;
//  - the evaluation's rounding: an exponential or cosine of an argument x
//    carries ε·|x|, and a sum ε of its terms.
// The bound is four times their sum, a margin that an independent 40-digit
// model of random circuits checks (tests/viewer).
#pragma once

#include <array>
#include <string>

#include "core/extended.h"

struct TAnalysisState;

// What a model's expansion is measured to hold, once per model.
struct TEvaluationPrecision {
    // ρ: the largest share of the terms' size by which a moment misses.
    Extended Coefficients;
    // δp per root slot (1..n), in normalized units.
    std::array<Extended, 9> RootShift{};
    // Empty, or why the currents could not be expanded in amperes: then
    // they are unknown.
    std::string CurrentsFault;
};

// Measures the model's expansion. Needs the roots and the expansion of every
// output (BuildModel's results); an arithmetic fault ends it as a TFault.
TEvaluationPrecision MeasurePrecision(const TAnalysisState& model);

// The bound for output a (1..6) at time t in seconds, in the units of the
// model's value: volts, or amperes for a current of the viewer's model
// (TakeViewerModel in viewer/waveforms.h). An arithmetic fault ends it as a
// TFault.
Extended OutputUncertainty(const TAnalysisState& model, const TEvaluationPrecision& precision, int a, Extended t);
