// zelvar-cli: the main window's buttons from the command line. It runs the
// same handlers as the windows, on the same state, through the same window
// port that the tests use, and prints what the log would show.
//
// As a Unix tool it needs no display (always Qt's offscreen platform), every
// argument is its own (Qt sees only the program's name), standard error holds
// only its own lines, and a failed write, to a file or to standard output, is
// an error line and status 1. A closed pipe ends it quietly through SIGPIPE.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/shell/headless_window.h"
#include "app/shell/version.h"
#include "app/shell/window_port.h"
#include "design/design.h"
#include "export/table.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "qt/qt_canvas.h"

namespace {

constexpr const char* ProgramName = "zelvar-cli";

// The options that set the main window's edit boxes, in TEditBox order.
constexpr std::array<const char*, EditBoxCount> EditBoxOptions = {
    "C1",  "L1",      "R1",   "C2",   "L2",   "R2",   "C3",     "L3",   "R3",   "k12",
    "vc1", "rfactor", "tmin", "tmax", "vmin", "vmax", "points", "tol1", "tol2", "attempts",
};

enum class TActionKind { Paint, Plot, Table, Design, Optimize, Inputs, Png, Svg };

struct TAction {
    TActionKind Kind;
    QString File;  // png and svg only
};

struct TActionName {
    const char* Name;
    TActionKind Kind;
    bool TakesFile;
    const char* Help;  // the line of --help's "Actions:"
};

constexpr std::array<TActionName, 8> ActionNames = {{
    {"paint", TActionKind::Paint, false, "a repaint of the plot area (logs nothing)"},
    {"plot", TActionKind::Plot, false, "the Plot button"},
    {"table", TActionKind::Table, false, "Save table: writes kovrin.tab in the current directory"},
    {"design", TActionKind::Design, false, "Apply in the design dialog (with Update: writes the boxes, repaints)"},
    {"optimize", TActionKind::Optimize, false, "the Optimize button; Ctrl-C during the run is Stop"},
    {"inputs", TActionKind::Inputs, false, "prints the twenty edit boxes as Name=text lines"},
    {"png", TActionKind::Png, true, "writes the plot area's picture (761 x 321) as PNG; - is standard output"},
    {"svg", TActionKind::Svg, true, "writes the plot area's picture as SVG; - is standard output"},
}};

// A malformed command line; the message says what is wrong.
struct TUsageError {
    QString Message;
};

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

    void AppendLog(std::string_view text) override
    {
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
    QString Answer;  // what --help or --version asks for; then no action runs
    std::vector<std::pair<TEditBox, std::string>> EditTexts;
    std::vector<std::pair<TDesignBox, std::string>> DesignTexts;
    std::array<bool, 10> Selected{};
    int Criterion = 0;
    bool Update = true;
    std::vector<TAction> Actions;
};

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

std::array<bool, 10> ParseSelection(const QString& list)
{
    std::array<bool, 10> selected{};
    for (const QString& item : list.split(QLatin1Char(','))) {
        int found = -1;
        for (int i = 0; i < 10; ++i)
            if (item.compare(QLatin1String(ElementNames[i]), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            throw TUsageError{QStringLiteral("--select: unknown element '%1' (the elements are "
                                             "C1, L1, R1, C2, L2, R2, C3, L3, R3, K12)")
                                  .arg(item)};
        selected[found] = true;
    }
    return selected;
}

int ParseCriterion(const QString& text)
{
    bool ok = false;
    const int index = text.toInt(&ok);
    if (!ok || index < 0 || index >= static_cast<int>(CriterionNames.size()))
        throw TUsageError{QStringLiteral("--criterion: '%1' is not 0, 1, 2 or 3").arg(text)};
    return index;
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
    for (const QCommandLineOption* option : {&select, &criterion, &mode, &designC1, &designL3, &designC3, &noUpdate})
        parser.addOption(*option);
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
    for (int i = 0; i < EditBoxCount; ++i)
        if (parser.isSet(editOptions[i]))
            line.EditTexts.emplace_back(static_cast<TEditBox>(i), ToLatin1(parser.value(editOptions[i])));
    if (parser.isSet(select))
        line.Selected = ParseSelection(parser.value(select));
    if (parser.isSet(criterion))
        line.Criterion = ParseCriterion(parser.value(criterion));
    if (parser.isSet(mode)) {
        const QStringList numbers = parser.value(mode).split(QLatin1Char(':'));
        if (numbers.size() != 3)
            throw TUsageError{QStringLiteral("--mode: '%1' is not K:L:M").arg(parser.value(mode))};
        line.DesignTexts.emplace_back(TDesignBox::Ek, ToLatin1(numbers[0]));
        line.DesignTexts.emplace_back(TDesignBox::El, ToLatin1(numbers[1]));
        line.DesignTexts.emplace_back(TDesignBox::Em, ToLatin1(numbers[2]));
    }
    const std::array<std::pair<const QCommandLineOption*, TDesignBox>, 3> designOptions = {
        {{&designC1, TDesignBox::Ec1}, {&designL3, TDesignBox::El3}, {&designC3, TDesignBox::Ec3}}};
    for (const auto& [option, box] : designOptions)
        if (parser.isSet(*option))
            line.DesignTexts.emplace_back(box, ToLatin1(parser.value(*option)));
    line.Update = !parser.isSet(noUpdate);
    line.Actions = ParseActions(parser.positionalArguments());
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
        // The action names the format, whatever the file's name says.
        if (!WritePicture(window, action.File, action.Kind == TActionKind::Png ? "png" : "svg"))
            return false;
        break;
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
    // the program, not its path.
    char qtName[] = "zelvar-cli";
    char* qtArgv[] = {qtName, nullptr};
    int qtArgc = 1;
    QGuiApplication app(qtArgc, qtArgv);
    QGuiApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZELVAR_VERSION));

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

    TCliWindow window;
    for (const auto& [box, text] : line.EditTexts)
        window.Text(box) = text;
    for (const auto& [box, text] : line.DesignTexts)
        window.DesignTexts[static_cast<int>(box)] = text;
    window.Selected = line.Selected;
    window.Criterion = line.Criterion;
    window.Update = line.Update;
    InstallWindow(&window);

    return RunWithCheckedOutput([&line, &window] {
        for (const TAction& action : line.Actions)
            if (!RunAction(window, action))
                return false;
        return true;
    });
}
