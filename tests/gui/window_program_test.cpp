// The window program zelvar run as a program: what it answers without a
// display, and that a platform which shows nothing is refused at once.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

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

}  // namespace
