// zelvar-cli run as a program from the GUI suite: a temporary directory to
// run it in, and its output, error text and exit status.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct TRun {
    int Status = -1;  // -1: crashed or timed out
    QStringList Out;  // standard output, one element per line
    QString Err;
};

inline QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

class CliTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;

    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }

    // Sets up a run of zelvar-cli in the temporary directory, with neither a
    // display nor a platform chosen: it must pick the offscreen platform itself.
    void Prepare(QProcess& process) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // As in a desktop session; without it Qt warns on standard error.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(Dir.path());
    }

    TRun Run(const QStringList& arguments) const
    {
        QProcess process;
        Prepare(process);
        process.start(QStringLiteral(ZELVAR_CLI), arguments);
        TRun run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        if (process.exitStatus() == QProcess::NormalExit)
            run.Status = process.exitCode();
        run.Out = SplitLines(QString::fromUtf8(process.readAllStandardOutput()));
        run.Err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};
