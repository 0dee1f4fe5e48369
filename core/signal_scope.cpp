/*
 * Installs one handler for up to two signals on construction and puts the saved actions back on
 * destruction, last first, so that a number listed twice ends with its original action.
 */
#include "core/signal_scope.h"

TSignalScope::TSignalScope(std::initializer_list<int> numbers, void (*handler)(int), bool restart)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart ? SA_RESTART : 0;
    for (const int signal : numbers) {
        if (Count == Capacity)
            break;
        Signals[Count] = signal;
        sigaction(signal, &action, &Previous[Count]);
        ++Count;
    }
}

TSignalScope::~TSignalScope()
{
    for (int i = Count - 1; i >= 0; --i)
        sigaction(Signals[i], &Previous[i], nullptr);
}
