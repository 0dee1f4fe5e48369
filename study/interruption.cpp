#include "study/interruption.h"

namespace {

volatile std::sig_atomic_t Interruption = 0;

extern "C" void NoteInterruption(int signal) { Interruption = signal; }

}  // namespace

TInterruptionScope::TInterruptionScope()
{
    Interruption = 0;
    struct sigaction action {};
    action.sa_handler = NoteInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &PreviousInt);
    sigaction(SIGTERM, &action, &PreviousTerm);
}

TInterruptionScope::~TInterruptionScope()
{
    sigaction(SIGINT, &PreviousInt, nullptr);
    sigaction(SIGTERM, &PreviousTerm, nullptr);
}

int InterruptingSignal() { return Interruption; }
