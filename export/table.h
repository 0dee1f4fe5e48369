// The waveform table "kovrin.tab".
#pragma once

#include <cstdint>

#include "analysis/analysis_state.h"
#include "core/extended.h"

// A failure to write the table file; what() is the error box's text for the
// operating system's error.
class TFileFault : public TFault {
public:
    using TFault::TFault;
};

// The Save table button.
void Button2Click();
// Writes the sampled outputs to "kovrin.tab" in the current directory: the
// whole table replaces the file at once (ReplaceFile), or nothing changes.
void WriteTable();

// Calls row(t) at the table's row times, which are also the plot's sample
// times: step = (Tmax - Tmin)/(Points - 1), t(1) = Tmin, t(k + 1) = t(k) +
// step, accumulated in extended precision, k = 1 to Points. (The sum after
// the last row is formed too, as the table's loop always has.)
template <class TRow> void ForEachTableTime(TRow&& row)
{
    const Extended step = (State.Tmax - State.Tmin) / Extended(State.Points - 1);
    Extended t = State.Tmin;
    for (std::int32_t k = 1; k <= State.Points; ++k) {
        row(t);
        t = t + step;
    }
}
