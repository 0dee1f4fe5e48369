// The window program zelvar run as a program: what it answers without a
// display, that a platform which shows nothing is refused at once, that a
// display which cannot be opened is one line and status 1, and that its
// screenshot meets a file size limit as a write error.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/version.h"

namespace {

struct TProgramCase {
    const char* Why;
    const char* Platform;  // QT_QPA_PLATFORM; null: unset
    QStringList Arguments;
    int Status;
    const char* OutStart;     // how standard output begins; empty: nothing
    const char* ErrContains;  // what standard error says; empty: nothing
};

void PrintTo(const TProgramCase& row, std::ostream* out) { *out << row.Why; }

class WindowProgramTest : public ::testing::TestWithParam<TProgramCase> {};

TEST_P(WindowProgramTest, AnswersWithoutADisplay)
{
    const TProgramCase& row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    if (row.Platform != nullptr)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(row.Platform));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(ZELVAR_WINDOW), row.Arguments);
    // A window that never ends would fail here, not hang the suite.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "zelvar did not end";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), row.Status);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const qsizetype start = *row.OutStart == '\0' ? out.size() : static_cast<qsizetype>(std::strlen(row.OutStart));
    EXPECT_EQ(out.left(start).toStdString(), row.OutStart);
    if (*row.ErrContains == '\0') {
        EXPECT_EQ(err.toStdString(), "");
    } else {
        EXPECT_TRUE(err.contains(QLatin1String(row.ErrContains))) << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowProgramTest,
    ::testing::Values(
        TProgramCase{"version", nullptr, {"--version"}, 0, "zelvar " ZELVAR_VERSION "\n", ""},
        TProgramCase{"help", nullptr, {"--help"}, 0, "Usage: zelvar [OPTION]...\n", ""},
        TProgramCase{"short help", nullptr, {"-h"}, 0, "Usage: zelvar [OPTION]...\n", ""},
        // Answered before Qt would look for the display that it names.
        TProgramCase{
            "version with a platform of no display", "xcb", {"--version"}, 0, "zelvar " ZELVAR_VERSION "\n", ""},
        TProgramCase{"no display", nullptr, {}, 1, "", "zelvar-cli"},
        TProgramCase{"offscreen", "offscreen", {}, 2, "", "Run zelvar-cli"},
        TProgramCase{"offscreen by Qt's option", "offscreen", {"-platform", "offscreen"}, 2, "", "Run zelvar-cli"},
        TProgramCase{
            "screenshot without a file", "offscreen", {"--screenshot"}, 2, "", "--screenshot needs a file name"}),
    [](const ::testing::TestParamInfo<TProgramCase>& row) {
        std::string name = row.param.Why;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Runs zelvar in dir with the environment less DISPLAY, WAYLAND_DISPLAY,
// QT_QPA_PLATFORM and XDG_RUNTIME_DIR, plus `set`; through bash with a file
// size limit of `blocks` KiB when it is not negative.
struct TWindowRun {
    int Status = -1;  // -1: it did not end normally
    QString Err;
};

TWindowRun RunWindow(const QString& dir, const std::vector<std::pair<const char*, const char*>>& set,
                     const QStringList& arguments, int blocks = -1)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1String(variable));
    for (const auto& [name, value] : set)
        environment.insert(QLatin1String(name), QLatin1String(value));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir);
    if (blocks < 0)
        process.start(QStringLiteral(ZELVAR_WINDOW), arguments);
    else
        process.start(QStringLiteral("bash"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -f %1; exec \"$0\" \"$@\"").arg(blocks),
                                  QStringLiteral(ZELVAR_WINDOW)}
                          + arguments);
    TWindowRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.Status = process.exitCode();
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A platform that cannot start (a display with no server, a platform that is
// not installed) is one line that says so and how to run the tool, and
// status 1: no core dump, no advice to reinstall.
TEST(WindowProgram, ADisplayThatCannotBeOpenedIsOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *Platform, *Display, *Wayland;
    } cases[] = {
        {"xcb", ":2147", ""},
        {"", ":2147", ""},
        {"wayland", "", ""},
        {"", "", "no-such-wayland-display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Platform) + " " + c.Display + " " + c.Wayland);
        std::vector<std::pair<const char*, const char*>> set;
        for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", c.Platform}, std::pair{"DISPLAY", c.Display},
                                          std::pair{"WAYLAND_DISPLAY", c.Wayland}})
            if (*value != '\0')
                set.emplace_back(name, value);
        const TWindowRun run = RunWindow(dir.path(), set, {});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err.toStdString(), std::string("zelvar: no display could be opened (QT_QPA_PLATFORM=")
                                             + c.Platform + ", DISPLAY=" + c.Display + ", WAYLAND_DISPLAY=" + c.Wayland
                                             + "); run it on a virtual display (xvfb-run zelvar) or use zelvar-cli\n");
    }
}

// The offscreen screenshot says nothing of Qt's setting (no runtime folder
// named), and under a file size limit it fails as on a full disk, leaving
// no temporary file.
TEST(WindowProgram, ScreenshotIsQuietAndMeetsAFileSizeLimitAsAWriteError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::pair<const char*, const char*>> offscreen = {{"QT_QPA_PLATFORM", "offscreen"}};
    const TWindowRun shot = RunWindow(dir.path(), offscreen, {QStringLiteral("--screenshot"), QStringLiteral("a.png")});
    EXPECT_EQ(shot.Status, 0);
    EXPECT_EQ(shot.Err.toStdString(), "");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.png"))));
    const TWindowRun limited = RunWindow(dir.path(), offscreen,
                                         {QStringLiteral("--screenshot"), QStringLiteral("b.png")}, 0);
    EXPECT_EQ(limited.Status, 1);
    EXPECT_EQ(limited.Err.toStdString(), "zelvar: cannot write b.png: File too large\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("a.png")}));
}

}  // namespace
