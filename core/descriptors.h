// Descriptors written and read whole: every call again after a signal
// interrupts it, and on where it stopped short.
#pragma once

#include <cstddef>
#include <string_view>

// Writes all of bytes to fd. Returns 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// The same over a connected socket: a peer that has gone is EPIPE, and no
// SIGPIPE ends the process.
int SendAll(int fd, std::string_view bytes);

// Reads exactly size bytes into data. False at an error, or at the end of
// the input before all of them.
bool ReadExactly(int fd, char* data, std::size_t size);
