// A handler of some signals for as long as a scope lives, and the handlers
// before it put back when the scope ends: the studies' SIGINT and SIGTERM,
// zelvar-cli's Stop during optimize and the window's end of the session.
#pragma once

#include <csignal>
#include <initializer_list>

class TSignalScope {
public:
    // handler for each of the signal numbers (two at most). With restart, a system call
    // that the signal interrupts resumes (SA_RESTART, as std::signal sets it);
    // without, it returns EINTR, so that a blocked write hears the signal.
    TSignalScope(std::initializer_list<int> numbers, void (*handler)(int), bool restart);
    ~TSignalScope();
    TSignalScope(const TSignalScope&) = delete;
    TSignalScope& operator=(const TSignalScope&) = delete;

private:
    static constexpr int Capacity = 2;
    int Signals[Capacity] = {};
    struct sigaction Previous[Capacity] {};
    int Count = 0;
};
