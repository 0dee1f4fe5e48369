#include "cli/cli_output.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

void PrintLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

void WriteOutput(const QByteArray& bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        throw TOutputFailure{errno};
}

void PrintOutputLine(const QString& text) { WriteOutput(text.toUtf8() + '\n'); }

void ReportError(const QString& message)
{
    std::fflush(stdout);
    PrintLine(stderr, QString::fromLatin1(ProgramName) + QStringLiteral(": ") + message);
}

void ReportWarning(const QString& message) { ReportError(QStringLiteral("warning: ") + message); }

// Qt's own messages are about its setting (no runtime folder or one that
// cannot be made, fonts, the platform), never about what the user asked for:
// the tool checks every write itself and says what failed. Only a fatal one,
// after which Qt ends the program, reaches standard error, as a line of
// zelvar-cli's.
void FilterQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        PrintLine(stderr, QString::fromLatin1(ProgramName) + QStringLiteral(": ") + message);
}

// A reader that goes away (zelvar-cli optimize | head) ends the program at
// its next write, quietly, as it ends other Unix tools. Files are replaced
// whole, so none is left half-written.
void EndQuietlyOnAClosedPipe()
{
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
}

// A standard descriptor that the caller closed (>&-) would be the number of
// the next file that Qt opens, and the log would go into that file. Each
// closed one is held by /dev/null opened the other way, so that a write to
// standard output or error still fails (EBADF) as on a closed descriptor.
void HoldClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

namespace {

void ReportOutputFailure(int error)
{
    ReportError(QStringLiteral("Cannot write standard output: %1.").arg(qt_error_string(error)));
}

}  // namespace

int RunWithCheckedOutput(const std::function<bool()>& body)
{
    try {
        if (!body())
            return 1;
    } catch (const TOutputFailure& failure) {
        ReportOutputFailure(failure.Error);
        return 1;
    }
    // A delayed write error (on NFS, for one) shows only at the close.
    if (std::fclose(stdout) != 0) {
        ReportOutputFailure(errno);
        return 1;
    }
    return 0;
}
