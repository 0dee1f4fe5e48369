// The small interface through which the core reaches the windows: edit-box
// texts, list and radio state, the log, the Stop button, the plot area's
// picture and the pending window events (the controls' names are in
// app/shell/control_names.h). The Qt windows implement it, and so
// does THeadlessWindow for tests and the command-line tool, so every handler
// runs the same code with or without a display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/control_names.h"
#include "core/extended.h"

class TCanvas;

// An optimizer run so far: its tries, the accepted ones and the tolerance
// of the next try.
struct TRunProgress {
    std::int32_t Tries = 0;
    std::int32_t Accepted = 0;
    Extended Tolerance;
};

class TWindowPort {
public:
    virtual ~TWindowPort() = default;

    virtual std::string EditText(TEditBox box) const = 0;
    virtual void SetEditText(TEditBox box, const std::string& text) = 0;
    virtual bool ElementSelected(int item) const = 0;  // item of LBelemento, in the element order
    virtual int CriterionIndex() const = 0;            // selected item of RGopt
    virtual void SetStopEnabled(bool enabled) = 0;

    // Appends one entry at the end of the log (Latin-1 text); an entry holding
    // a carriage return and line feed shows as two lines.
    virtual void AppendLog(std::string_view text) = 0;

    // The picture of the plot area, which PlotCurves draws on.
    virtual TCanvas& PlotCanvas() = 0;
    // PlotCurves has drawn the curves and located the peak: State now holds
    // the model that the plot area shows (after a paint, Plot or accepted
    // optimizer try), which readouts of the window may copy.
    virtual void CurvesPlotted() {}
    // Asks for the plot area to be painted again (the paint handler runs later).
    virtual void InvalidatePlot() = 0;
    // Processes every window event pending at this moment (the optimizer's
    // yield after an accepted try).
    virtual void ProcessPendingEvents() = 0;
    // The optimizer's yield between two tries, so that Stop, a close of the
    // window and typing are heard while a run accepts nothing: processes the
    // events pending at this moment as ProcessPendingEvents does, except that
    // a paint of the plot area (which would read the edit boxes and rebuild
    // the model) is held until the next ProcessPendingEvents or the end of the
    // handler. A run in which the user does nothing is the same with or
    // without these moments.
    virtual void ProcessPendingInput() = 0;

    // How far an optimizer run is, given just before each of its event
    // processings (none of it goes to the log); cleared when the run ends.
    virtual void ShowProgress(const TRunProgress&) {}
    virtual void ClearProgress() {}

    virtual std::string DesignText(TDesignBox box) const = 0;
    virtual bool UpdateTicked() const = 0;
    virtual void HideDesign() = 0;

    // The error box: stop icon, titled "Zelvar coil optimizer".
    virtual void ShowErrorBox(const std::string& message) = 0;
};

inline constexpr const char* ApplicationTitle = "Zelvar coil optimizer";

// The program's main window, through which every handler works. Returns the
// window installed before, so that a caller can put it back.
TWindowPort* InstallWindow(TWindowPort* window);
TWindowPort& MainWindow();

// Appends one line to the log of the main window, or to this thread's
// captured lines while CaptureLog has set them.
void AddLine(std::string_view text);

// From now on AddLine on this thread appends to `lines` instead of the log;
// null gives the log back. The optimizer computes tries ahead of their turn,
// on several threads, and writes their lines when each try's turn comes.
void CaptureLog(std::vector<std::string>* lines);

// Runs an event handler: a failure that ends it (an arithmetic fault, a
// failed expansion, a failed file write) is shown in the error box and the
// event loop goes on. The handler may carry state of its own (a result it
// forms).
void RunHandler(const std::function<void()>& handler);
