// zelvar-cli's standard streams. Standard error holds only the tool's own
// lines; every write to standard output is checked, and a failed one is an
// error line and status 1; a closed pipe ends the tool quietly through
// SIGPIPE; a standard descriptor that the caller closed stays closed to the
// tool's writes rather than becoming the next file opened.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <functional>

inline constexpr const char* ProgramName = "zelvar-cli";

// Standard output could not take what was written (a full disk, an I/O
// error): Error is the errno. It ends the program with status 1 from
// wherever it happens, a handler included.
struct TOutputFailure {
    int Error;
};

// Writes text and a line end to stream, unchecked (standard error).
void PrintLine(std::FILE* stream, const QString& text);

// Writes to standard output at once, as the window's log shows a line at
// once, also into a pipe; a failed write throws TOutputFailure.
void WriteOutput(const QByteArray& bytes);
void PrintOutputLine(const QString& text);

// "zelvar-cli: message" on standard error, after what standard output holds.
void ReportError(const QString& message);
// "zelvar-cli: warning: message" on standard error.
void ReportWarning(const QString& message);

// Qt's message handler for the tool: only a fatal message, as a line of zelvar-cli's.
void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

// SIGPIPE as the default, even when the caller ignores or blocks it.
void EndQuietlyOnAClosedPipe();

// Holds each closed standard descriptor with /dev/null opened the other way.
void HoldClosedStandardDescriptors();

// Runs body, which writes to standard output and is false when it failed
// (and said so). The exit status: 0, or 1 when body failed or standard
// output could not take what it wrote.
int RunWithCheckedOutput(const std::function<bool()>& body);
