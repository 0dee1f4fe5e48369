// zelvar-cli run as a program: what it prints, its exit status, the files
// and pictures it writes, and that it says what the window says.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/main_window.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "app/shell/version.h"
#include "app/shell/window_port.h"
#include "design/design.h"
#include "design/design_window.h"
#include "optimize/optimizer.h"
#include "tests/cli/cli_fixture.h"

namespace {

QStringList ReadFixtureLines(const char* name)
{
    QFile file(QStringLiteral(ZELVAR_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return SplitLines(QString::fromLatin1(file.readAll()).remove(QLatin1Char('\r')));
}

QStringList ToLines(const std::vector<std::string>& log)
{
    QStringList lines;
    for (const std::string& entry : log)
        lines += QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())).split(QStringLiteral("\r\n"));
    return lines;
}

QImage Pixels(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

constexpr QRgb Black = 0xFF000000, White = 0xFFFFFFFF, Yellow = 0xFFFFFF00;

// The window and the tool run the same Plot: the lines that the button
// appends to the log are the lines that "zelvar-cli plot" prints, and both
// are the independent model's log of the default circuit.
TEST_F(CliTest, PlotPrintsTheLinesThatThePlotButtonAppends)
{
    State = TAnalysisState{};
    std::vector<QString> boxes;
    const TErrorReporter keep = ErrorReporter;
    ErrorReporter = [&boxes](QWidget*, const QString&, const QString& text) { boxes.push_back(text); };
    QStringList appended;
    {
        TForm1 form1;
        TForm2 form2;
        form1.SetDesignWindow(&form2);
        InstallWindow(&form1);
        form1.show();
        QApplication::processEvents();  // the first paint
        auto* memo = form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        auto* plot = form1.findChild<QPushButton*>(QStringLiteral("Bplot"));
        ASSERT_NE(memo, nullptr);
        ASSERT_NE(plot, nullptr);
        const QStringList before = memo->toPlainText().split(QLatin1Char('\n'));
        plot->click();
        QApplication::processEvents();
        appended = memo->toPlainText().split(QLatin1Char('\n')).mid(before.size());
        InstallWindow(nullptr);
    }
    ErrorReporter = keep;
    EXPECT_TRUE(boxes.empty());

    const TRun run = Run({QStringLiteral("plot")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QString());
    ASSERT_FALSE(appended.isEmpty());
    EXPECT_EQ(run.Out, appended);
    EXPECT_EQ(run.Out, ReadFixtureLines("default-plot.log"));
}

// Save table: the log lines and the table file of the independent model.
TEST_F(CliTest, TableWritesKovrinTabInTheCurrentDirectory)
{
    const TRun run = Run({QStringLiteral("table")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, ReadFixtureLines("default-table.log"));
    QFile written(Path("kovrin.tab"));
    QFile expected(QStringLiteral(ZELVAR_FIXTURES "/default-kovrin.tab"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected.readAll());
}

// The optimizer in the tool is the handler the headless port drives in this
// process, draw for draw: a second run on the same start continues the
// generator where the first one stopped.
TEST_F(CliTest, OptimizeTwiceContinuesTheGeneratorAsInOneProgram)
{
    State = TAnalysisState{};
    RandomSeed = 0;
    THeadlessWindow window;
    window.Selected[3] = window.Selected[4] = true;  // C2, L2
    window.Text(TEditBox::Er1) = "5";
    InstallWindow(&window);
    RunHandler(BoptimizeClick);
    const auto firstRun = static_cast<qsizetype>(window.Log.size());
    RunHandler(BoptimizeClick);
    InstallWindow(nullptr);
    ASSERT_TRUE(window.ErrorBoxes.empty());
    const QStringList expected = ToLines(window.Log);

    const TRun run = Run({"--select", "C2,L2", "--R1", "5", "optimize", "optimize"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, expected);
    // The second run is not a repetition of the first.
    EXPECT_NE(expected.mid(0, firstRun), expected.mid(firstRun));
}

// optimize then inputs: the optimizer's lines, then the edit boxes holding
// the best circuit found, of which only the selected elements moved.
TEST_F(CliTest, OptimizeThenInputsPrintsTheBestCircuit)
{
    const TRun run = Run({"--select", "L2,C2", "--R1", "5", "optimize", "inputs"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    ASSERT_GT(run.Out.size(), EditBoxCount + 3);
    EXPECT_EQ(run.Out.mid(0, 3), QStringList({"Selected C2", "Selected L2", "Optimizing..."}));
    const qsizetype inputs = run.Out.size() - EditBoxCount;
    const QStringList summary = run.Out.filter(QStringLiteral("Optimization complete. "));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_LT(run.Out.indexOf(summary[0]), inputs);
    EXPECT_FALSE(summary[0].endsWith(QStringLiteral(" 0 accepted."))) << summary[0].toStdString();

    // An accepted try writes all ten element boxes in FormatCompact.
    std::array<std::string, EditBoxCount> unmoved;
    for (int i = 0; i < EditBoxCount; ++i)
        unmoved[i] = EditBoxDefaults[i];
    unmoved[static_cast<int>(TEditBox::Er1)] = "5";
    for (int i = 0; i < static_cast<int>(ElementNames.size()); ++i)
        unmoved[i] = FormatCompact(ReadNumber(unmoved[i]));
    for (int i = 0; i < EditBoxCount; ++i) {
        const QString line = run.Out[inputs + i];
        const QString name = QLatin1String(EditBoxNames[i]) + QLatin1Char('=');
        ASSERT_TRUE(line.startsWith(name)) << line.toStdString();
        const std::string text = line.mid(name.size()).toStdString();
        const auto box = static_cast<TEditBox>(i);
        if (box == TEditBox::Ec2 || box == TEditBox::El2)
            EXPECT_NE(text, unmoved[i]) << name.toStdString();
        else
            EXPECT_EQ(text, unmoved[i]) << name.toStdString();
    }
}

// The design report holds micro signs, Latin-1 in the log: the tool prints
// them in UTF-8, and otherwise the lines of the Apply in this process.
TEST_F(CliTest, DesignPrintsTheReportInUtf8)
{
    State = TAnalysisState{};
    THeadlessWindow window;
    window.DesignTexts[static_cast<int>(TDesignBox::Em)] = "5";
    window.DesignTexts[static_cast<int>(TDesignBox::El)] = "4";
    InstallWindow(&window);
    RunHandler(BapplyClick);
    InstallWindow(nullptr);
    ASSERT_TRUE(window.ErrorBoxes.empty());

    const TRun run = Run({"--mode", "1:4:5", "design"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, ToLines(window.Log));
    EXPECT_TRUE(run.Out.join('\n').contains(QString::fromUtf8("\u00b5H"))) << run.Out.join('\n').toStdString();
}

// Ctrl-C during optimize is the Stop button: the run logs "Interrupted",
// puts back its best circuit and reports it, and the tool ends normally.
TEST_F(CliTest, InterruptDuringOptimizeIsTheStopButton)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Dir.path());
    // Attempts so many that only Stop ends the run.
    process.start(QStringLiteral(ZELVAR_CLI),
                  {"--select", "C2,L2", "--R1", "5", "--attempts", "1e9", "optimize", "inputs"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    while (!out.contains("Optimizing...\n") && process.waitForReadyRead(30000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Optimizing...\n"));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the run did not stop";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList lines = SplitLines(QString::fromUtf8(out + process.readAllStandardOutput()));
    const qsizetype interrupted = lines.indexOf(QStringLiteral("Interrupted"));
    ASSERT_GE(interrupted, 0);
    ASSERT_GT(lines.size(), interrupted + 1);
    EXPECT_TRUE(lines[interrupted + 1].startsWith(QStringLiteral("Optimization complete. ")));
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("Etentativas=")));
}

// A run that finds nothing (nothing selected, a hundred million attempts per
// level) still hears Ctrl-C, as Stop, and SIGTERM, as Stop that ends the
// program with status 143 and skips the remaining actions. (How soon a run
// hears Stop is BM_StopHeard's measure.)
struct TSignalCase {
    int Signal;
    int Status;
    bool InputsPrinted;
};

class CliSignalTest : public CliTest, public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(CliSignalTest, ASignalStopsARunThatAcceptsNothing)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Dir.path());
    process.start(QStringLiteral(ZELVAR_CLI), {"--attempts", "100000000", "optimize", "inputs"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    while (!out.contains("Optimizing...\n") && process.waitForReadyRead(30000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Optimizing...\n"));
    QThread::msleep(200);
    ::kill(static_cast<pid_t>(process.processId()), GetParam().Signal);
    while (!out.contains("Interrupted\n") && process.waitForReadyRead(60000))
        out += process.readAllStandardOutput();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the run did not stop";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), GetParam().Status);
    const QStringList lines = SplitLines(QString::fromUtf8(out + process.readAllStandardOutput()));
    const qsizetype interrupted = lines.indexOf(QStringLiteral("Interrupted"));
    ASSERT_GE(interrupted, 0);
    ASSERT_GT(lines.size(), interrupted + 1);
    EXPECT_TRUE(lines[interrupted + 1].startsWith(QStringLiteral("Optimization complete. ")));
    EXPECT_TRUE(lines[interrupted + 1].endsWith(QStringLiteral(" tries, 0 accepted.")));
    // The summary is followed by the peak report of the best circuit.
    EXPECT_EQ(lines.filter(QStringLiteral("Energy remaining: ")).size(), 1);
    EXPECT_EQ(lines.back().startsWith(QStringLiteral("Etentativas=")), GetParam().InputsPrinted);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(TSignalCase{SIGINT, 0, true}, TSignalCase{SIGTERM, 143, false}));

// An optimize run draws its accepted tries only when a later action saves
// the picture; drawing or not, it prints the same, and the picture saved
// after it is the one that a run drawing everything shows.
TEST_F(CliTest, OptimizeDrawsOnlyForALaterPicture)
{
    const QStringList run = {"--select", "C2,L2", "--R1", "5", "optimize", "inputs"};
    const TRun plain = Run(run);
    const TRun pictured = Run(run + QStringList{"png", Path("after.png")});
    const TRun drawnFirst = Run(QStringList{"--select", "C2,L2", "--R1", "5", "png", Path("before.png"), "optimize",
                                            "inputs", "png", Path("both.png")});
    ASSERT_EQ(plain.Status, 0);
    ASSERT_EQ(pictured.Status, 0);
    ASSERT_EQ(drawnFirst.Status, 0);
    EXPECT_EQ(pictured.Out, plain.Out);
    EXPECT_EQ(drawnFirst.Out, plain.Out);
    EXPECT_EQ(Pixels(Path("after.png")), Pixels(Path("both.png")));
}

// The optimizer's workers change nothing that the tool prints.
TEST_F(CliTest, JobsGiveTheSameOutput)
{
    const QStringList arguments = {"--select", "C2,L2,L3", "--R1", "5", "--criterion", "3", "optimize", "inputs"};
    const TRun one = Run(QStringList{"--jobs", "1"} + arguments);
    ASSERT_EQ(one.Status, 0) << one.Err.toStdString();
    for (const char* jobs : {"2", "4", "16"}) {
        const TRun many = Run(QStringList{"--jobs", jobs} + arguments);
        EXPECT_EQ(many.Status, 0);
        EXPECT_EQ(many.Out, one.Out) << jobs;
    }
}

// Each option fills its own edit box, and the texts are kept as typed.
TEST_F(CliTest, OptionsSetTheirEditBoxes)
{
    // clang-format off
    const char* const options[EditBoxCount] = {
        "C1",  "L1",      "R1",   "C2",   "L2",   "R2",   "C3",     "L3",   "R3",   "k12",
        "vc1", "rfactor", "tmin", "tmax", "vmin", "vmax", "points", "tol1", "tol2", "attempts",
    };
    // clang-format on
    QStringList arguments;
    QStringList expected;
    for (int i = 0; i < EditBoxCount; ++i) {
        const QString text = QStringLiteral("-%1e-%2").arg(i + 1).arg(i);  // negative texts too
        arguments << QStringLiteral("--") + QLatin1String(options[i]) << text;
        expected << QLatin1String(EditBoxNames[i]) + QLatin1Char('=') + text;
    }
    arguments << QStringLiteral("inputs");
    const TRun run = Run(arguments);
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, expected);
}

TEST_F(CliTest, InputsWithoutOptionsPrintsTheDefaultTexts)
{
    QStringList expected;
    for (int i = 0; i < EditBoxCount; ++i)
        expected << QLatin1String(EditBoxNames[i]) + QLatin1Char('=') + QLatin1String(EditBoxDefaults[i]);
    const TRun run = Run({QStringLiteral("inputs")});
    ASSERT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, expected);
}

// An error box ends the tool: its text on standard error, status 1, and
// the actions after it are not run.
TEST_F(CliTest, ErrorBoxEndsTheRunWithStatusOne)
{
    const TRun run = Run({"--k12", "1", "plot"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, QStringLiteral("zelvar-cli: Floating point division by zero.\n"));
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.join('\n').toStdString();

    const TRun later = Run({"--k12", "1", "inputs", "paint", "inputs"});
    EXPECT_EQ(later.Status, 1);
    EXPECT_EQ(later.Err, QStringLiteral("zelvar-cli: Floating point division by zero.\n"));
    EXPECT_EQ(later.Out.size(), EditBoxCount);
}

// Files that cannot be written end the run like an error box.
TEST_F(CliTest, UnwritableFilesEndTheRunWithStatusOne)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("kovrin.tab")));
    const TRun table = Run({"table", "inputs"});
    EXPECT_EQ(table.Status, 1);
    // One line: the export's text for the system's error, with its full stop.
    EXPECT_TRUE(table.Err.startsWith(QStringLiteral("zelvar-cli: ")) && table.Err.endsWith(QStringLiteral(".\n"))
                && table.Err.count(QLatin1Char('\n')) == 1)
        << table.Err.toStdString();
    EXPECT_FALSE(table.Out.filter(QStringLiteral("Output VC1:")).isEmpty());
    EXPECT_TRUE(table.Out.filter(QStringLiteral("Ec1=")).isEmpty());

    // The reason follows the name.
    const QString nowhere = Path("missing/plot.png");
    const TRun png = Run({"png", nowhere, "inputs"});
    EXPECT_EQ(png.Status, 1);
    EXPECT_EQ(png.Err, QStringLiteral("zelvar-cli: Cannot write %1: No such file or directory.\n").arg(nowhere));
    EXPECT_TRUE(png.Out.isEmpty());
}

// The design's Update writes the designed circuit and repaints: the picture
// is that of a paint of the designed texts, not the default one.
TEST_F(CliTest, DesignThenPngShowsTheDesignedCircuit)
{
    const QStringList mode = {"--mode", "1:4:5"};
    const TRun designed = Run(mode + QStringList{"design", "inputs"});
    ASSERT_EQ(designed.Status, 0) << designed.Err.toStdString();
    ASSERT_GE(designed.Out.size(), EditBoxCount);
    const QStringList boxes = designed.Out.mid(designed.Out.size() - EditBoxCount);
    // clang-format off
    const char* const options[EditBoxCount] = {
        "C1",  "L1",      "R1",   "C2",   "L2",   "R2",   "C3",     "L3",   "R3",   "k12",
        "vc1", "rfactor", "tmin", "tmax", "vmin", "vmax", "points", "tol1", "tol2", "attempts",
    };
    // clang-format on
    QStringList paintDesigned;
    for (int i = 0; i < EditBoxCount; ++i)
        paintDesigned << QStringLiteral("--") + QLatin1String(options[i]) << boxes[i].section(QLatin1Char('='), 1);
    paintDesigned << QStringLiteral("png") << Path("reference.png");

    ASSERT_EQ(Run(mode + QStringList{"design", "png", Path("d.png")}).Status, 0);
    ASSERT_EQ(Run(paintDesigned).Status, 0);
    ASSERT_EQ(Run({"png", Path("default.png")}).Status, 0);
    // Without Update nothing is written: png paints the default circuit.
    ASSERT_EQ(Run(mode + QStringList{"--no-update", "design", "png", Path("kept.png")}).Status, 0);

    const QImage picture = Pixels(Path("d.png"));
    ASSERT_EQ(picture.size(), QSize(761, 321));
    EXPECT_EQ(picture.pixel(0, 0), White);       // border
    EXPECT_EQ(picture.pixel(40, 200), Black);    // background
    EXPECT_EQ(picture.pixel(80, 20), Yellow);    // vertical axis
    EXPECT_EQ(picture.pixel(600, 301), Yellow);  // time axis
    EXPECT_EQ(picture, Pixels(Path("reference.png")));
    EXPECT_NE(picture, Pixels(Path("default.png")));
    EXPECT_EQ(Pixels(Path("kept.png")), Pixels(Path("default.png")));
}

// png before anything was painted paints first, as the window's first show.
TEST_F(CliTest, PngBeforeAnyPaintPaintsFirst)
{
    ASSERT_EQ(Run({"png", Path("first.png")}).Status, 0);
    ASSERT_EQ(Run({"paint", "png", Path("painted.png")}).Status, 0);
    ASSERT_EQ(Run({"table", "png", Path("table.png")}).Status, 0);
    const QImage first = Pixels(Path("first.png"));
    EXPECT_EQ(first.pixel(80, 20), Yellow);
    EXPECT_EQ(first, Pixels(Path("painted.png")));
    EXPECT_EQ(first, Pixels(Path("table.png")));
}

// The SVG is a valid drawing of the plot area that, rendered at the area's
// size, looks like the image: the recording replays the same canvas calls.
TEST_F(CliTest, SvgWritesAValidDrawingOfThePicture)
{
    const TRun run = Run({"plot", "svg", Path("plot.svg"), "png", Path("plot.png")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    QSvgRenderer renderer(Path("plot.svg"));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 761, 321));
    QFile file(Path("plot.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    for (const char* colour : {"#ff0000", "#00ff00", "#ffff00", "#ffffff", "#000000"})
        EXPECT_TRUE(svg.contains(colour)) << colour;

    QImage drawn(761, 321, QImage::Format_RGB32);
    drawn.fill(Qt::blue);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    // The renderer antialiases, so compare colours loosely, pixel by pixel.
    const QImage image = Pixels(Path("plot.png"));
    int alike = 0;
    for (int y = 0; y < 321; ++y)
        for (int x = 0; x < 761; ++x) {
            const QColor a = drawn.pixelColor(x, y), b = image.pixelColor(x, y);
            alike += std::abs(a.red() - b.red()) < 96 && std::abs(a.green() - b.green()) < 96
                     && std::abs(a.blue() - b.blue()) < 96;
        }
    EXPECT_GT(alike, 761 * 321 * 95 / 100);
}

TEST_F(CliTest, VersionAndHelp)
{
    const TRun version = Run({QStringLiteral("--version")});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, QStringList(QStringLiteral("zelvar-cli " ZELVAR_VERSION)));

    const TRun help = Run({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, QString());
    // The program's name, not the path it was started by.
    EXPECT_EQ(help.Out.value(0), QStringLiteral("Usage: zelvar-cli [options] ACTION..."));
    const QString text = help.Out.join(QLatin1Char('\n'));
    for (const char* word :
         {"--k12 <TEXT>", "--select", "--mode <K:L:M>", "--no-update", "--jobs <N>", "\n  png FILE ", "\n  table "})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
    // Qt takes no options here, so it offers no help on them.
    EXPECT_FALSE(text.contains(QStringLiteral("help-all")));
    EXPECT_EQ(Run({QStringLiteral("-h")}).Out, help.Out);
}

// Option names in any case, as circuit files read names, and a near miss
// answered with the option meant; values keep their case.
TEST_F(CliTest, TakesOptionsInAnyCaseAndSuggestsTheNearestName)
{
    const TRun any = Run({"--c1", "2.2E-9", "--K12=0.5", "--RFactor", "1e3", "--SELECT", "c2,l2", "inputs"});
    ASSERT_EQ(any.Status, 0) << any.Err.toStdString();
    EXPECT_EQ(any.Err, QString());
    EXPECT_TRUE(any.Out.contains(QStringLiteral("Ec1=2.2E-9")));
    EXPECT_TRUE(any.Out.contains(QStringLiteral("Ek12=0.5")));
    EXPECT_TRUE(any.Out.contains(QStringLiteral("Ert=1e3")));
    const struct {
        QStringList Arguments;
        const char* Message;
    } misses[] = {
        {{"--tmx", "1", "plot"}, "Unknown option 'tmx'; did you mean --tmax?"},
        {{"--c11", "1", "plot"}, "Unknown option 'c11'; did you mean --C1?"},
        {{"--spred", "C1=5", "tolerance", "2"}, "Unknown option 'spred'; did you mean --spread?"},
        {{"--distrbution", "normal", "tolerance", "2"}, "Unknown option 'distrbution'; did you mean --distribution?"},
        {{"-platform", "xcb", "plot"}, "Unknown option 'platform'."},
        {{"sweep", "k12", "-1", "1", "3"}, "Unknown option '1'."},
    };
    for (const auto& miss : misses) {
        SCOPED_TRACE(miss.Arguments.join(' ').toStdString());
        const TRun run = Run(miss.Arguments);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err, QStringLiteral("zelvar-cli: %1\nTry 'zelvar-cli --help' for more information.\n")
                               .arg(QLatin1String(miss.Message)));
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

// --help fits a terminal of 80 columns.
TEST_F(CliTest, HelpFitsEightyColumns)
{
    const TRun help = Run({"--help"});
    ASSERT_EQ(help.Status, 0);
    ASSERT_GT(help.Out.size(), 20);
    for (const QString& line : help.Out)
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

struct TUsageCase {
    const char* Why;
    QStringList Arguments;
};

void PrintTo(const TUsageCase& row, std::ostream* out) { *out << row.Why; }

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<TUsageCase> {};

// A malformed command line runs nothing: a usage error and status 2.
TEST_P(CliUsageTest, ExitsWithStatusTwo)
{
    const TRun run = Run(GetParam().Arguments);
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.join('\n').toStdString();
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("zelvar-cli: "))) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("--help"))) << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("kovrin.tab")));
}

INSTANTIATE_TEST_SUITE_P(Cli, CliUsageTest,
                         ::testing::Values(TUsageCase{"no action", {}},
                                           TUsageCase{"unknown option", {"--C4", "1", "table"}},
                                           TUsageCase{"option without its value", {"table", "--C1"}},
                                           TUsageCase{"unknown action", {"table", "draw"}},
                                           TUsageCase{"png without a file", {"table", "png"}},
                                           TUsageCase{"svg without a file", {"svg"}},
                                           TUsageCase{"Qt's platform option", {"-platform", "xcb", "table"}},
                                           TUsageCase{"Qt's style option", {"table", "-style", "fusion"}},
                                           TUsageCase{"Qt's help of its own options", {"--help-all"}},
                                           TUsageCase{"unknown element", {"--select", "C2,X9", "table"}},
                                           TUsageCase{"empty selection", {"--select", "", "table"}},
                                           TUsageCase{"criterion out of range", {"--criterion", "4", "table"}},
                                           TUsageCase{"criterion not a number", {"--criterion", "max", "table"}},
                                           TUsageCase{"mode of two numbers", {"--mode", "1:2", "table"}},
                                           TUsageCase{"no workers", {"--jobs", "0", "table"}},
                                           TUsageCase{"workers not a number", {"--jobs", "all", "table"}}),
                         [](const ::testing::TestParamInfo<TUsageCase>& row) {
                             std::string name = row.param.Why;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
