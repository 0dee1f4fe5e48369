// zelvar-cli: the main window's buttons from the command line. It runs the
// same handlers as the windows, on the same state, through the same window
// port that the tests use, and prints what the log would show.
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/headless_window.h"
#include "app/shell/version.h"
#include "app/shell/window_port.h"
#include "circuit/circuit_file.h"
#include "circuit/results.h"
#include "circuit/settings.h"
#include "design/design.h"
#include "export/table.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "qt/qt_canvas.h"

namespace {

constexpr const char* ProgramName = "zelvar-cli";

enum class TActionKind { Paint, Plot, Table, Design, Optimize, Inputs, Png, Svg, Save, Csv, Json };

struct TAction {
    TActionKind Kind;
    QString File;  // the actions that take one
};

struct TActionName {
    const char* Name;
    TActionKind Kind;
    bool TakesFile;
};

constexpr std::array<TActionName, 11> ActionNames = {{
    {"paint", TActionKind::Paint, false},
    {"plot", TActionKind::Plot, false},
    {"table", TActionKind::Table, false},
    {"design", TActionKind::Design, false},
    {"optimize", TActionKind::Optimize, false},
    {"inputs", TActionKind::Inputs, false},
    {"png", TActionKind::Png, true},
    {"svg", TActionKind::Svg, true},
    {"save", TActionKind::Save, true},
    {"csv", TActionKind::Csv, true},
    {"json", TActionKind::Json, true},
}};

// A malformed command line; the message says what is wrong.
struct TUsageError {
    QString Message;
};

void PrintLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

// The log and the edit boxes hold Latin-1 text; the terminal wants UTF-8.
QString FromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Ctrl-C during optimize is the Stop button, which the optimizer sees at its
// next event processing; a second Ctrl-C ends the program as usual.
volatile std::sig_atomic_t StopPressed = 0;

extern "C" void PressStop(int)
{
    StopPressed = 1;
    std::signal(SIGINT, SIG_DFL);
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
        Canvas = &Picture.canvas();
        PaintEvent = [this] { Paint(); };
    }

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
        PrintLine(stdout, FromLatin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // At once, as the window's log shows it, also into a pipe.
        std::fflush(stdout);
    }

    void ShowErrorBox(const std::string& message) override
    {
        THeadlessWindow::ShowErrorBox(message);
        ReportError(FromLatin1(message));
    }

    void ProcessPendingEvents() override
    {
        if (StopPressed != 0) {
            StopPressed = 0;
            PendingEvents.emplace_back([] { RunHandler(BstopClick); });
        }
        THeadlessWindow::ProcessPendingEvents();
    }

    static void ReportError(const QString& message)
    {
        std::fflush(stdout);
        PrintLine(stderr, QString::fromLatin1(ProgramName) + QStringLiteral(": ") + message);
    }
};

struct TCommandLine {
    // The settings as the options and loaded files leave them, in UTF-8.
    TCircuit Circuit = DefaultCircuit();
    bool Update = true;
    std::vector<TAction> Actions;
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

std::vector<TAction> ParseActions(const QStringList& words)
{
    if (words.isEmpty())
        throw TUsageError{QStringLiteral("no action given")};
    std::vector<TAction> actions;
    for (qsizetype i = 0; i < words.size(); ++i) {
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
            if (action.Kind == TActionKind::Svg && !action.File.endsWith(QStringLiteral(".svg")))
                throw TUsageError{QStringLiteral("svg: the file name '%1' does not end in .svg").arg(action.File)};
        }
        actions.push_back(action);
    }
    return actions;
}

// Options apply before the first action, wherever they stand on the line.
TCommandLine ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(
        QStringLiteral("Runs the buttons of the Zelvar magnifier optimizer without a display and prints what "
                       "the window's log would show. Options set the edit boxes (texts read as the window "
                       "reads them) before the first action; the actions run in order."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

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
    const QCommandLineOption load(QStringLiteral("load"),
                                  QStringLiteral("Settings from a circuit file (- for standard input), applied "
                                                 "in order with the other options."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption strict(QStringLiteral("strict"),
                                    QStringLiteral("A text that is not read as it is written (15us, 2,2e-9) is a "
                                                   "usage error, not a warning."));
    for (const QCommandLineOption* option :
         {&select, &criterion, &mode, &designC1, &designL3, &designC3, &noUpdate, &load, &strict})
        parser.addOption(*option);
    parser.addPositionalArgument(
        QStringLiteral("ACTION"),
        QStringLiteral("paint, plot, table (writes kovrin.tab), design, optimize (Ctrl-C is Stop), inputs "
                       "(prints the edit boxes), png FILE, svg FILE (the plot area's picture), save FILE "
                       "(a circuit file), csv FILE (the waveforms), json FILE (the report of Plot); - as "
                       "FILE of save, csv and json is standard output."),
        QStringLiteral("ACTION..."));

    if (!parser.parse(arguments))
        throw TUsageError{parser.errorText()};
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();

    // Options and loaded files apply in the order they stand, so that a later
    // one overrides an earlier one; of an option given twice only the last
    // counts, as everywhere in the parser.
    TCommandLine line;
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
    line.Actions = ParseActions(parser.positionalArguments());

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
        PrintLine(stdout, QLatin1String(EditBoxNames[i]) + QLatin1Char('=')
                              + FromLatin1(window.EditText(static_cast<TEditBox>(i))));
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
    const int error = WriteUserFile(QFile::encodeName(file).toStdString(), contents);
    if (error != 0) {
        TCliWindow::ReportError(QStringLiteral("Cannot write %1: %2.")
                                    .arg(file == QStringLiteral("-") ? QStringLiteral("standard output") : file,
                                         QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    return true;
}

// Runs one action; false when it failed (the error is already reported).
bool RunAction(TCliWindow& window, const TAction& action)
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
        RunHandler(BoptimizeClick);
        std::signal(SIGINT, SIG_DFL);
        StopPressed = 0;
        window.Painted = true;
        break;
    case TActionKind::Inputs:
        PrintInputs(window);
        break;
    case TActionKind::Png:
    case TActionKind::Svg: {
        // The window paints its plot area when it is first shown.
        if (!window.Painted)
            window.Paint();
        if (!window.ErrorBoxes.empty())
            return false;
        // The picture writes SVG by the name's extension, which ParseActions has checked.
        const bool written = action.Kind == TActionKind::Png ? window.Picture.image().save(action.File, "PNG")
                                                             : window.Picture.save(action.File);
        if (!written) {
            TCliWindow::ReportError(QStringLiteral("Cannot write %1.").arg(action.File));
            return false;
        }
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

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZELVAR_VERSION));

    QCommandLineParser parser;
    TCommandLine line;
    try {
        line = ParseCommandLine(parser, QGuiApplication::arguments());
    } catch (const TUsageError& error) {
        PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(ProgramName), error.Message));
        PrintLine(stderr, QStringLiteral("Try '%1 --help' for more information.").arg(QLatin1String(ProgramName)));
        return 2;
    }

    for (const QString& warning : line.Warnings)
        PrintLine(stderr, QStringLiteral("%1: warning: %2").arg(QLatin1String(ProgramName), warning));

    TCliWindow window;
    ShowCircuit(window, line.Circuit);
    window.Update = line.Update;
    InstallWindow(&window);

    for (const TAction& action : line.Actions)
        if (!RunAction(window, action))
            return 1;
    std::fflush(stdout);
    return 0;
}
