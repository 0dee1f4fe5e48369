// Estimates of the outputs in double precision, each with a bound of its
// distance from the value that EvalOutput gives at the same time. They cost
// a fraction of the 80-bit evaluation (the double functions in place of
// expl, sinl and cosl), for the searches that only need to know which of
// two values is the larger: where the estimates and their bounds decide it,
// the 80-bit values would decide it the same way; where they do not, the
// caller evaluates.
#pragma once

#include "analysis/analysis_state.h"
#include "core/extended.h"

// The terms of a model that add to the outputs (real poles and the heads
// of pairs), with their coefficients in double precision.
struct TOutputEstimator {
    int Terms = 0;
    int Slot[8] = {};  // the root slot of each term
    bool Pair[8] = {};
    int Mult[8] = {};
    // Each output's coefficients, twice the residue's for a pair as
    // EvalOutput adds them, and |Re| + |Im| of them.
    double Re[7][8] = {};
    double Im[7][8] = {};
    double Size[7][8] = {};
};

// Prepares the estimates of state's model; false when a coefficient lies
// beyond what double precision holds with its relative rounding (the bounds
// would not hold), or the model has terms that the estimates do not cover.
bool PrepareEstimates(const TAnalysisState& state, TOutputEstimator& estimator);

struct TEstimate {
    double Value = 0;
    double Bound = 0;  // |Value - EvalOutput(a, t)| <= Bound
};

// The estimates of the outputs a = first..last at time t (seconds), into
// estimates[a]; false when a value at t lies beyond the range where the
// bounds hold (an exponential near the top of double's range).
bool EstimateOutputs(const TAnalysisState& state, const TOutputEstimator& estimator, Extended t, int first, int last,
                     TEstimate* estimates);

// The estimates of the outputs a = first..last at the sample times
// times[1..count], into estimates[i][a]: from one exponential, cosine and
// sine of each term every few samples, turned on by a complex product per
// sample between them, with bounds that grow with the products. False as
// EstimateOutputs.
bool EstimateSamples(const TAnalysisState& state, const TOutputEstimator& estimator, const Extended* times, int count,
                     int first, int last, TEstimate (*estimates)[7]);
