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
