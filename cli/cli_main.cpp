// zelvar-cli: the main window's buttons from the command line. It runs the
// same handlers as the windows, on the same state, through the same window
// port that the tests use, and prints what the log would show.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>

#include <array>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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
// clang-format off
constexpr std::array<const char*, EditBoxCount> EditBoxOptions = {
    "C1", "L1", "R1", "C2", "L2", "R2", "C3", "L3", "R3", "k12",
    "vc1", "rfactor", "tmin", "tmax", "vmin", "vmax", "points", "tol1", "tol2", "attempts",
};
// clang-format on

enum class TActionKind { Paint, Plot, Table, Design, Optimize, Inputs, Png, Svg };

struct TAction {
    TActionKind Kind;
    QString File;  // png and svg only
};

struct TActionName {
    const char* Name;
    TActionKind Kind;
    bool TakesFile;
};

constexpr std::array<TActionName, 8> ActionNames = {{
    {"paint", TActionKind::Paint, false},
    {"plot", TActionKind::Plot, false},
    {"table", TActionKind::Table, false},
    {"design", TActionKind::Design, false},
    {"optimize", TActionKind::Optimize, false},
    {"inputs", TActionKind::Inputs, false},
    {"png", TActionKind::Png, true},
    {"svg", TActionKind::Svg, true},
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

    void AppendLog(std::string_view text) override
    {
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
    std::vector<std::pair<TEditBox, std::string>> EditTexts;
    std::vector<std::pair<TDesignBox, std::string>> DesignTexts;
    std::array<bool, ElementCount> Selected{};
    int Criterion = 0;
    bool Update = true;
    std::vector<TAction> Actions;
};

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

std::array<bool, ElementCount> ParseSelection(const QString& list)
{
    std::array<bool, ElementCount> selected{};
    for (const QString& item : list.split(QLatin1Char(','))) {
        int found = -1;
        for (int i = 0; i < ElementCount; ++i)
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
    for (const QCommandLineOption* option : {&select, &criterion, &mode, &designC1, &designL3, &designC3, &noUpdate})
        parser.addOption(*option);
    parser.addPositionalArgument(
        QStringLiteral("ACTION"),
        QStringLiteral("paint, plot, table (writes kovrin.tab), design, optimize (Ctrl-C is Stop), inputs "
                       "(prints the edit boxes), png FILE, svg FILE (the plot area's picture)."),
        QStringLiteral("ACTION..."));

    if (!parser.parse(arguments))
        throw TUsageError{parser.errorText()};
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();

    TCommandLine line;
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
        PrintLine(stdout, QLatin1String(EditBoxNames[i]) + QLatin1Char('=')
                              + FromLatin1(window.EditText(static_cast<TEditBox>(i))));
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

    TCliWindow window;
    for (const auto& [box, text] : line.EditTexts)
        window.Text(box) = text;
    for (const auto& [box, text] : line.DesignTexts)
        window.DesignTexts[static_cast<int>(box)] = text;
    window.Selected = line.Selected;
    window.Criterion = line.Criterion;
    window.Update = line.Update;
    InstallWindow(&window);

    for (const TAction& action : line.Actions)
        if (!RunAction(window, action))
            return 1;
    std::fflush(stdout);
    return 0;
}
