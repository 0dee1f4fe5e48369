#include "app/termination.h"

#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The signal handler may only write: one byte into this socket pair wakes the event
// loop (also the optimizer's event processing), which closes the window.
int WakeSockets[2] = {-1, -1};

extern "C" void NoteTermination(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(WakeSockets[1], &byte, 1);
    errno = saved;
}

}  // namespace

TTerminationWatch::TTerminationWatch(QWidget& window)
{
    if (WakeSockets[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, WakeSockets) != 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(WakeSockets[0], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        while (read(WakeSockets[0], bytes, sizeof bytes) > 0) {
        }
        window.close();
    });
    Handler.emplace(std::initializer_list<int>{SIGTERM}, NoteTermination, true);
}

TTerminationWatch::~TTerminationWatch() = default;
