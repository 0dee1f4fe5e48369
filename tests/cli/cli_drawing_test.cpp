// zelvar-cli's drawing module: only an action that draws loads it and the
// libraries of Qt Gui, Widgets, Svg and QCustomPlot that it needs; without
// it, such an action fails in one line and every other action runs as before.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"

namespace {

// The files that the dynamic loader opens, as LD_DEBUG=files names them.
const QStringList DrawingFiles = {"file=libQt6Gui.so", "file=libQt6Widgets.so", "file=libQt6Svg.so",
                                  "file=libQCustomPlotQt6.so", "zelvar-cli-drawing.so"};

TEST_F(CliTest, OnlyTheActionsThatDrawLoadTheDrawingLibraries)
{
    QProcessEnvironment environment = Environment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const std::vector<QStringList> plain = {{"--version"},
                                            {"json", "-"},
                                            {"plot", "csv", "-"},
                                            {"--C1", "0", "plot"},
                                            {"sweep", "C1", "1e-9", "2e-9", "3"}};
    for (const QStringList& arguments : plain) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const TRun run = Run(arguments, environment);
        ASSERT_NE(run.Status, -1);
        for (const QString& file : DrawingFiles)
            EXPECT_FALSE(run.Err.contains(file)) << file.toStdString();
    }
    const std::vector<QStringList> drawing = {
        {"png", Path("p.png")}, {"svg", "-"}, {"--png", Path("f.png"), "sensitivity", "C1"}};
    for (const QStringList& arguments : drawing) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const TRun run = Run(arguments, environment);
        EXPECT_EQ(run.Status, 0);
        for (const QString& file : DrawingFiles)
            EXPECT_TRUE(run.Err.contains(file)) << file.toStdString();
    }
}

// A copy of the program in a tree of the test's own (bin/zelvar-cli), whose
// module's place holds nothing or a file that is no module.
struct TModuleCase {
    const char* Name;
    const char* Contents;  // null: no file
    const char* Reason;    // what the loader says of the file
};

class CliModuleTest : public CliTest, public ::testing::WithParamInterface<TModuleCase> {};

TEST_P(CliModuleTest, DrawingFailsInOneLineAndTheRestRuns)
{
    const TModuleCase& module = GetParam();
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("bin")));
    const QString program = Path("bin/zelvar-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVAR_CLI), program));
    const QString place = QDir::cleanPath(
        QDir(Path("bin")).filePath(QFileInfo(QStringLiteral(ZELVAR_CLI)).dir().relativeFilePath(ZELVAR_CLI_MODULE)));
    if (module.Contents != nullptr) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(place).path()));
        WriteFile(place, module.Contents);
    }
    const QString line = QStringLiteral("zelvar-cli: Cannot load the drawing module %1: %1: %2.\n")
                             .arg(place, QLatin1String(module.Reason));
    for (const QStringList& arguments :
         std::vector<QStringList>{{"plot", "png", Path("p.png")},
                                  {"svg", "-"},
                                  {"--png", Path("f.png"), "sweep", "C1", "1e-9", "2e-9", "3"}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const TRun run = RunCopy(program, arguments);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.RawOut.isEmpty());
        EXPECT_EQ(run.Err.toStdString(), line.toStdString());
    }
    EXPECT_FALSE(QFile::exists(Path("p.png")));
    EXPECT_FALSE(QFile::exists(Path("f.png")));
    for (const QStringList& arguments : std::vector<QStringList>{{"json", "-"}, {"--version"}, {"plot"}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const TRun copy = RunCopy(program, arguments), built = Run(arguments);
        EXPECT_EQ(copy.Status, 0);
        EXPECT_EQ(copy.RawOut.toStdString(), built.RawOut.toStdString());
        EXPECT_EQ(copy.Err.toStdString(), built.Err.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, CliModuleTest,
                         ::testing::Values(TModuleCase{"Missing", nullptr,
                                                       "cannot open shared object file: No such file or directory"},
                                           TModuleCase{"NotAModule", "not a module\n", "file too short"}),
                         [](const ::testing::TestParamInfo<TModuleCase>& row) { return std::string(row.param.Name); });

}  // namespace
