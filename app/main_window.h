// The main window, Form1: the twenty edit boxes, the plot area, the log, the
// optimizer's element list and criterion group, and the five buttons, each
// at its fixed place. It is the program's TWindowPort: the handlers read and
// write its controls through that interface and draw onto the plot area's
// picture. Pieces of its own do the rest: the plot area (app/plot_area.h),
// the log (app/log_pane.h), the event processing inside a handler
// (app/event_pump.h), and the files and the viewer (app/file_actions.h).
#pragma once

#include <array>
#include <memory>

#include <QString>
#include <QWidget>

#include "analysis/analysis_state.h"
#include "app/error_box.h"
#include "app/event_pump.h"
#include "app/file_actions.h"
#include "app/shell/window_port.h"
#include "qt/qt_canvas.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TForm2;
class TLogPane;
class TPaintBox;
class TViewerWindow;

class TForm1 : public QWidget, public TWindowPort {
    Q_OBJECT

public:
    TForm1();

    // The design dialog, created after this window.
    void SetDesignWindow(TForm2* form2);

    // Writes the lines added since the event loop last ran into the log. The
    // event loop does it before anything is shown; tests call it to read the
    // log at once.
    void FlushLog();

    std::string EditText(TEditBox box) const override;
    void SetEditText(TEditBox box, const std::string& text) override;
    bool ElementSelected(int item) const override;
    int CriterionIndex() const override;
    void SetStopEnabled(bool enabled) override;
    void AppendLog(std::string_view text) override;
    TCanvas& PlotCanvas() override;
    void CurvesPlotted() override;
    void InvalidatePlot() override;
    void ProcessPendingEvents() override;
    void ProcessPendingInput() override;
    // On the Stop button's tooltip, so that no control moves.
    void ShowProgress(const TRunProgress& progress) override;
    void ClearProgress() override;
    std::string DesignText(TDesignBox box) const override;
    bool UpdateTicked() const override;
    void HideDesign() override;
    void ShowErrorBox(const std::string& message) override;

    // A copy of the model that the plot area shows, taken at the end of the
    // last PlotCurves; null before the first. Readouts evaluate it with
    // EvalOutput(state, ...) and so never touch State.
    const TAnalysisState* PlottedModel() const { return HasPlottedModel ? Plotted.get() : nullptr; }

    // The waveform viewer (F6, or the plot area's menu), Save picture as…
    // (Ctrl+Shift+S), Open circuit… (Ctrl+O) and Save circuit… (Ctrl+S), as
    // TFileActions does them.
    TViewerWindow* ShowViewer() { return Files->ShowViewer(); }
    // The study window (F7, or the plot area's menu).
    TStudyWindow* ShowStudy() { return Files->ShowStudy(); }
    void SavePicture() { Files->SavePicture(); }
    bool OpenCircuit(const QString& path) { return Files->OpenCircuit(path); }
    bool SaveCircuit(const QString& path) { return Files->SaveCircuit(path); }

protected:
    // Closing the main window ends the program, also during a run.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void CreateKeys();
    void CreatePlotAreaMenu();
    // Runs a button's handler and shows what it drew, then a paint of the
    // plot area that it held.
    void RunClick(void (*handler)());
    void Button1Click();
    // The controls that circuit files fill.
    TCircuitControls CircuitControls() const;

    TPlotPicture Picture;
    std::unique_ptr<TAnalysisState> Plotted = std::make_unique<TAnalysisState>();
    bool HasPlottedModel = false;
    // The scheduled paint runs the paint handler and shows its picture.
    TEventPump Pump;
    std::unique_ptr<TFileActions> Files;
    // The list's selection and the checked criterion, kept as they change:
    // the optimizer asks for them at every try, which Qt answers slowly
    // next to a try computed on several threads.
    std::array<bool, ElementCount> Selection{};
    int Criterion = 0;
    // Optimize runs in progress: one, or more when a run was started inside
    // another's event processing.
    int RunsInProgress = 0;
    TForm2* Form2 = nullptr;

    std::array<QLineEdit*, EditBoxCount> Edits{};
    TPaintBox* PaintBox1 = nullptr;
    TLogPane* Memo1 = nullptr;
    QListWidget* LBelemento = nullptr;
    QGroupBox* RGopt = nullptr;
    std::array<QRadioButton*, 4> Criteria{};
    QPushButton* Bplot = nullptr;
    QPushButton* Boptimize = nullptr;
    QPushButton* Bstop = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
