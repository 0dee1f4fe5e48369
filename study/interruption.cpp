/*
 * A signal handler that only stores the signal's number, and a cancel kept as a flag plus a
 * descriptor that a waiting thread can poll.
 */
#include "study/interruption.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

volatile std::sig_atomic_t Interruption = 0;

extern "C" void NoteInterruption(int signal) { Interruption = signal; }

}  // namespace

TInterruptionScope::TInterruptionScope()
{
    Interruption = 0;
    Handlers.emplace(std::initializer_list<int>{SIGINT, SIGTERM}, NoteInterruption, false);
}

int InterruptingSignal() { return Interruption; }

TStudyCancel::TStudyCancel() : Wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TStudyCancel::TStudyCancel(int watched) : Wake(watched), Own(false) {}

TStudyCancel::~TStudyCancel()
{
    if (Own && Wake >= 0)
        close(Wake);
}

void TStudyCancel::Request()
{
    // The flag is set before the write, so a waiter woken by the descriptor already finds it.
    Flag.store(true);
    if (Own && Wake >= 0) {
        const std::uint64_t one = 1;
        // A counter that cannot take more is readable already.
        [[maybe_unused]] const ssize_t written = write(Wake, &one, sizeof one);
    }
}

bool TStudyCancel::Requested() const
{
    if (Flag.load())
        return true;
    if (Own || Wake < 0)
        return false;
    // A timeout of 0 makes this a check without waiting; poll reports a hang-up too, though only
    // POLLIN is asked for.
    pollfd watched{Wake, POLLIN, 0};
    return poll(&watched, 1, 0) > 0;
}
