// Writing a file whole or not at all. The contents go to a temporary file in
// the target's folder, which is flushed to the disk and then renamed over the
// target: a reader sees either the old file or the whole new one, a failure
// (a full disk, a fault midway) leaves the old file as it was, concurrent
// writers leave one of their files whole, and a symbolic link, a FIFO or a
// device at the target's name is replaced rather than written through.
#pragma once

#include <string>
#include <string_view>

// Replaces the file at path with contents. An existing regular file's
// permission bits are kept; a new file gets 0666 less the umask. A regular
// file that the process may not write (a read-only file, for a user other
// than root) is refused with EACCES, as opening it for writing would be,
// although the folder would allow the rename. Returns 0, or the errno of the
// first failure, after which no temporary file is left.
int ReplaceFile(const std::string& path, std::string_view contents);

// Writes contents to a file that the user named, as Unix tools do: a regular
// file (also one reached through symbolic links) is replaced whole by
// ReplaceFile, so the link stays a link; a device or FIFO that the name leads
// to (/dev/stdout, /dev/full, a pipe) is written through, never replaced.
// Returns 0 or the errno of the first failed open, write or close.
int WriteNamedFile(const std::string& path, std::string_view contents);

// A file size limit (ulimit -f) is a write error like a full disk: a write
// beyond it fails with EFBIG ("File too large"), which the writer reports and
// after which it leaves no temporary file, instead of the signal SIGXFSZ
// ending the program mid-write. Each program calls it once at its start;
// processes that it forks inherit it.
void TreatFileSizeLimitAsWriteError();
