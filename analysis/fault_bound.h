// The fault bound of speculative optimizer tries: whether the outputs that a
// try has not expanded could fault.
#pragma once

#include "analysis/analysis_state.h"
#include "core/extended.h"

// Whether each output outside `expanded` certainly expands and evaluates at
// time t without an arithmetic fault, on State's model whose outputs of
// `expanded` have been expanded (BuildModel(expanded)) and evaluated at t.
// Those outputs would reuse the collocation system that the expanded ones
// solved: a bound of every value that their right-hand sides, the recorded
// elimination and the evaluation form is compared with a limit far inside
// the extended range. True is certain; false only says that the outputs must
// be computed to know.
bool OthersCertainlyFinite(TOutputSet expanded, Extended t);
