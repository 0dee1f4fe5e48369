// The viewer suite's models: the edit boxes' texts (the defaults unless
// changed) built as the paint handler builds them, and copied as the main
// window copies the model that its plot shows.
#pragma once

#include <initializer_list>
#include <utility>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"

inline TAnalysisState BuildCopy(std::initializer_list<std::pair<TEditBox, const char*>> texts = {})
{
    THeadlessWindow window;
    for (const auto& [box, text] : texts)
        window.Text(box) = text;
    InstallWindow(&window);
    State = TAnalysisState{};
    ReadInputs();
    BuildModel();
    InstallWindow(nullptr);
    TAnalysisState copy = State;
    State = TAnalysisState{};
    return copy;
}
