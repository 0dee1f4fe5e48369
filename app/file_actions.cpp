/*
 * Turns the main window's commands into file operations and two further windows. A file command
 * asks for a name, does nothing when the answer is empty, and otherwise hands the path to the code
 * that reads or writes; a failed read or write goes to ReportError, and only a success has its
 * folder remembered. The functions given to the constructor are called when needed, so a command
 * works on the controls as they are then. The viewer and the study window are made on first use
 * and kept.
 */
#include "app/file_actions.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeySequence>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/error_box.h"
#include "app/shell/window_port.h"
#include "core/file_replace.h"
#include "exchange/spice_netlist.h"
#include "qt/controls.h"
#include "qt/file_dialog.h"
#include "qt/qt_canvas.h"
#include "study_view/window/study_window.h"
#include "viewer/viewer_window.h"

namespace {

const TFileRequest PictureRequest{
    TFilePurpose::Picture, true, "Save picture as", {{"PNG image (*.png)", "png"}, {"SVG drawing (*.svg)", "svg"}}};
const std::vector<TFileFilter> CircuitFilters{{"Zelvar circuit (*.zelvar)", "zelvar"}};
const TFileRequest NetlistRequest{
    TFilePurpose::SpiceNetlist, true, "Export SPICE netlist", {{"SPICE netlist (*.cir)", "cir"}}};

}  // namespace

TFileActions::TFileActions(QWidget& window, const TPlotPicture& picture, std::function<TCircuitControls()> controls,
                           std::function<void()> repaint, std::function<const TAnalysisState*()> plotted,
                           std::function<QRect()> keepClear)
    : Window(window), Picture(picture), Controls(std::move(controls)), Repaint(std::move(repaint)),
      Plotted(std::move(plotted)), KeepClear(std::move(keepClear))
{
    // Adding the action to the window is what lets its key work while no menu is open;
    // WindowShortcut limits the key to the time this window is active.
    auto add = [this](const char* name, const char* caption, QKeyCombination keys) {
        auto* action = new QAction(QString::fromUtf8(caption), &Window);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(keys));
        action->setShortcutContext(Qt::WindowShortcut);
        Window.addAction(action);
        return action;
    };
    SavePictureAction = add("SavePicture", "Save picture as\u2026", Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    // The connection ends with Window or the action, not with this object, whose pointer the
    // lambda holds: this object must last as long as the action can trigger.
    QObject::connect(SavePictureAction, &QAction::triggered, &Window, [this] { SavePicture(); });
    OpenCircuitAction = add("OpenCircuit", "Open circuit\u2026", Qt::CTRL | Qt::Key_O);
    QObject::connect(OpenCircuitAction, &QAction::triggered, &Window, [this] {
        const TFileChoice choice = AskFileName(&Window, {TFilePurpose::Circuit, false, "Open circuit", CircuitFilters});
        if (!choice.Path.isEmpty())
            OpenCircuit(choice.Path);
    });
    SaveCircuitAction = add("SaveCircuit", "Save circuit\u2026", Qt::CTRL | Qt::Key_S);
    QObject::connect(SaveCircuitAction, &QAction::triggered, &Window, [this] {
        const TFileChoice choice = AskFileName(&Window, {TFilePurpose::Circuit, true, "Save circuit", CircuitFilters});
        if (!choice.Path.isEmpty())
            SaveCircuit(choice.Path);
    });
    // Made without add, since it has no key that the window would have to listen for.
    ExportSpiceAction = new QAction(QString::fromUtf8("Export SPICE netlist\u2026"), &Window);
    ExportSpiceAction->setObjectName(QStringLiteral("ExportSpiceNetlist"));
    QObject::connect(ExportSpiceAction, &QAction::triggered, &Window, [this] { ExportSpiceNetlist(); });
    ViewerAction = add("WaveformViewer", "Waveform viewer", QKeyCombination(Qt::Key_F6));
    QObject::connect(ViewerAction, &QAction::triggered, &Window, [this] { ShowViewer(); });
    StudyAction = add("StudyWindow", "Study window", QKeyCombination(Qt::Key_F7));
    QObject::connect(StudyAction, &QAction::triggered, &Window, [this] { ShowStudy(); });
}

void TFileActions::SavePicture()
{
    const TFileChoice choice = AskFileName(&Window, PictureRequest);
    if (choice.Path.isEmpty())
        return;
    // choice.Filter indexes the request's own filter list, so 0 gives "png" and 1 gives "svg".
    const QByteArray filterFormat(PictureRequest.Filters[static_cast<std::size_t>(choice.Filter)].Extension);
    QByteArray format = QFileInfo(choice.Path).suffix().toLower().toLatin1();
    // SVG is tested by itself because QImageWriter does not list it. "plot.PNG" gives "png" and is
    // kept; "plot" and "plot.v2" give "" and "v2", which are not image formats, and take the
    // filter's. Only the format changes here, not the path.
    if (format != "svg" && !QImageWriter::supportedImageFormats().contains(format))
        format = filterFormat;
    if (const int error = Picture.write(choice.Path, format); error != 0) {
        ReportError(&Window, WriteFailureText("picture", choice.Path, error));
        return;
    }
    RememberFolder(TFilePurpose::Picture, choice.Path);
}

bool TFileActions::OpenCircuit(const QString& path)
{
    if (!CircuitFileDone(OpenCircuitFile(Controls(), path), path))
        return false;
    Repaint();
    return true;
}

bool TFileActions::SaveCircuit(const QString& path) { return CircuitFileDone(SaveCircuitFile(Controls(), path), path); }

bool TFileActions::CircuitFileDone(const QString& failure, const QString& path)
{
    if (!failure.isEmpty()) {
        ReportError(&Window, failure);
        return false;
    }
    RememberFolder(TFilePurpose::Circuit, path);
    return true;
}

void TFileActions::ExportSpiceNetlist()
{
    const TFileChoice choice = AskFileName(&Window, NetlistRequest);
    if (!choice.Path.isEmpty())
        ExportSpiceNetlist(choice.Path);
}

bool TFileActions::ExportSpiceNetlist(const QString& path)
{
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string waveforms = SpiceWaveformFile(file);
    // Not even the root finder's warnings go to the log.
    const auto saved = std::make_unique<TAnalysisState>(State);
    std::vector<std::string> unlogged;
    // From here log lines go to the local vector, so the capture has to end before this function
    // returns.
    CaptureLog(&unlogged);
    std::string netlist;
    bool formed = false;
    // A fault leaves the lambda before formed is set. RunHandler shows its box, so the return
    // below adds none.
    RunHandler([&netlist, &formed, &waveforms] {
        netlist = SpiceNetlist(waveforms);
        formed = true;
    });
    CaptureLog(nullptr);
    // Restored before formed is tested, so that a failed export leaves the state unchanged too.
    State = *saved;
    if (!formed)
        return false;
    if (const int error = WriteNamedFile(file, netlist); error != 0) {
        ReportError(&Window, WriteFailureText("netlist", path, error));
        return false;
    }
    RememberFolder(TFilePurpose::SpiceNetlist, path);
    return true;
}

TViewerWindow* TFileActions::ShowViewer()
{
    // Window is the parent and deletes the viewer, so the pointer is never deleted here.
    if (ViewerWindow == nullptr)
        ViewerWindow = new TViewerWindow(
            &Window, Plotted, [](QWidget* parent, const QString& text) { ReportError(parent, text); }, KeepClear);
    ViewerWindow->ShowAndRaise();
    return ViewerWindow;
}

TStudyWindow* TFileActions::ShowStudy()
{
    if (StudyWindow == nullptr) {
        TStudyHost host;
        // The boxes' texts as the window port gives them (EditText).
        host.EditTexts = [this] {
            // Latin-1 gives one byte per character, which ShowCase below turns back the same way;
            // Circuit, by contrast, carries UTF-8 texts.
            TEditTexts texts;
            for (int i = 0; i < EditBoxCount; ++i)
                texts[i] = Controls().Edits[i]->text().toLatin1().toStdString();
            return texts;
        };
        host.Circuit = [this] { return CaptureCircuit(Controls()); };
        host.OpenCircuit = [this](const std::vector<TCircuitLine>& lines) {
            ApplyCircuitLines(Controls(), lines);
            Repaint();
        };
        // As Apply writes a design: the boxes that change, then the paint, which logs nothing.
        host.ShowCase = [this](const TEditTexts& texts) {
            const TCircuitControls controls = Controls();
            for (int i = 0; i < EditBoxCount; ++i) {
                const QString text = QString::fromLatin1(texts[i].data(), static_cast<qsizetype>(texts[i].size()));
                // A box that already shows the text is not written, so its cursor and selection
                // stay.
                if (controls.Edits[i]->text() != text)
                    SetBoxText(controls.Edits[i], text);
            }
            Repaint();
        };
        host.Report = [](QWidget* parent, const QString& text) { ReportError(parent, text); };
        // The host's functions hold this object's pointer, so it must outlive any call that the
        // study window makes to them.
        StudyWindow = new TStudyWindow(&Window, std::move(host));
    }
    StudyWindow->ShowAndRaise();
    return StudyWindow;
}
