// Partial-fraction expansion of the outputs and their time response.
#pragma once

#include "analysis/analysis_state.h"
#include "core/extended.h"

// The expansion gave up: no interpolation radius fits, or its system is
// singular. Ends the handler like an arithmetic fault, with its own message.
class TExpansionFailure : public TFault {
public:
    using TFault::TFault;
};

// Expands output a (1..6) of State into time-domain terms.
void ExpandOutput(int a);

// Output a at time t (seconds) from its expansion in State.
Extended EvalOutput(int a, Extended t);

// The same from the expansion in another state, such as a copy of the model
// that the plot area shows.
Extended EvalOutput(const TAnalysisState& state, int a, Extended t);

// Whether each output outside `expanded` certainly expands and evaluates at
// time t without an arithmetic fault, on State's model whose outputs of
// `expanded` have been expanded (BuildModel(expanded)) and evaluated at t.
// Those outputs would reuse the collocation system that the expanded ones
// solved: a bound of every value that their right-hand sides, the recorded
// elimination and the evaluation form is compared with a limit far inside
// the extended range. True is certain; false only says that the outputs must
// be computed to know.
bool OthersCertainlyFinite(TOutputSet expanded, Extended t);
