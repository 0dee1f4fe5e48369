// The end of the desktop session for the window program. SIGTERM, which a
// logout or a shutdown sends to what still runs, closes the main window as
// its close button does, so that every run in progress stops and the program
// ends with status 0. (A session manager that ends the session closes the
// windows through the toolkit itself.)
#pragma once

#include <memory>
#include <optional>

#include "core/signal_scope.h"

class QSocketNotifier;
class QWidget;

class TTerminationWatch {
public:
    // Closes window, from the event loop, when the process gets SIGTERM.
    explicit TTerminationWatch(QWidget& window);
    // Gives SIGTERM the action it had before back.
    ~TTerminationWatch();
    TTerminationWatch(const TTerminationWatch&) = delete;
    TTerminationWatch& operator=(const TTerminationWatch&) = delete;

private:
    std::unique_ptr<QSocketNotifier> Notifier;
    std::optional<TSignalScope> Handler;
};
