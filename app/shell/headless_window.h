// A window port without a display: the texts, selections and log live in
// plain members. Tests and the command-line tool drive the handlers through it.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/window_port.h"

class THeadlessWindow : public TWindowPort {
public:
    THeadlessWindow();

    std::array<std::string, EditBoxCount> EditTexts;
    std::array<std::string, DesignBoxCount> DesignTexts;
    std::array<bool, ElementCount> Selected{};
    int Criterion = 0;
    bool Update = true;
    bool StopEnabled = false;
    bool DesignVisible = false;
    std::vector<std::string> Log;         // one element per AddLine
    std::vector<std::string> ErrorBoxes;  // the text of every error box shown
    TCanvas* Canvas = nullptr;            // where PlotCurves draws; a blank plot area when null
    int InvalidateCount = 0;
    // Events that the next ProcessPendingEvents runs, in order (a click on
    // Stop, a nested Optimize...). Events that they queue run in the same call.
    std::deque<std::function<void()>> PendingEvents;
    // Queued on every InvalidatePlot, when set (the paint that follows).
    std::function<void()> PaintEvent;
    // Events that the next ProcessPendingInput runs, in order (a click on
    // Stop while a run accepts nothing...), and the count of those calls.
    std::deque<std::function<void()>> PendingInput;
    int InputMoments = 0;

    std::string EditText(TEditBox box) const override;
    void SetEditText(TEditBox box, const std::string& text) override;
    bool ElementSelected(int item) const override;
    int CriterionIndex() const override;
    void SetStopEnabled(bool enabled) override;
    void AppendLog(std::string_view text) override;
    TCanvas& PlotCanvas() override;
    void InvalidatePlot() override;
    void ProcessPendingEvents() override;
    void ProcessPendingInput() override;
    std::string DesignText(TDesignBox box) const override;
    bool UpdateTicked() const override;
    void HideDesign() override;
    void ShowErrorBox(const std::string& message) override;

    std::string& Text(TEditBox box) { return EditTexts[static_cast<int>(box)]; }
};
