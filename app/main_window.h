// The main window, Form1: the twenty edit boxes, the plot area, the log, the
// optimizer's element list and criterion group, and the five buttons, each
// at its fixed place. It is the program's TWindowPort: the handlers read and
// write its controls through that interface and draw onto the plot area's
// picture.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QStringList>
#include <QWidget>

#include "analysis/analysis_state.h"
#include "app/shell/window_port.h"
#include "qt/qt_canvas.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TForm2;
class TViewerWindow;

// Shows the program's error box over parent. The default is a critical
// message box (stop icon); tests replace it to read the title and the text.
using TErrorReporter = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
extern TErrorReporter ErrorReporter;

// The plot area: it only shows the picture that the handlers drew.
class TPaintBox : public QWidget {
public:
    TPaintBox(QWidget* parent, const TPlotPicture& picture);

    // Called when the area gets a new size (also at its first show).
    std::function<void()> Resized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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

private:
    void CreateControls();
    void SetTabOrder();
    // Runs a button's handler and shows what it drew.
    void RunClick(void (*handler)());
    // The scheduled paint of the plot area, outside any paint event.
    void PaintPlot();
    void Button1Click();
    void SavePicture();

    TPlotPicture Picture;
    std::unique_ptr<TAnalysisState> Plotted = std::make_unique<TAnalysisState>();
    bool HasPlottedModel = false;
    QStringList PendingLog;
    bool PaintScheduled = false;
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
};
