// SIGINT and SIGTERM during a study: noted, not acted on at once, so that the
// study stops its workers and ends with what it wrote. No SA_RESTART: a write
// blocked on a full pipe returns, so Ctrl-C is heard. Also a cancel that
// another thread of the program asks for (the study window's Cancel).
#pragma once

#include <atomic>
#include <optional>

#include "core/signal_scope.h"

// The study's handlers of SIGINT and SIGTERM while it lives, and the ones
// before them put back after; it starts with no interruption noted.
class TInterruptionScope {
public:
    TInterruptionScope();

private:
    std::optional<TSignalScope> Handlers;
};

// SIGINT or SIGTERM, once either arrived in a scope; 0 before.
int InterruptingSignal();

// A request to end a study that runs on worker processes: the merge's wait
// hears it at once, stops the workers and ends the study as interrupted
// with the cases merged so far. Either another thread of the program asks
// for it (Request, which wakes the wait through an eventfd of its own), or
// another process does, by making a descriptor readable (a byte written to
// it, or its other end closed).
class TStudyCancel {
public:
    TStudyCancel();
    explicit TStudyCancel(int watched);
    ~TStudyCancel();
    TStudyCancel(const TStudyCancel&) = delete;
    TStudyCancel& operator=(const TStudyCancel&) = delete;

    // Safe from any thread, any number of times.
    void Request();
    bool Requested() const;
    // Readable once the cancel is requested (-1 when the system refused an
    // eventfd, and then the merge hears the flag within its 100 ms wake-up).
    int WakeDescriptor() const { return Wake; }

private:
    std::atomic<bool> Flag{false};
    int Wake = -1;
    bool Own = true;  // the eventfd is this object's, not another process's descriptor
};
