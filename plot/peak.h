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

// The figures of the report, each formed in the report's own arithmetic, so
// that every reader of the peak (the report, zelvar-cli's json) gets the
// same bits. The report forms them line by line, so that a fault keeps the
// lines before it; PeakEnergies forms them all at once.

// A coil output's current at the peak, in amperes: PeakValue / RFactor.
Extended PeakCurrent(int output);

// The energies in joules: VC1(0)^2 * (C1/2) at the start; i^2 * (L/2) in a
// coil; sqrt(L1*L2) * -k12 * IL1 * IL2 / R^2 in the coupling; v^2 * (C/2) in
// a capacitor.
struct TPeakEnergies {
    Extended Initial, L1, L2, L3, M12, C1, C2, C3;
};
Extended InitialEnergy();
Extended CoilEnergy(int output, Extended inductance);
Extended MutualEnergy();
Extended CapacitorEnergy(int output, Extended capacitance);
TPeakEnergies PeakEnergies();
// What is left of the initial energy in the circuit: C1 + C2 + C3 + L1 + L2 + L3 + M12.
Extended RemainingEnergy(const TPeakEnergies& energies);
// energy * 100 / initial.
Extended EnergyPercent(Extended energy, Extended initial);

// The imaginary part of root slot `root` over that of slot 5, the lowest
// natural frequency: slots 3 and 1 give the report's "Ratio of resonances".
Extended ResonanceRatio(int root);
