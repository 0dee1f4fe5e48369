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

// The values of the peak report, each formed as its line forms it: the peak
// time in microseconds, the voltages in volts, the currents in milliamperes
// (and, as the energies use them, in amperes), the energies in percent of
// the energy initially in C1.
struct TPeakReport {
    Extended PeakTimeUs;
    Extended VC3, VC2, VC2Max, VC1, VC1Max;
    Extended IL3mA, IL3MaxmA, IL2mA, IL2MaxmA, IL1mA, IL1MaxmA;
    Extended SecondaryRatio, ThirdRatio;  // (fpri/fsec)^2 and (fpri/fthi)^2
    Extended IL1, IL2, IL3;
    Extended EnergyL1, EnergyL2, EnergyL3, EnergyM12, EnergyC1, EnergyC2, EnergyC3, EnergyRemaining;
    Extended Ratio2, Ratio3;  // "Ratio of resonances: 1:Ratio2:Ratio3"
};

// Forms the report's values at State.PeakTime in the order of its lines. With
// `log` set each of the 18 lines is logged as soon as its values are formed,
// so that a fault (a zero R factor, no initial energy) stops the report with
// the lines before it kept.
void FormPeakReport(TPeakReport& report, bool log);

// Logs the 18 lines of the state of the circuit at State.PeakTime.
void ReportPeak();
