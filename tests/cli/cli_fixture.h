// zelvar-cli run as a program, each test in a temporary directory of its own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/files.h"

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

    // Neither a display nor a platform chosen: the tool must pick the
    // offscreen platform itself. The locale is the test's (a decimal-comma
    // one in the German run), but for the messages: C keeps the system's
    // error texts in English.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
        // Tests run as a task of a Slurm job array see no array of their own.
        for (const char* name :
             {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_MAX"})
            environment.remove(QLatin1String(name));
        return environment;
    }

    // Sets up a run of zelvar-cli in the temporary directory, in the
    // environment of Environment(), for a test that drives the process itself.
    void Prepare(QProcess& process) const
    {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(Dir.path());
    }

    // Runs zelvar-cli in the temporary directory; `input` is its standard input.
    TRun Run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        return RunProgram(QStringLiteral(ZELVAR_CLI), arguments, Environment(), input);
    }

    // Runs the copy of zelvar-cli at `program` in the same way.
    TRun RunCopy(const QString& program, const QStringList& arguments) const
    {
        return RunProgram(program, arguments, Environment(), {});
    }

    // The same through a shell that sets the file size limit to `blocks`
    // KiB first; SIGXFSZ as the shell leaves it (its default ends the
    // process), so that the tool itself must make the limit a write error.
    // With outputFile, standard output goes to that file, under the limit too.
    TRun RunWithFileLimit(int blocks, const QStringList& arguments, const QString& outputFile = {}) const
    {
        return RunProgram(QStringLiteral("bash"),
                          QStringList{QStringLiteral("-c"),
                                      QStringLiteral("ulimit -f %1; exec \"$0\" \"$@\"").arg(blocks),
                                      QStringLiteral(ZELVAR_CLI)}
                              + arguments,
                          Environment(), {}, outputFile);
    }

    // With out, the bytes of standard output; with outputFile, standard
    // output goes to that file instead.
    TRun Run(const QStringList& arguments, const QProcessEnvironment& environment, QByteArray* out = nullptr,
             const QString& outputFile = {}) const
    {
        TRun run = RunProgram(QStringLiteral(ZELVAR_CLI), arguments, environment, {}, outputFile);
        if (out != nullptr)
            *out = run.RawOut;
        return run;
    }

    enum class TSignalState { Default, Ignored, Blocked };

    struct TSpawnedRun {
        int WaitStatus = -1;  // as waitpid gives it
        QByteArray Err;
    };

    // Runs zelvar-cli in the temporary directory with its standard output on
    // the descriptor output (none when negative) and SIGPIPE as a caller
    // may leave it to the program.
    TSpawnedRun Spawn(std::vector<std::string> words, int output, TSignalState pipe) const
    {
        const QByteArray errors = QFile::encodeName(Path("errors"));
        const QByteArray folder = QFile::encodeName(Dir.path());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        else
            posix_spawn_file_actions_addclose(&actions, 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t mask;
        sigemptyset(&mask);
        if (pipe == TSignalState::Blocked)
            sigaddset(&mask, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &mask);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

        std::string program = ZELVAR_CLI;
        std::vector<char*> arguments{program.data()};
        for (std::string& word : words)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        std::vector<std::string> settings;
        for (const QString& setting : Environment().toStringList())
            settings.push_back(setting.toStdString());
        std::vector<char*> environment;
        for (std::string& setting : settings)
            environment.push_back(setting.data());
        environment.push_back(nullptr);
        // An ignored signal stays ignored in the program that the child runs.
        const auto previous = std::signal(SIGPIPE, pipe == TSignalState::Ignored ? SIG_IGN : SIG_DFL);
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, program.c_str(), &actions, &attributes, arguments.data(),
                                          environment.data());
        std::signal(SIGPIPE, previous);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        TSpawnedRun run;
        EXPECT_EQ(spawned, 0);
        if (spawned == 0) {
            EXPECT_EQ(::waitpid(child, &run.WaitStatus, 0), child);
        }
        run.Err = ReadWhole(Path("errors"));
        return run;
    }

    QByteArray ReadWhole(const QString& path) const { return ReadFile(path); }

private:
    TRun RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                    const QByteArray& input, const QString& outputFile = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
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
