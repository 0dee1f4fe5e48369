// The normalized model of the network: time scale, characteristic polynomial
// and the six outputs' numerators and gains, then their roots and expansions.
#pragma once

#include "analysis/analysis_state.h"

// Builds the model of State's element values, finds the roots of Den and
// expands the outputs 1 to 6.
void BuildModel();
// The same with only the outputs of `expanded` expanded, in increasing order;
// the others keep the expansion they had. Everything before the expansions
// (time scale, polynomial, every output's numerator and gain, the roots) is
// built as by BuildModel, so ExpandOutput of the others later completes the
// model that BuildModel builds.
void BuildModel(TOutputSet expanded);

// Expands the coil currents IL1 to IL3 of `model`, which BuildModel built,
// again as for an R factor of 1, so that they give amperes: the same terms
// whatever the factor by which the plot scales them, 0 included. The poles
// and the voltages stay as they are; Verbose is cleared, so nothing is
// logged. A fault of the expansion propagates.
void ExpandCurrentsInAmperes(TAnalysisState& model);
