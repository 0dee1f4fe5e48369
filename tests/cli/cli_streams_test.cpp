// zelvar-cli's standard streams as a Unix tool's: offscreen whatever the
// environment names, a clean standard error, pictures to standard output,
// and full disks, closed pipes and closed descriptors met with status 1 and
// the reason, or quietly where a tool ends so.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

// The pictures, the plot area's and a study's figure, are the same bytes
// whatever the environment says of screens.
TEST_F(CliTest, PicturesDoNotDependOnTheScreensScaleOrDpi)
{
    const QStringList actions = {"png",         Path("p.png"), "svg", Path("p.svg"), "--R1",  "3", "--png",
                                 Path("f.png"), "sweep",       "C2",  "1e-11",       "3e-11", "5"};
    ASSERT_EQ(Run(actions).Status, 0);
    const QByteArray png = ReadWhole(Path("p.png")), svg = ReadWhole(Path("p.svg")), figure = ReadWhole(Path("f.png"));
    const std::vector<std::vector<std::pair<const char*, const char*>>> screens = {
        {{"QT_SCALE_FACTOR", "2"}},
        {{"QT_FONT_DPI", "200"}},
        {{"QT_SCREEN_SCALE_FACTORS", "2"}},
        {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_SCALE_FACTOR", "3"}, {"QT_USE_PHYSICAL_DPI", "1"}},
    };
    for (const auto& screen : screens) {
        QProcessEnvironment environment = Environment();
        std::string named;
        for (const auto& [name, value] : screen) {
            environment.insert(QLatin1String(name), QLatin1String(value));
            named += std::string(name) + "=" + value + " ";
        }
        SCOPED_TRACE(named);
        ASSERT_EQ(Run(actions, environment).Status, 0);
        EXPECT_TRUE(ReadWhole(Path("p.png")) == png);
        EXPECT_TRUE(ReadWhole(Path("p.svg")) == svg);
        EXPECT_TRUE(ReadWhole(Path("f.png")) == figure);
    }
}

// Whatever platform the environment names, the tool runs offscreen, and an
// argument that looks like one of Qt's is the tool's own.
TEST_F(CliTest, RunsOffscreenWhateverPlatformIsNamed)
{
    ASSERT_EQ(Run({"png", Path("reference.png")}).Status, 0);
    for (const char* platform : {"xcb", "eglfs", "wayland", "vnc", "nonsense"}) {
        SCOPED_TRACE(platform);
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(platform));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        const TRun run = Run({"--tol1", "-reverse", "--tol2", "-platform", "inputs", "png", Path("x.png")},
                             environment);
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        // Only the tool's own lines: the read-back of the two texts.
        EXPECT_EQ(run.Err.toStdString(), "zelvar-cli: warning: --tol1 '-reverse' is read as 0; '-reverse' ignored\n"
                                         "zelvar-cli: warning: --tol2 '-platform' is read as 0; '-platform' ignored\n");
        EXPECT_TRUE(run.Out.contains(QStringLiteral("Etol1=-reverse")));
        EXPECT_TRUE(run.Out.contains(QStringLiteral("Etol2=-platform")));
        EXPECT_EQ(ReadWhole(Path("x.png")), ReadWhole(Path("reference.png")));
        EXPECT_EQ(Run({"--help"}, environment).Status, 0);
    }
}

// Standard error holds only the tool's own lines, also where Qt would warn
// about its runtime folder (a container, cron, ssh).
TEST_F(CliTest, StandardErrorIsCleanWithoutARuntimeFolder)
{
    QTemporaryDir open;
    ASSERT_TRUE(open.isValid());
    QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const char* const folders[] = {nullptr, "/nonexistent/zelvar-runtime", ""};
    for (const char* folder : folders) {
        QProcessEnvironment environment = Environment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (folder != nullptr)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), *folder ? QLatin1String(folder) : open.path());
        SCOPED_TRACE(folder == nullptr ? "unset" : *folder ? folder : "open to all");
        const TRun run = Run({"plot", "table", "png", Path("p.png"), "svg", Path("p.svg")}, environment);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Err.toStdString(), "");
    }
}

// "-" is standard output: the same bytes that a file gets.
TEST_F(CliTest, PictureToStandardOutput)
{
    for (const char* format : {"png", "svg"}) {
        SCOPED_TRACE(format);
        const QString file = Path("picture");
        ASSERT_EQ(Run({"plot", format, file}).Status, 0);
        QByteArray out;
        const TRun run = Run({format, "-"}, Environment(), &out);
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Err, QString());
        EXPECT_GT(out.size(), 1000);
        EXPECT_EQ(out, ReadWhole(file));
        EXPECT_FALSE(QFile::exists(Path("-")));
    }
}

// png writes PNG and svg writes SVG whatever the file's name says.
TEST_F(CliTest, TheActionChoosesTheFormat)
{
    const TRun run = Run({"svg", Path("drawing.png"), "png", Path("image.svg"), "png", Path("image.jpg")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(ReadWhole(Path("drawing.png")).startsWith("<?xml"));
    EXPECT_TRUE(ReadWhole(Path("drawing.png")).contains("<svg"));
    EXPECT_TRUE(ReadWhole(Path("image.svg")).startsWith("\x89PNG\r\n"));
    EXPECT_EQ(ReadWhole(Path("image.jpg")), ReadWhole(Path("image.svg")));
}

struct TFullOutputCase {
    const char* Why;
    QStringList Arguments;
    const char* Output;  // where standard output goes; null: the pipe to the test
    const char* Error;   // the line on standard error
};

void PrintTo(const TFullOutputCase& row, std::ostream* out) { *out << row.Why; }

class CliFullDiskTest : public CliTest, public ::testing::WithParamInterface<TFullOutputCase> {};

// Nothing that failed is reported as success: a write to a full device ends
// the run with status 1 and the reason, and the actions after it are not run.
TEST_P(CliFullDiskTest, ExitsWithStatusOneAndTheReason)
{
    const TFullOutputCase& row = GetParam();
    const QString target = Path("old.png");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), target));
    const TRun run = Run(row.Arguments + QStringList{"table"}, Environment(), nullptr,
                         row.Output != nullptr ? QLatin1String(row.Output) : QString());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, QLatin1String(row.Error) + QLatin1Char('\n'));
    EXPECT_FALSE(QFile::exists(Path("kovrin.tab")));
    // The link to the device is written through, never replaced.
    EXPECT_EQ(QFileInfo(target).symLinkTarget(), QStringLiteral("/dev/full"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList(QStringLiteral("old.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliFullDiskTest,
    ::testing::Values(
        TFullOutputCase{
            "png", {"png", "/dev/full"}, nullptr, "zelvar-cli: Cannot write /dev/full: No space left on device."},
        TFullOutputCase{"svg",
                        {"plot", "svg", "/dev/full"},
                        "/dev/null",
                        "zelvar-cli: Cannot write /dev/full: No space left on device."},
        TFullOutputCase{"png through a link",
                        {"png", "old.png"},
                        nullptr,
                        "zelvar-cli: Cannot write old.png: No space left on device."},
        TFullOutputCase{
            "log", {"plot"}, "/dev/full", "zelvar-cli: Cannot write standard output: No space left on device."},
        TFullOutputCase{
            "inputs", {"inputs"}, "/dev/full", "zelvar-cli: Cannot write standard output: No space left on device."},
        TFullOutputCase{"optimize",
                        {"--select", "C2", "--R1", "5", "optimize"},
                        "/dev/full",
                        "zelvar-cli: Cannot write standard output: No space left on device."},
        TFullOutputCase{"png to standard output",
                        {"png", "-"},
                        "/dev/full",
                        "zelvar-cli: Cannot write standard output: No space left on device."},
        TFullOutputCase{"svg to standard output",
                        {"svg", "-"},
                        "/dev/full",
                        "zelvar-cli: Cannot write standard output: No space left on device."}),
    [](const ::testing::TestParamInfo<TFullOutputCase>& row) {
        std::string name = row.param.Why;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// --help and --version are output like any other.
TEST_F(CliTest, HelpAndVersionToAFullDiskFail)
{
    for (const char* option : {"--help", "--version"}) {
        const TRun run = Run({option}, Environment(), nullptr, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.Status, 1) << option;
        EXPECT_EQ(run.Err, QStringLiteral("zelvar-cli: Cannot write standard output: No space left on device.\n"));
    }
}

// A reader that went away ends the tool at its next write, quietly, by
// SIGPIPE as other Unix tools end, also when the caller ignores or blocks
// the signal.
TEST_F(CliTest, AClosedPipeEndsTheToolQuietly)
{
    struct TPipeCase {
        const char* Why;
        TSignalState Pipe;
    };
    for (const TPipeCase& row :
         {TPipeCase{"default", TSignalState::Default}, TPipeCase{"ignored", TSignalState::Ignored},
          TPipeCase{"blocked", TSignalState::Blocked}}) {
        SCOPED_TRACE(row.Why);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        const TSpawnedRun run = Spawn({"plot", "table"}, ends[1], row.Pipe);
        ::close(ends[1]);
        EXPECT_TRUE(WIFSIGNALED(run.WaitStatus) && WTERMSIG(run.WaitStatus) == SIGPIPE) << "status " << run.WaitStatus;
        EXPECT_EQ(run.Err, QByteArray());
        // The first line already failed: the table was never written.
        EXPECT_FALSE(QFile::exists(Path("kovrin.tab")));
    }
}

// A standard output that is not open at all fails at the first write to it;
// a run that writes nothing there is no failure.
TEST_F(CliTest, AClosedStandardOutputFailsOnlyWhenWrittenTo)
{
    const TSpawnedRun quiet = Spawn({"png", "plot.png"}, -1, TSignalState::Default);
    EXPECT_TRUE(WIFEXITED(quiet.WaitStatus) && WEXITSTATUS(quiet.WaitStatus) == 0) << "status " << quiet.WaitStatus;
    EXPECT_EQ(quiet.Err, QByteArray());
    EXPECT_TRUE(QFile::exists(Path("plot.png")));

    const TSpawnedRun printing = Spawn({"inputs", "table"}, -1, TSignalState::Default);
    EXPECT_TRUE(WIFEXITED(printing.WaitStatus) && WEXITSTATUS(printing.WaitStatus) == 1)
        << "status " << printing.WaitStatus;
    EXPECT_EQ(printing.Err, QByteArray("zelvar-cli: Cannot write standard output: Bad file descriptor.\n"));
    EXPECT_FALSE(QFile::exists(Path("kovrin.tab")));
}

}  // namespace
