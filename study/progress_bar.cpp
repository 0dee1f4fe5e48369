/*
 * Keeps one terminal line redrawn in place: Show limits how often it is drawn and Erase clears it,
 * while the text is built by two functions that depend on their arguments alone.
 */
#include "study/progress_bar.h"

#include <algorithm>

void TProgressBar::Show(std::int64_t done)
{
    if (Terminal == nullptr)
        return;
    // Also after an erase for rows to the same terminal: rows go out as
    // they come, the bar comes back at most ten times a second.
    const TClock::time_point now = TClock::now();
    if (now - Drawn < std::chrono::milliseconds(100))
        return;
    Drawn = now;
    const double seconds = std::chrono::duration<double>(now - Start).count();
    // The carriage return goes back to the line's start, and the escape clears what a longer text
    // left there.
    std::fprintf(Terminal, "\r%s\033[K", ProgressText(done, Total, seconds).c_str());
    std::fflush(Terminal);
    Visible = true;
}

void TProgressBar::Erase()
{
    // Visible is set only after drawing, so Terminal is not null below.
    if (!Visible)
        return;
    std::fputs("\r\033[K", Terminal);
    std::fflush(Terminal);
    Visible = false;
}

std::string ProgressFigures(std::int64_t done, std::int64_t total, double seconds)
{
    char numbers[160];
    if (done > 0 && seconds > 0) {
        const double rate = static_cast<double>(done) / seconds;
        // Adding 0.5 rounds to the nearest second: 100 of 1000 cases in 7 s leave 900 at 14.29 a
        // second, 63 s, shown as 0:01:03.
        const auto left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
        std::snprintf(numbers, sizeof numbers, "%lld/%lld cases, %.0f cases/s, %lld:%02lld:%02lld left",
                      static_cast<long long>(done), static_cast<long long>(total), rate, left / 3600, left / 60 % 60,
                      left % 60);
    } else {
        std::snprintf(numbers, sizeof numbers, "%lld/%lld cases", static_cast<long long>(done),
                      static_cast<long long>(total));
    }
    return numbers;
}

std::string ProgressText(std::int64_t done, std::int64_t total, double seconds)
{
    constexpr int BarWidth = 24;
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    // Rounded down: 120 of 1000 gives 2.88, so 2 marks. The clamp keeps the number of dots from
    // going negative when done exceeds total.
    const int filled = std::clamp(static_cast<int>(share * BarWidth), 0, BarWidth);
    std::string text(1, '[');
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(BarWidth - filled), '.');
    text += "] ";
    return text + ProgressFigures(done, total, seconds);
}
