// zelvar-cli: the main window's buttons from the command line. It runs the
// same handlers as the windows, on the same state, through the same window
// port that the tests use, and prints what the log would show.
//
// As a Unix tool it needs no display (always Qt's offscreen platform), every
// argument is its own (Qt sees only the program's name), standard error holds
// only its own lines, and a failed write, to a file or to standard output, is
// an error line and status 1. A closed pipe ends it quietly through SIGPIPE.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/headless_window.h"
#include "app/shell/version.h"
#include "app/shell/window_port.h"
#include "circuit/circuit_file.h"
#include "circuit/results.h"
#include "circuit/settings.h"
#include "cli/cli_drawing.h"
#include "cli/cli_output.h"
#include "cli/cli_study.h"
#include "cli/command_line.h"
#include "cli/usage_error.h"
#include "core/file_replace.h"
#include "core/processors.h"
#include "core/signal_scope.h"
#include "design/design.h"
#include "exchange/formulas.h"
#include "exchange/spice_netlist.h"
#include "export/table.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "qt/qt_convert.h"

namespace {

// Ctrl-C during optimize is the Stop button, which the optimizer sees at its
// next event processing (at the latest some milliseconds later, accepted try
// or not); a second Ctrl-C ends the program as usual. SIGTERM during optimize
// is Stop as well, after which the program ends with status 143 (128 + 15)
// instead of running the remaining actions.
volatile std::sig_atomic_t StopPressed = 0;
volatile std::sig_atomic_t TerminateRequested = 0;
constexpr int TerminatedStatus = 128 + SIGTERM;

extern "C" void PressStop(int)
{
    StopPressed = 1;
    std::signal(SIGINT, SIG_DFL);
}

extern "C" void RequestTermination(int)
{
    StopPressed = 1;
    TerminateRequested = 1;
}

// The Optimize button, with Ctrl-C and SIGTERM heard as Stop during the run.
void RunOptimize()
{
    {
        const TSignalScope stop({SIGINT}, PressStop, true);
        const TSignalScope terminate({SIGTERM}, RequestTermination, true);
        RunHandler(BoptimizeClick);
    }
    StopPressed = 0;
}

// A window whose log is standard output and whose error box is one line on
// standard error. With the drawing module, the plot area is a real picture,
// so png and svg show what the window would show.
class TCliWindow : public THeadlessWindow {
public:
    const TCliDrawing* Drawing;
    std::unique_ptr<TPlotPicture, void (*)(TPlotPicture*)> Picture;
    bool Painted = false;  // the plot area has been drawn at least once

    // drawing: the module's table, null when no action draws.
    explicit TCliWindow(const TCliDrawing* drawing)
        : Drawing(drawing), Picture(drawing != nullptr ? drawing->NewPicture() : nullptr,
                                    drawing != nullptr ? drawing->DeletePicture : nullptr)
    {
        PaintEvent = [this] { Paint(); };
    }

    // Drawing changes nothing but the picture: the actions after the last
    // png or svg draw on a plot area that keeps nothing, which makes a long
    // optimize run much faster and prints the same.
    void DrawInto(bool picture) { Canvas = picture ? &Drawing->PictureCanvas(*Picture) : nullptr; }

    void Paint()
    {
        RunHandler(PaintBox1Paint);
        Painted = true;
    }

    bool LogMuted = false;  // while a csv or json result is formed

    void AppendLog(std::string_view text) override
    {
        if (LogMuted)
            return;
        // An entry holding "\r\n" shows as two lines in the window.
        PrintOutputLine(FromLatin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void ShowErrorBox(const std::string& message) override
    {
        THeadlessWindow::ShowErrorBox(message);
        ReportError(FromLatin1(message));
    }

    void ProcessPendingEvents() override
    {
        QueueStop(PendingEvents);
        THeadlessWindow::ProcessPendingEvents();
    }

    void ProcessPendingInput() override
    {
        QueueStop(PendingInput);
        THeadlessWindow::ProcessPendingInput();
    }

    static void QueueStop(std::deque<std::function<void()>>& events)
    {
        if (StopPressed != 0) {
            StopPressed = 0;
            events.emplace_back([] { RunHandler(BstopClick); });
        }
    }
};

void PrintInputs(const TCliWindow& window)
{
    for (int i = 0; i < EditBoxCount; ++i)
        PrintOutputLine(QLatin1String(EditBoxNames[i]) + QLatin1Char('=')
                        + FromLatin1(window.EditText(static_cast<TEditBox>(i))));
}

// The picture in format, to the file named or, for "-", to standard output.
bool WritePicture(const TCliWindow& window, const QString& file, const QByteArray& format)
{
    if (file == QLatin1String("-")) {
        const QByteArray bytes = window.Drawing->EncodePicture(*window.Picture, format);
        if (bytes.isEmpty())
            throw TOutputFailure{EINVAL};
        WriteOutput(bytes);
        return true;
    }
    if (const int error = window.Drawing->WritePicture(*window.Picture, file, format); error != 0) {
        ReportError(QStringLiteral("Cannot write %1: %2.").arg(file, qt_error_string(error)));
        return false;
    }
    return true;
}

// The settings of the window as a circuit file holds them.
TCircuit CircuitOf(const TCliWindow& window)
{
    TCircuit circuit;
    for (int i = 0; i < EditBoxCount; ++i)
        circuit.EditTexts[i] = Latin1ToUtf8(window.EditTexts[i]);
    for (int i = 0; i < DesignBoxCount; ++i)
        circuit.DesignTexts[i] = Latin1ToUtf8(window.DesignTexts[i]);
    circuit.Selected = window.Selected;
    circuit.Criterion = window.Criterion;
    return circuit;
}

// Fills the window's texts (Latin-1, as the boxes hold them), list and radio group.
void ShowCircuit(TCliWindow& window, const TCircuit& circuit)
{
    auto latin1 = [](const std::string& text) { return FromUtf8(text).toLatin1().toStdString(); };
    for (int i = 0; i < EditBoxCount; ++i)
        window.EditTexts[i] = latin1(circuit.EditTexts[i]);
    for (int i = 0; i < DesignBoxCount; ++i)
        window.DesignTexts[i] = latin1(circuit.DesignTexts[i]);
    window.Selected = circuit.Selected;
    window.Criterion = circuit.Criterion;
}

// A result is formed through the handler boundary, so that a fault ends it
// with the error box's line; its analysis logs nothing, not even the root
// finder's warnings, which would break a result written to standard output.
std::string FormResult(TCliWindow& window, const std::function<std::string()>& form)
{
    std::string result;
    window.LogMuted = true;
    RunHandler([&result, &form] { result = form(); });
    window.LogMuted = false;
    return result;
}

bool WriteResult(const QString& file, const std::string& contents)
{
    if (file == QLatin1String("-")) {
        WriteOutput(QByteArray::fromStdString(contents));
        return true;
    }
    if (const int error = WriteNamedFile(QFile::encodeName(file).toStdString(), contents); error != 0) {
        ReportError(QStringLiteral("Cannot write %1: %2.").arg(file, qt_error_string(error)));
        return false;
    }
    return true;
}

// Runs one action; false when it failed (the error is already reported).
bool RunAction(TCliWindow& window, const TCommandLine& line, const TAction& action)
{
    switch (action.Kind) {
    case TActionKind::Paint:
        window.Paint();
        break;
    case TActionKind::Plot:
        RunHandler(BplotClick);
        window.Painted = true;
        break;
    case TActionKind::Table:
        RunHandler(Button2Click);
        break;
    case TActionKind::Design:
        RunHandler(BapplyClick);
        break;
    case TActionKind::Optimize:
        RunOptimize();
        window.Painted = true;
        break;
    case TActionKind::Inputs:
        PrintInputs(window);
        break;
    case TActionKind::Study:
        return RunStudyCommand(*line.Study, window.EditTexts, line.Jobs, window.Drawing, ReportError, ReportWarning);
    case TActionKind::Png:
    case TActionKind::Svg: {
        // The window paints its plot area when it is first shown.
        if (!window.Painted)
            window.Paint();
        if (!window.ErrorBoxes.empty())
            return false;
        // The action names the format, whatever the file's name says.
        if (!WritePicture(window, action.File, action.Kind == TActionKind::Png ? "png" : "svg"))
            return false;
        break;
    }
    case TActionKind::Save: {
        std::string error;
        const std::string file = FormatCircuit(CircuitOf(window), error);
        if (!error.empty()) {
            ReportError(QStringLiteral("Cannot save %1: %2.").arg(action.File, FromUtf8(error)));
            return false;
        }
        return WriteResult(action.File, file);
    }
    case TActionKind::Csv:
    case TActionKind::Json: {
        TResult result;
        FormResult(window, [&result, &action, &line] {
            result = action.Kind == TActionKind::Csv ? WaveformsCsv() : PlotReportJson(line.Refine);
            return std::string();
        });
        if (!window.ErrorBoxes.empty())
            return false;
        // The json action's analysis is a paint's.
        window.Painted = window.Painted || action.Kind == TActionKind::Json;
        for (const std::string& warning : result.Warnings)
            PrintLine(stderr, QStringLiteral("%1: warning: %2").arg(QLatin1String(ProgramName), FromUtf8(warning)));
        return WriteResult(action.File, result.Text);
    }
    case TActionKind::Spice:
    case TActionKind::Formula: {
        const bool toOutput = action.File == QLatin1String("-");
        const std::string waveforms = SpiceWaveformFile(toOutput ? std::string()
                                                                 : QFile::encodeName(action.File).toStdString());
        const std::string text = FormResult(window, [&line, &action, &waveforms] {
            return action.Kind == TActionKind::Spice ? SpiceNetlist(waveforms) : WaveformFormulas(line.Format);
        });
        if (!window.ErrorBoxes.empty())
            return false;
        return WriteResult(action.File, text);
    }
    }
    // An Apply with Update ticked has asked for a paint, which runs now.
    window.ProcessPendingEvents();
    return window.ErrorBoxes.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    qInstallMessageHandler(FilterQtMessage);
    EndQuietlyOnAClosedPipe();
    TreatFileSizeLimitAsWriteError();
    // No display is needed: the offscreen platform, whatever the environment
    // names, and a screen of one pixel per pixel at 96 dots per inch, whatever
    // it says of screens, so that every picture is the same everywhere.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* variable : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                                 "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI"})
        qunsetenv(variable);
    // Qt sees the program's name alone, so that it takes none of the
    // arguments for itself (-platform, -reverse...); the usage line names
    // the program, not its path. The application of widgets (fonts, the
    // platform), with the drawing module that brings it, takes the place of
    // the plain one only for the actions that draw, the picture and the study
    // figure; the tool shows no window.
    char qtName[] = "zelvar-cli";
    char* qtArgv[] = {qtName, nullptr};
    int qtArgc = 1;
    std::optional<QCoreApplication> core(std::in_place, qtArgc, qtArgv);
    QCoreApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELVAR_VERSION));

    QStringList arguments(QString::fromLatin1(ProgramName));
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    TCommandLine line;
    try {
        line = ParseCommandLine(parser, arguments);
    } catch (const TUsageError& error) {
        PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(ProgramName), error.Message));
        PrintLine(stderr, QStringLiteral("Try '%1 --help' for more information.").arg(QLatin1String(ProgramName)));
        return 2;
    }

    const bool draws = std::any_of(line.Actions.begin(), line.Actions.end(), [&line](const TAction& action) {
        return action.Kind == TActionKind::Png || action.Kind == TActionKind::Svg
               || (action.Kind == TActionKind::Study && line.Study && !line.Study->Png.isEmpty());
    });
    const TCliDrawing* drawing = nullptr;
    std::unique_ptr<QCoreApplication> widgets;
    if (draws) {
        QString error;
        drawing = LoadCliDrawing(error);
        if (drawing == nullptr) {
            ReportError(error);
            return 1;
        }
        core.reset();
        widgets = drawing->StartWidgets(qtArgc, qtArgv);
    }

    if (!line.Answer.isEmpty())
        return RunWithCheckedOutput([&line] {
            WriteOutput(line.Answer.toUtf8());
            return true;
        });

    if (line.Merge)
        return RunWithCheckedOutput([&line] { return RunMergeCommand(*line.Merge, ReportError); });

    for (const QString& warning : line.Warnings)
        ReportWarning(warning);

    TCliWindow window(drawing);
    ShowCircuit(window, line.Circuit);
    window.Update = line.Update;
    InstallWindow(&window);
    SetOptimizerJobs(line.Jobs > 0 ? line.Jobs : AvailableProcessors());

    const int status = RunWithCheckedOutput([&line, &window] {
        for (std::size_t i = 0; i < line.Actions.size(); ++i) {
            // Accepted tries are drawn only when a later action saves the picture.
            bool pictureLater = false;
            for (std::size_t k = i; k < line.Actions.size(); ++k)
                pictureLater = pictureLater || line.Actions[k].Kind == TActionKind::Png
                               || line.Actions[k].Kind == TActionKind::Svg;
            window.DrawInto(pictureLater);
            if (!RunAction(window, line, line.Actions[i]))
                return false;
            // SIGTERM ended a run as Stop does: the remaining actions are skipped.
            if (TerminateRequested != 0)
                return true;
        }
        return true;
    });
    return status == 0 && TerminateRequested != 0 ? TerminatedStatus : status;
}
