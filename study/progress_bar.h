// A study's progress bar on a terminal: cases done of all, the rate and the
// time left, redrawn at most ten times a second; erased before rows go to the
// same terminal and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class TProgressBar {
public:
    // No bar when terminal is null.
    TProgressBar(std::FILE* terminal, std::int64_t total) : Terminal(terminal), Total(total) {}
    ~TProgressBar() { Erase(); }
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    // Shows done cases, unless the bar was drawn less than 100 ms ago.
    void Show(std::int64_t done);
    void Erase();

private:
    using TClock = std::chrono::steady_clock;

    std::FILE* Terminal;
    std::int64_t Total;
    TClock::time_point Start = TClock::now();
    TClock::time_point Drawn;
    bool Visible = false;
};

// The bar's text: the bar of 24 characters, then ProgressFigures.
std::string ProgressText(std::int64_t done, std::int64_t total, double seconds);
// Cases done of all, the rate and the time left: "120/1000 cases, 40 cases/s,
// 0:00:22 left" (only the cases before the first is done), as the C locale
// writes the numbers: every one is a whole number.
std::string ProgressFigures(std::int64_t done, std::int64_t total, double seconds);
