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
