// The main window, Form1: the twenty edit boxes, the plot area, the log, the
// optimizer's element list and criterion group, and the five buttons, each
// at its fixed place. It is the program's TWindowPort: the handlers read and
// write its controls through that interface and draw onto the plot area's
// picture.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "analysis/analysis_state.h"
#include "app/shell/window_port.h"
#include "qt/qt_canvas.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TForm2;
class TViewerWindow;
struct TCircuitControls;

// Shows the program's error box over parent. The default is a critical
// message box (stop icon); tests replace it to read the title and the text.
using TErrorReporter = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
extern TErrorReporter ErrorReporter;

// What the user chose in the "Save picture as" dialog: the file name as the
// dialog gives it (empty when cancelled) and the format of the selected
// filter, "png" or "svg".
struct TPictureChoice {
    QString FileName;
    QByteArray FilterFormat;
};
// Asks for the picture's file, opening in folder (the current directory
// when empty). The default is the toolkit's save dialog with a PNG and an SVG
// filter; tests replace it to answer at once and read the folder.
using TPictureFileAsker = std::function<TPictureChoice(QWidget* parent, const QString& folder)>;
extern TPictureFileAsker PictureFileAsker;

// The plot area: it only shows the picture that the handlers drew, and the
// readout of the column under the pointer in a tooltip.
class TPaintBox : public QWidget {
public:
    TPaintBox(QWidget* parent, const TPlotPicture& picture);

    // Called when the area gets a new size (also at its first show) or is
    // shown at another device pixel ratio.
    std::function<void()> Resized;
    // The readout's text for pixel column x; empty where there is none.
    std::function<QString(int x)> ReadoutAt;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const TPlotPicture& Picture;
};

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

    // Opens the waveform viewer beside this window, or brings it to the
    // front: the same window every time (F6, or the plot area's menu).
    TViewerWindow* ShowViewer();

    // "Save picture as…": asks for a file and writes the plot area's picture
    // to it. A name without an extension gets the selected filter's; an
    // extension of SVG or of an image format chooses the format, any other
    // keeps the filter's. A failure's box says why. The dialog opens in the
    // folder of the last picture saved in this session.
    void SavePicture();

    // Circuit files: Open circuit… (Ctrl+O) writes a file's settings into the
    // boxes, list, radio group and design dialog and repaints, logging
    // nothing; Save circuit… (Ctrl+S) writes them. A refusal or failure shows
    // the error box and changes nothing. True when done.
    bool OpenCircuit(const QString& path);
    bool SaveCircuit(const QString& path);

protected:
    // Closing the main window ends the program, also during a run.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void CreateKeys();
    // Runs a button's handler and shows what it drew, then a paint of the
    // plot area that it held.
    void RunClick(void (*handler)());
    // Processes the events pending now, with HoldPaint as given.
    void ProcessEvents(bool holdPaint);
    // The scheduled paint of the plot area, outside any paint event.
    void PaintPlot();
    void Button1Click();
    // The controls that circuit files fill, and the two actions of the menu and keys.
    TCircuitControls CircuitControls() const;
    void CreateCircuitActions();

    TPlotPicture Picture;
    QString PictureFolder;  // where the last "Save picture as…" went
    std::unique_ptr<TAnalysisState> Plotted = std::make_unique<TAnalysisState>();
    bool HasPlottedModel = false;
    QStringList PendingLog;
    bool PaintScheduled = false;
    // While set (between two optimizer tries) the scheduled paint of the plot
    // area waits (PaintHeld) until the next full event processing or the end
    // of the handler that held it.
    bool HoldPaint = false;
    bool PaintHeld = false;
    // The list's selection and the checked criterion, kept as they change:
    // the optimizer asks for them at every try, which Qt answers slowly
    // next to a try computed on several threads.
    std::array<bool, ElementCount> Selection{};
    int Criterion = 0;
    // Optimize runs in progress: one, or more when a run was started inside
    // another's event processing.
    int RunsInProgress = 0;
    TForm2* Form2 = nullptr;
    // A window of its own, deleted with this one; made when first opened.
    TViewerWindow* Viewer = nullptr;

    std::array<QLineEdit*, EditBoxCount> Edits{};
    TPaintBox* PaintBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QListWidget* LBelemento = nullptr;
    QGroupBox* RGopt = nullptr;
    std::array<QRadioButton*, 4> Criteria{};
    QPushButton* Bplot = nullptr;
    QPushButton* Boptimize = nullptr;
    QPushButton* Bstop = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QAction* OpenCircuitAction = nullptr;
    QAction* SaveCircuitAction = nullptr;
};
