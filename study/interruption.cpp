#include "study/interruption.h"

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
