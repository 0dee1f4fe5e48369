// zelvar-cli in a decimal-comma locale writes, byte for byte, what it writes
// in the C locale: the log, CSV, JSON, circuit files, kovrin.tab, pictures,
// studies, their summaries and figures, the warnings. The German run of the
// suite (tests/CMakeLists.txt) gives this test its locale.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <clocale>
#include <cstring>

#include "tests/cli/cli_fixture.h"

namespace {

struct TOutput {
    int Status = -1;
    QByteArray Out, Err;
    QMap<QString, QByteArray> Files;  // what the run wrote into its folder
};

class CliLocaleTest : public CliTest {
protected:
    // Runs zelvar-cli in a folder of its own (every file it writes is kept),
    // with the test's environment and, when given, another LC_ALL.
    TOutput RunIn(const QString& folder, const QStringList& arguments, const QString& allCategories) const
    {
        QDir().mkpath(folder);
        QProcessEnvironment environment = Environment();
        if (!allCategories.isEmpty())
            environment.insert(QStringLiteral("LC_ALL"), allCategories);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral(ZELVAR_CLI), arguments);
        TOutput output;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return output;
        }
        output.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        output.Out = process.readAllStandardOutput();
        output.Err = process.readAllStandardError();
        for (QDirIterator files(folder, QDir::Files); files.hasNext();) {
            const QString file = files.next();
            output.Files.insert(QFileInfo(file).fileName(), ReadFile(file));
        }
        return output;
    }
};

TEST_F(CliLocaleTest, EveryOutputIsTheSameAsInTheCLocale)
{
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0)
        GTEST_SKIP() << "runs in the decimal-comma run of the suite";
    const QStringList runs[] = {
        {"plot", "csv", "lossy.csv", "json", "lossy.json", "save", "lossy.zelvar", "table", "inputs"},
        {"--R1", "3", "--tmax", "15us", "--points", "1000", "plot", "png", "plot.png", "svg", "plot.svg"},
        {"--R1", "5", "--select", "C2,L2", "--attempts", "3", "optimize", "inputs"},
        {"--mode", "1:4:5", "--design-c1", "2.2e-9", "design", "plot"},
        {"--R1", "3", "--R2", "5", "--R3", "2", "sweep", "C2", "1.5e-11", "2.5e-11", "5"},
        {"--spread", "C1=5,L1=2.5,k12=1", "--seed", "7", "tolerance", "6"},
        {"--spread", "C1=5,L1=2,k12=1", "--summary", "--yield", "99.5", "--png", "study.png", "tolerance", "40"},
        {"--geometric", "sweep", "k12", "0.5", "0.7", "3"},
        {"--k12", "1", "json", "-"},
    };
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TOutput c = RunIn(Path("C"), arguments, QStringLiteral("C"));
        const TOutput german = RunIn(Path("de_DE"), arguments, {});
        EXPECT_EQ(german.Status, c.Status);
        EXPECT_EQ(german.Out.toStdString(), c.Out.toStdString());
        EXPECT_EQ(german.Err.toStdString(), c.Err.toStdString());
        EXPECT_EQ(german.Files.keys(), c.Files.keys());
        for (auto file = c.Files.cbegin(); file != c.Files.cend(); ++file)
            EXPECT_TRUE(german.Files.value(file.key()) == file.value()) << file.key().toStdString();
        QDir(Path("C")).removeRecursively();
        QDir(Path("de_DE")).removeRecursively();
    }
}

}  // namespace
