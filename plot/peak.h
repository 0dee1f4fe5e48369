// The VC3 peak: its search, marker and report.
#pragma once

#include "plot/plot.h"

// Refines the time of the largest |VC3| by golden-section search, sets
// State.PeakTime and every PeakValue, and marks the peak with a white ring.
void LocatePeak(const TPlotScales& scales);

// Logs the 18 lines of the state of the circuit at State.PeakTime.
void ReportPeak();
