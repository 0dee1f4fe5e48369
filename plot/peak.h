// The VC3 peak: its search, marker and report.
#pragma once

#include "plot/scales.h"

// The sample step [A, B] of the search's start: VC3's largest sample at one
// end, the larger neighbour (the later when equal) at the other. When no
// sample of the call was above zero the first step is taken.
struct TPeakBracket {
    Extended A, B;
};
TPeakBracket ChoosePeakBracket();

// Refines the time of the largest |VC3| by golden-section search, sets
// State.PeakTime and every PeakValue, and marks the peak with a white ring.
void LocatePeak(const TPlotScales& scales);

// Logs the 18 lines of the state of the circuit at State.PeakTime.
void ReportPeak();
