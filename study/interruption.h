// SIGINT and SIGTERM during a study: noted, not acted on at once, so that the
// study stops its workers and ends with what it wrote. No SA_RESTART: a write
// blocked on a full pipe returns, so Ctrl-C is heard.
#pragma once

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
