// The small interface through which the core reaches the windows: edit-box
// texts, list and radio state, the log, the Stop button, the plot area's
// picture and the pending window events. The Qt windows implement it, and so
// does THeadlessWindow for tests and the command-line tool, so every handler
// runs the same code with or without a display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/extended.h"

class TCanvas;

// The main window's controls by name, and what each holds:
//   Ec1, El1, Er1     C1 (farads), L1 (henries) and its series loss R1 (ohms)
//   Ec2, El2, Er2     C2, L2 and the series loss R2 of L2
//   Ec3, El3, Er3     C3, L3 and R3, the branch from C2 into C3
//   Ek12              k12, the coupling coefficient of L1 and L2
//   Evc1              VC1(0), the initial voltage of C1 (volts)
//   Ert               the R factor (ohms), by which the plotted currents are multiplied
//   Etmin, Etmax      the plot's time window (seconds)
//   Eymin, Eymax      the plot's value window (volts)
//   Epts              Points, the samples per output (2 to 600)
//   Etol1, Etol2      the optimizer's initial and final tolerance (relative steps)
//   Etentativas       Attempts, the rejected tries before the optimizer's step shrinks
//   LBelemento        the element list: the elements that Optimize varies
//   RGopt             "Optimize for:", the optimizer's criterion
//   Memo1             the log
//   PaintBox1         the plot area
//   Bplot             Plot: redraws and logs the expansions and the peak report
//   Boptimize, Bstop  Optimize, and Stop, which ends a run
//   Button1           Design: shows the design dialog
//   Button2           Save table: writes kovrin.tab
// The twenty edit boxes, in the order ReadInputs reads them.
// clang-format off
enum class TEditBox {
    Ec1,
    El1,
    Er1,
    Ec2,
    El2,
    Er2,
    Ec3,
    El3,
    Er3,
    Ek12,
    Evc1,
    Ert,
    Etmin,
    Etmax,
    Eymin,
    Eymax,
    Epts,
    Etol1,
    Etol2,
    Etentativas,
};
// clang-format on
inline constexpr int EditBoxCount = 20;

// The design dialog's controls by name, and what each holds:
//   Ek, El, Em        the mode k:l:m (integers)
//   Ec1, El3, Ec3     the given C1, L3 and C3, the dialog's own boxes
//   Bapply            Apply: designs the circuit and logs it
//   CBupdate          Update: whether Apply writes the design into the main
//                     window's boxes, repaints and hides the dialog
// The dialog's six edit boxes.
enum class TDesignBox { Ek, El, Em, Ec1, El3, Ec3 };
inline constexpr int DesignBoxCount = 6;

// Control names and default texts, shared by the windows and the headless port.
extern const std::array<const char*, EditBoxCount> EditBoxNames;
extern const std::array<const char*, EditBoxCount> EditBoxDefaults;
extern const std::array<const char*, DesignBoxCount> DesignBoxNames;
extern const std::array<const char*, DesignBoxCount> DesignBoxDefaults;
// zelvar-cli's option names of the edit boxes, in TEditBox order ("C1", "rfactor" ...),
// which circuit files and studies use too.
extern const std::array<const char*, EditBoxCount> EditBoxOptions;

// Whether two names are the same but for the case of their ASCII letters, as
// options, circuit files and studies read names.
bool SameName(std::string_view a, std::string_view b);

// The ten elements, in the element order C1, L1, R1, C2, L2, R2, C3, L3, R3,
// k12 of the analysis state (Element), of LBelemento's items and of the
// optimizer's walk.
inline constexpr int ElementCount = 10;
// Items of LBelemento, in the element order.
extern const std::array<const char*, ElementCount> ElementNames;
// The edit box of each element, in the element order.
inline constexpr std::array<TEditBox, ElementCount> ElementBoxes = {
    TEditBox::Ec1, TEditBox::El1, TEditBox::Er1, TEditBox::Ec2, TEditBox::El2,
    TEditBox::Er2, TEditBox::Ec3, TEditBox::El3, TEditBox::Er3, TEditBox::Ek12,
};
// Each element has a box of its own: an entry left out (which would be Ec1)
// or named twice fails the build.
static_assert(
    [] {
        for (int i = 0; i < ElementCount; ++i)
            for (int j = i + 1; j < ElementCount; ++j)
                if (ElementBoxes[i] == ElementBoxes[j])
                    return false;
        return true;
    }(),
    "every element needs an edit box of its own");
// An element's name as options and studies write it: its box's option name ("k12").
inline const char* ElementOptionName(int element) { return EditBoxOptions[static_cast<int>(ElementBoxes[element])]; }
// Items of RGopt.
extern const std::array<const char*, 4> CriterionNames;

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
