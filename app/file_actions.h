// The main window's files and its other windows: Save picture as…, Open
// circuit…, Save circuit… and Export SPICE netlist… (keys, the plot area's
// menu and the dialogs, every name asked through qt/file_dialog.h), the
// waveform viewer, which opens beside the window on the model that the plot
// area shows, and the study window, which studies the circuit of the
// window's boxes and writes a case back into them.
#pragma once

#include <functional>

#include <QRect>
#include <QString>

#include "app/circuit_window.h"

class QAction;
class QWidget;
class TPlotPicture;
class TStudyWindow;
class TViewerWindow;
struct TAnalysisState;

class TFileActions {
public:
    // window: the dialogs' and boxes' parent, which holds the actions and
    // the viewer; picture: what Save picture writes; controls: what circuit
    // files fill; repaint: after a circuit is opened; plotted: the model the
    // plot area shows, null before the first; keepClear: the part of the
    // window (its plot and log, in screen coordinates) that the viewer
    // should leave in sight.
    TFileActions(QWidget& window, const TPlotPicture& picture, std::function<TCircuitControls()> controls,
                 std::function<void()> repaint, std::function<const TAnalysisState*()> plotted,
                 std::function<QRect()> keepClear);

    // The actions of the plot area's menu, each with its key, which the menu
    // shows beside it: Ctrl+Shift+S (Save picture as…), Ctrl+O, Ctrl+S, F6
    // (the viewer) and F7 (the study window); the netlist's export, on the
    // menu alone, has none.
    QAction* SavePictureAction = nullptr;
    QAction* OpenCircuitAction = nullptr;
    QAction* SaveCircuitAction = nullptr;
    QAction* ExportSpiceAction = nullptr;
    QAction* ViewerAction = nullptr;
    QAction* StudyAction = nullptr;

    // "Save picture as…": asks for a file and writes the plot area's picture
    // to it. A name without an extension gets the selected filter's; an
    // extension of SVG or of an image format chooses the format, any other
    // keeps the filter's. A failure's box says why.
    void SavePicture();

    // Open circuit… writes a file's settings into the boxes, list, radio
    // group and design dialog and repaints, logging nothing; Save circuit…
    // writes them. A refusal or failure shows the error box and changes
    // nothing. True when done.
    bool OpenCircuit(const QString& path);
    bool SaveCircuit(const QString& path);

    // Export SPICE netlist…: asks for a file and
    // writes the edit boxes' circuit to it as an ngspice netlist whose
    // control block writes NAME-waveforms.txt. What a netlist cannot hold, or
    // a fault of its model, is the error box of a handler; a failed write
    // says why. It logs nothing, and leaves the analysis state as it was, so
    // that an export during an optimizer run changes nothing of the run.
    // True when written.
    void ExportSpiceNetlist();
    bool ExportSpiceNetlist(const QString& path);

    // Opens the waveform viewer, or brings it to the front: the same window
    // every time.
    TViewerWindow* ShowViewer();
    // The viewer, null until first opened.
    TViewerWindow* Viewer() const { return ViewerWindow; }

    // Opens the study window (F7, or the plot area's menu), or brings it to
    // the front: the same window every time; null until first opened.
    TStudyWindow* ShowStudy();
    TStudyWindow* Study() const { return StudyWindow; }

private:
    // A circuit file read or written: the box with failure's text, or, when
    // there is none, path's folder for the next dialog. True when done.
    bool CircuitFileDone(const QString& failure, const QString& path);

    QWidget& Window;
    const TPlotPicture& Picture;
    std::function<TCircuitControls()> Controls;
    std::function<void()> Repaint;
    std::function<const TAnalysisState*()> Plotted;
    std::function<QRect()> KeepClear;
    // Windows of their own, deleted with the main window.
    TViewerWindow* ViewerWindow = nullptr;
    TStudyWindow* StudyWindow = nullptr;
};
