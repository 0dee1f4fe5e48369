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
// The same in another state, such as a copy of the model that the plot
// area shows.
void ExpandOutput(TAnalysisState& state, int a);
// Expands the outputs of the set in increasing order, as ExpandOutput of each
// in turn would, comparing State's roots with those of the latest
// collocation system once for them all.
void ExpandOutputs(TOutputSet outputs);

// Output a at time t (seconds) from its expansion in State.
Extended EvalOutput(int a, Extended t);

// The same from the expansion in another state, such as a copy of the model
// that the plot area shows.
Extended EvalOutput(const TAnalysisState& state, int a, Extended t);
