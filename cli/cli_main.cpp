// zelvar-cli: the main window's buttons from the command line. It runs the
// same handlers as the windows, on the same state, through the same window
// port that the tests use, and prints what the log would show.
//
// As a Unix tool it needs no display (always Qt's offscreen platform), every
// argument is its own (Qt sees only the program's name), standard error holds
// only its own lines, and a failed write, to a file or to standard output, is
// an error line and status 1. A closed pipe ends it quietly through SIGPIPE.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/shell/headless_window.h"
#include "app/shell/version.h"
#include "app/shell/window_port.h"
#include "circuit/circuit_file.h"
#include "circuit/results.h"
#include "circuit/settings.h"
#include "cli/cli_study.h"
#include "cli/usage_error.h"
#include "core/file_replace.h"
#include "core/processors.h"
#include "design/design.h"
#include "export/table.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "qt/qt_canvas.h"

namespace {

constexpr const char* ProgramName = "zelvar-cli";

enum class TActionKind { Paint, Plot, Table, Design, Optimize, Inputs, Png, Svg, Save, Csv, Json, Study };

struct TAction {
    TActionKind Kind;
    QString File;  // the actions that take one
};

struct TActionName {
    const char* Name;
    TActionKind Kind;
    bool TakesFile;
    const char* Help;  // the line of --help's "Actions:"
};

constexpr std::array<TActionName, 11> ActionNames = {{
    {"paint", TActionKind::Paint, false, "a repaint of the plot area (logs nothing)"},
    {"plot", TActionKind::Plot, false, "the Plot button"},
    {"table", TActionKind::Table, false, "Save table: writes kovrin.tab in the current directory"},
    {"design", TActionKind::Design, false, "Apply in the design dialog (with Update: writes the boxes, repaints)"},
    {"optimize", TActionKind::Optimize, false, "the Optimize button; Ctrl-C during the run is Stop"},
    {"inputs", TActionKind::Inputs, false, "prints the twenty edit boxes as Name=text lines"},
    {"png", TActionKind::Png, true, "writes the plot area's picture (761 x 321) as PNG; - is standard output"},
    {"svg", TActionKind::Svg, true, "writes the plot area's picture as SVG; - is standard output"},
    {"save", TActionKind::Save, true, "Save circuit: the settings as a circuit file; - is standard output"},
    {"csv", TActionKind::Csv, true, "the waveforms of Save table as CSV; - is standard output"},
    {"json", TActionKind::Json, true, "the report of Plot as JSON; - is standard output"},
}};

// Standard output could not take what was written (a full disk, an I/O
// error): Error is the errno. It ends the program with status 1 from
// wherever it happens, a handler included.
struct TOutputFailure {
    int Error;
};

void PrintLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

// Writes to standard output at once, as the window's log shows a line at
// once, also into a pipe; every write is checked.
void WriteOutput(const QByteArray& bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        throw TOutputFailure{errno};
}

void PrintOutputLine(const QString& text) { WriteOutput(text.toUtf8() + '\n'); }

// The log and the edit boxes hold Latin-1 text; the terminal wants UTF-8.
QString FromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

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

// A window whose log is standard output and whose error box is one line on
// standard error. The plot area is a real picture, so png and svg show what
// the window would show.
class TCliWindow : public THeadlessWindow {
public:
    TPlotPicture Picture;
    bool Painted = false;  // the plot area has been drawn at least once

    TCliWindow()
    {
        PaintEvent = [this] { Paint(); };
    }

    // Drawing changes nothing but the picture: the actions after the last
    // png or svg draw on a plot area that keeps nothing, which makes a long
    // optimize run much faster and prints the same.
    void DrawInto(bool picture) { Canvas = picture ? &Picture.canvas() : nullptr; }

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

    static void ReportError(const QString& message)
    {
        std::fflush(stdout);
        PrintLine(stderr, QString::fromLatin1(ProgramName) + QStringLiteral(": ") + message);
    }
};

struct TCommandLine {
    QString Answer;  // what --help or --version asks for; then no action runs
    // The settings as the options and loaded files leave them, in UTF-8.
    TCircuit Circuit = DefaultCircuit();
    bool Update = true;
    int Jobs = 0;  // 0: every processor
    std::vector<TAction> Actions;
    std::optional<TStudyCommand> Study;  // of the one sweep or tolerance action
    // Lines for standard error before the actions run.
    std::vector<QString> Warnings;
};

// Who set each text last, for the warnings: "--tmax" or "my.zelvar:3: Etmax".
struct TTextOrigins {
    std::array<QString, EditBoxCount> Edit;
    std::array<QString, DesignBoxCount> Design;
};

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sets one setting from an option's or a file line's text; `who` names it in
// the origins and in a usage error ("--select", "my.zelvar:3: select").
void ApplyText(TCommandLine& line, TTextOrigins& origins, TSetting setting, const std::string& text, const QString& who)
{
    const std::string error = ApplySetting(line.Circuit, setting, text);
    if (!error.empty())
        throw TUsageError{who + QStringLiteral(": ") + FromUtf8(error)};
    if (setting.Kind == TSettingKind::EditBox)
        origins.Edit[setting.Box] = who;
    else if (setting.Kind == TSettingKind::DesignBox)
        origins.Design[setting.Box] = who;
    else if (setting.Kind == TSettingKind::Mode)
        for (int box = static_cast<int>(TDesignBox::Ek); box <= static_cast<int>(TDesignBox::Em); ++box)
            origins.Design[box] = who;
}

// --load FILE: every line of the file, in the file's order, or a usage error
// that names the file and line; nothing of a refused file is applied.
void LoadFile(TCommandLine& line, TTextOrigins& origins, const QString& path)
{
    std::string error;
    const std::vector<TCircuitLine> lines = LoadCircuitFile(QFile::encodeName(path).toStdString(), error);
    if (!error.empty())
        throw TUsageError{FromUtf8(error)};
    const QString name = path == QStringLiteral("-") ? QStringLiteral("standard input") : path;
    for (const TCircuitLine& set : lines)
        ApplyText(line, origins, set.Setting, set.Text,
                  QStringLiteral("%1:%2: %3").arg(name).arg(set.Number).arg(FromUtf8(set.Name)));
}

// The texts that are not read as they are written, one line each: "--tmax
// '15us' is read as 15". Design texts count only when a design reads them.
std::vector<QString> Misreadings(const TCommandLine& line, const TTextOrigins& origins, bool designed)
{
    std::vector<QString> found;
    auto check = [&found](TSetting setting, const QString& who, const std::string& text) {
        const std::string misreading = who.isEmpty() ? std::string() : DescribeMisreading(setting, text);
        if (!misreading.empty())
            found.push_back(QStringLiteral("%1 '%2' %3").arg(who, FromUtf8(text), FromUtf8(misreading)));
    };
    for (int box = 0; box < EditBoxCount; ++box)
        check({TSettingKind::EditBox, box}, origins.Edit[box], line.Circuit.EditTexts[box]);
    if (designed)
        for (int box = 0; box < DesignBoxCount; ++box)
            check({TSettingKind::DesignBox, box}, origins.Design[box], line.Circuit.DesignTexts[box]);
    return found;
}

int ParseJobs(const QString& text)
{
    bool ok = false;
    const int jobs = text.toInt(&ok);
    if (!ok || jobs < 1 || jobs > 4096)
        throw TUsageError{QStringLiteral("--jobs: '%1' is not a number of workers from 1 to 4096").arg(text)};
    return jobs;
}

// studyWords receives the words of the one study action.
std::vector<TAction> ParseActions(const QStringList& words, QStringList& studyWords)
{
    if (words.isEmpty())
        throw TUsageError{QStringLiteral("no action given")};
    std::vector<TAction> actions;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (const qsizetype taken = TakeStudyWords(words, i, studyWords); taken > 0) {
            actions.push_back({TActionKind::Study, {}});
            i += taken - 1;
            continue;
        }
        const TActionName* known = nullptr;
        for (const TActionName& action : ActionNames)
            if (words[i] == QLatin1String(action.Name))
                known = &action;
        if (known == nullptr)
            throw TUsageError{QStringLiteral("unknown action '%1'").arg(words[i])};
        TAction action{known->Kind, {}};
        if (known->TakesFile) {
            if (i + 1 >= words.size())
                throw TUsageError{QStringLiteral("%1 needs a FILE").arg(words[i])};
            action.File = words[++i];
        }
        actions.push_back(action);
    }
    return actions;
}

// The "Actions:" part of --help, one line per action of ActionNames.
QString ActionsHelp()
{
    QString text = QStringLiteral("Actions:");
    for (const TActionName& action : ActionNames) {
        const QString usage = QLatin1String(action.Name) + (action.TakesFile ? QStringLiteral(" FILE") : QString());
        text += QStringLiteral("\n  %1  %2").arg(usage, -10).arg(QLatin1String(action.Help));
    }
    // The studies take words of their own.
    text += QStringLiteral("\n  sweep NAME FROM TO COUNT  a parameter sweep, CSV on standard output"
                           "\n  tolerance COUNT           a Monte-Carlo tolerance study, CSV on standard output");
    return text;
}

// Options apply before the first action, wherever they stand on the line.
// A word with one dash is a long option (-help, -platform), so that a Qt
// option is refused by its name rather than taken as a row of letters.
TCommandLine ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(
        QStringLiteral("Runs the buttons of the Zelvar magnifier optimizer without a display and prints\n"
                       "what the window's log would show. Options set the edit boxes (texts read as the\n"
                       "window reads them) before the first action; the actions run in order.\n\n")
        + ActionsHelp());
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's own --help-all would list options of Qt, which takes none here.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);

    std::vector<QCommandLineOption> editOptions;
    for (int i = 0; i < EditBoxCount; ++i)
        editOptions.emplace_back(QString::fromLatin1(EditBoxOptions[i]),
                                 QStringLiteral("Text of %1 (default \"%2\").")
                                     .arg(QLatin1String(EditBoxNames[i]), QLatin1String(EditBoxDefaults[i])),
                                 QStringLiteral("TEXT"));
    for (const QCommandLineOption& option : editOptions)
        parser.addOption(option);
    const QCommandLineOption select(QStringLiteral("select"),
                                    QStringLiteral("Elements the optimizer varies, e.g. C2,L2 "
                                                   "(of C1 L1 R1 C2 L2 R2 C3 L3 R3 K12; none by default)."),
                                    QStringLiteral("LIST"));
    const QCommandLineOption criterion(QStringLiteral("criterion"),
                                       QStringLiteral("Optimize for: 0 maximum voltage (default), 1 maximum "
                                                      "energy, 2 complete energy transfer, 3 max Vc3, zero "
                                                      "Vc1 and Vc2."),
                                       QStringLiteral("N"));
    auto designDefault = [](TDesignBox box) { return QLatin1String(DesignBoxDefaults[static_cast<int>(box)]); };
    const QCommandLineOption mode(
        QStringLiteral("mode"),
        QStringLiteral("Mode of the design dialog (default %1:%2:%3).")
            .arg(designDefault(TDesignBox::Ek), designDefault(TDesignBox::El), designDefault(TDesignBox::Em)),
        QStringLiteral("K:L:M"));
    const QCommandLineOption designC1(
        QStringLiteral("design-c1"),
        QStringLiteral("C1 of the design dialog (default \"%1\").").arg(designDefault(TDesignBox::Ec1)),
        QStringLiteral("TEXT"));
    const QCommandLineOption designL3(
        QStringLiteral("design-l3"),
        QStringLiteral("L3 of the design dialog (default \"%1\").").arg(designDefault(TDesignBox::El3)),
        QStringLiteral("TEXT"));
    const QCommandLineOption designC3(
        QStringLiteral("design-c3"),
        QStringLiteral("C3 of the design dialog (default \"%1\").").arg(designDefault(TDesignBox::Ec3)),
        QStringLiteral("TEXT"));
    const QCommandLineOption noUpdate(QStringLiteral("no-update"),
                                      QStringLiteral("Untick the design dialog's Update: design only logs."));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Number of workers (default: every processor; 1: none). The "
                                                 "results are the same whatever the number."),
                                  QStringLiteral("N"));
    const QCommandLineOption load(QStringLiteral("load"),
                                  QStringLiteral("Settings from a circuit file (- for standard input), applied "
                                                 "in order with the other options."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption strict(QStringLiteral("strict"),
                                    QStringLiteral("A text that is not read as it is written (15us, 2,2e-9) is a "
                                                   "usage error, not a warning."));
    for (const QCommandLineOption* option :
         {&select, &criterion, &mode, &designC1, &designL3, &designC3, &noUpdate, &load, &strict, &jobs})
        parser.addOption(*option);
    const TStudyOptions studyOptions = AddStudyOptions(parser);
    parser.addPositionalArgument(QStringLiteral("ACTION"), QStringLiteral("The actions above, run in order."),
                                 QStringLiteral("ACTION..."));

    if (!parser.parse(arguments))
        throw TUsageError{parser.errorText()};
    TCommandLine line;
    if (parser.isSet(help)) {
        line.Answer = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.Answer = QStringLiteral("%1 %2\n").arg(QLatin1String(ProgramName), QStringLiteral(ZELVAR_VERSION));
        return line;
    }
    // Options and loaded files apply in the order they stand, so that a later
    // one overrides an earlier one; of an option given twice only the last
    // counts, as everywhere in the parser.
    TTextOrigins origins;
    std::map<QString, qsizetype> seen;
    for (const QString& name : parser.optionNames()) {
        if (name == load.names().front()) {
            LoadFile(line, origins, parser.values(load)[seen[name]++]);
            continue;
        }
        TSetting setting;
        const QStringList values = parser.values(name);
        if (values.isEmpty() || ++seen[name] < values.size() || !FindSetting(name.toStdString(), setting))
            continue;
        const QString text = values.back();
        // An empty --select has always been refused, unlike "select=" in a file.
        if (setting.Kind == TSettingKind::Select && text.isEmpty())
            throw TUsageError{QStringLiteral("--select: ") + FromUtf8(ReadSelection("", false, line.Circuit.Selected))};
        ApplyText(line, origins, setting, text.toUtf8().toStdString(), QStringLiteral("--") + name);
    }
    line.Update = !parser.isSet(noUpdate);
    if (parser.isSet(jobs))
        line.Jobs = ParseJobs(parser.value(jobs));
    QStringList studyWords;
    line.Actions = ParseActions(parser.positionalArguments(), studyWords);
    line.Study = ReadStudyCommand(parser, studyOptions, studyWords);
    bool designed = false;
    for (const TAction& action : line.Actions)
        designed = designed || action.Kind == TActionKind::Design;
    const std::vector<QString> misread = Misreadings(line, origins, designed);
    if (parser.isSet(strict) && !misread.empty())
        throw TUsageError{misread.front()};
    for (const QString& text : misread)
        line.Warnings.push_back(text);
    if (!designed)
        for (const QCommandLineOption* option : {&mode, &designC1, &designL3, &designC3, &noUpdate})
            if (parser.isSet(*option))
                line.Warnings.push_back(
                    QStringLiteral("--%1 has no effect without the design action").arg(option->names().front()));
    return line;
}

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
        const QByteArray bytes = window.Picture.encode(format);
        if (bytes.isEmpty())
            throw TOutputFailure{EINVAL};
        WriteOutput(bytes);
        return true;
    }
    if (const int error = window.Picture.write(file, format); error != 0) {
        TCliWindow::ReportError(QStringLiteral("Cannot write %1: %2.").arg(file, qt_error_string(error)));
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
std::string (*ResultForm)() = nullptr;
std::string FormedResult;

std::string FormResult(TCliWindow& window, std::string (*form)())
{
    ResultForm = form;
    FormedResult.clear();
    window.LogMuted = true;
    RunHandler([] { FormedResult = ResultForm(); });
    window.LogMuted = false;
    return std::move(FormedResult);
}

bool WriteResult(const QString& file, const std::string& contents)
{
    if (file == QLatin1String("-")) {
        WriteOutput(QByteArray::fromStdString(contents));
        return true;
    }
    if (const int error = WriteNamedFile(QFile::encodeName(file).toStdString(), contents); error != 0) {
        TCliWindow::ReportError(QStringLiteral("Cannot write %1: %2.").arg(file, qt_error_string(error)));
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
        std::signal(SIGINT, PressStop);
        std::signal(SIGTERM, RequestTermination);
        RunHandler(BoptimizeClick);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        StopPressed = 0;
        window.Painted = true;
        break;
    case TActionKind::Inputs:
        PrintInputs(window);
        break;
    case TActionKind::Study:
        return RunStudyCommand(*line.Study, window.EditTexts, line.Jobs, TCliWindow::ReportError);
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
            TCliWindow::ReportError(QStringLiteral("Cannot save %1: %2.").arg(action.File, FromUtf8(error)));
            return false;
        }
        return WriteResult(action.File, file);
    }
    case TActionKind::Csv:
    case TActionKind::Json: {
        const std::string text = FormResult(window, action.Kind == TActionKind::Csv ? WaveformsCsv : PlotReportJson);
        if (!window.ErrorBoxes.empty())
            return false;
        // The json action's analysis is a paint's.
        window.Painted = window.Painted || action.Kind == TActionKind::Json;
        return WriteResult(action.File, text);
    }
    }
    // An Apply with Update ticked has asked for a paint, which runs now.
    window.ProcessPendingEvents();
    return window.ErrorBoxes.empty();
}

// Qt's own messages are about its setting (no runtime folder or one that
// cannot be made, fonts, the platform), never about what the user asked for:
// the tool checks every write itself and says what failed. Only a fatal one,
// after which Qt ends the program, reaches standard error, as a line of
// zelvar-cli's.
void FilterQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        PrintLine(stderr, QString::fromLatin1(ProgramName) + QStringLiteral(": ") + message);
}

// SIGPIPE as the default, even when the caller ignores or blocks it: a reader
// that goes away (zelvar-cli optimize | head) ends the program at its next
// write, quietly, as it ends other Unix tools. Files are replaced whole, so
// none is left half-written.
void EndQuietlyOnAClosedPipe()
{
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
}

// A standard descriptor that the caller closed (>&-) would be the number of
// the next file that Qt opens, and the log would go into that file. Each
// closed one is held by /dev/null opened the other way, so that a write to
// standard output or error still fails (EBADF) as on a closed descriptor.
void HoldClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

void ReportOutputFailure(int error)
{
    TCliWindow::ReportError(QStringLiteral("Cannot write standard output: %1.").arg(qt_error_string(error)));
}

// Runs body, which writes to standard output and is false when it failed
// (and said so). The exit status: 0, or 1 when body failed or standard
// output could not take what it wrote.
template <class TBody> int RunWithCheckedOutput(TBody body)
{
    try {
        if (!body())
            return 1;
    } catch (const TOutputFailure& failure) {
        ReportOutputFailure(failure.Error);
        return 1;
    }
    // A delayed write error (on NFS, for one) shows only at the close.
    if (std::fclose(stdout) != 0) {
        ReportOutputFailure(errno);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    qInstallMessageHandler(FilterQtMessage);
    EndQuietlyOnAClosedPipe();
    // No display is needed: the offscreen platform, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees the program's name alone, so that it takes none of the
    // arguments for itself (-platform, -reverse...); the usage line names
    // the program, not its path. Widgets for the study figures; the tool
    // shows no window.
    char qtName[] = "zelvar-cli";
    char* qtArgv[] = {qtName, nullptr};
    int qtArgc = 1;
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QApplication::setApplicationVersion(QStringLiteral(ZELVAR_VERSION));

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

    if (!line.Answer.isEmpty())
        return RunWithCheckedOutput([&line] {
            WriteOutput(line.Answer.toUtf8());
            return true;
        });

    for (const QString& warning : line.Warnings)
        PrintLine(stderr, QStringLiteral("%1: warning: %2").arg(QLatin1String(ProgramName), warning));

    TCliWindow window;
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
