// The window that a study's case runs on: the case's texts, a plot area
// that draws nothing and a log that keeps nothing (the root finder's
// warnings included). It is the installed window while the scope lives, and
// the window installed before is put back however the scope ends.
#pragma once

#include <memory>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "study/study.h"

class TCaseWindowScope {
public:
    TCaseWindowScope();
    ~TCaseWindowScope();
    TCaseWindowScope(const TCaseWindowScope&) = delete;
    TCaseWindowScope& operator=(const TCaseWindowScope&) = delete;

    // The edit-box texts that ReadInputs reads.
    TEditTexts& Texts() { return Window.EditTexts; }

private:
    class TCaseWindow : public THeadlessWindow {
    public:
        void AppendLog(std::string_view) override {}
    };

    TCaseWindow Window;
    TWindowPort* Previous;
};

// State as it was before the cases that run on it, put back when the scope ends.
class TStateScope {
public:
    TStateScope() : Saved(std::make_unique<TAnalysisState>(State)) {}
    ~TStateScope() { State = *Saved; }
    TStateScope(const TStateScope&) = delete;
    TStateScope& operator=(const TStateScope&) = delete;

private:
    std::unique_ptr<TAnalysisState> Saved;
};
