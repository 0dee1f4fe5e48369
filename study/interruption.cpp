#include "study/interruption.h"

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

TStudyCancel::~TStudyCancel()
{
    if (Wake >= 0)
        close(Wake);
}

void TStudyCancel::Request()
{
    Flag.store(true);
    if (Wake >= 0) {
        const std::uint64_t one = 1;
        // A counter that cannot take more is readable already.
        [[maybe_unused]] const ssize_t written = write(Wake, &one, sizeof one);
    }
}
