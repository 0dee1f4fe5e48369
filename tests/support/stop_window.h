// A headless window on which Stop is pressed from another thread, as the
// window system delivers a click, and heard at the run's next event
// processing: the tests and the benchmark of how soon a run hears it.
#pragma once

#include <atomic>
#include <chrono>

#include "app/shell/headless_window.h"
#include "optimize/optimizer.h"

class TPressedStopWindow : public THeadlessWindow {
public:
    using TClock = std::chrono::steady_clock;

    void ProcessPendingInput() override
    {
        THeadlessWindow::ProcessPendingInput();
        Hear();
    }
    void ProcessPendingEvents() override
    {
        THeadlessWindow::ProcessPendingEvents();
        Hear();
    }

    // The other thread's press, at PressedAt.
    void Press()
    {
        PressedAt = TClock::now();
        Pressed = true;
    }

    std::atomic<int> Moments{0};  // the run's event processings so far
    bool Heard = false;
    TClock::time_point PressedAt;
    TClock::time_point HeardAt;

private:
    void Hear()
    {
        ++Moments;
        if (Pressed.load() && !Heard) {
            Heard = true;
            HeardAt = TClock::now();
            BstopClick();
        }
    }

    std::atomic<bool> Pressed{false};
};
