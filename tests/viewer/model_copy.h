// The viewer suite's models: the edit boxes' texts (the defaults unless
// changed) built as the paint handler builds them, and copied as the main
// window copies the model that its plot shows, or as the viewer takes it.
#pragma once

#include <utility>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "viewer/waveforms.h"

// Edit boxes and their texts, the later of two for a box winning.
using TCircuitTexts = std::vector<std::pair<TEditBox, const char*>>;

inline TAnalysisState BuildCopy(const TCircuitTexts& texts = {})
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

// The copy as the viewer takes it (TakeViewerModel): its currents in amperes.
inline TAnalysisState ViewerCopy(const TCircuitTexts& texts = {})
{
    TAnalysisState copy = BuildCopy(texts);
    TakeViewerModel(copy);
    return copy;
}
