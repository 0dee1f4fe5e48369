// zelvar-cli run as a program, each test in a temporary directory of its own.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct TRun {
    int Status = -1;  // -1: crashed or timed out
    QStringList Out;  // standard output, one element per line
    QByteArray RawOut;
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

    // Runs zelvar-cli in the temporary directory, with neither a display nor
    // a platform chosen: it must pick the offscreen platform itself. `input`
    // is its standard input.
    TRun Run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        return RunProgram(QStringLiteral(ZELVAR_CLI), arguments, input);
    }

    // The same through a shell that sets the file size limit to `blocks`
    // KiB first, with SIGXFSZ ignored, so that writing past it fails as a
    // full disk does.
    TRun RunWithFileLimit(int blocks, const QStringList& arguments) const
    {
        return RunProgram(QStringLiteral("bash"),
                          QStringList{QStringLiteral("-c"),
                                      QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(blocks),
                                      QStringLiteral(ZELVAR_CLI)}
                              + arguments,
                          {});
    }

private:
    TRun RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // As in a desktop session; without it Qt warns on standard error.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(Dir.path());
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        TRun run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        if (process.exitStatus() == QProcess::NormalExit)
            run.Status = process.exitCode();
        run.RawOut = process.readAllStandardOutput();
        run.Out = SplitLines(QString::fromUtf8(run.RawOut));
        run.Err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};
