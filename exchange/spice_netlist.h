// The current circuit as an ngspice netlist, for a simulation with what the
// model leaves out (parasitics, a switch, a real coil's model). Reading a
// netlist back is not offered.
//
// The ten elements in SI units on the nodes below, the coupling as K between
// L1 and L2, C1's initial voltage as IC= with uic, a .tran over the plot
// window and a .control block that writes the six waveforms (time, VC1, VC2,
// VC3 in volts, IL1, IL2, IL3 in amperes) to a text file:
//
//     top1 --R1-- mid1      mid2 --R2-- top2 --R3-- mid3 --L3-- top3
//      |           |          |           |                      |
//      C1          L1         L2          C2                     C3
//      |           |          |           |                      |
//      0           0          0           0                      0
//
// A resistance of 0 joins its two nodes (ngspice would put a small
// resistance in its place), and the mid node is gone.
#pragma once

#include <string>

// K couples L1 and L2 by the dot convention, with 0 < k < 1: the model's
// mutual terms (l1·IL1' − M·IL2' = VC1 − R1·IL1, l2·IL2' − M·IL1' = −R2·IL2 −
// VC2, M = k12·√(l1·l2)) come out with L2 written from its node to ground
// for k12 > 0 and from ground to its node for k12 < 0; IL2, the current from
// ground through L2 towards C2, is then −i(L2) or i(L2).
//
// The .tran step is a ten-thousandth of 2π/|p| for the natural frequency p
// of largest magnitude (the period of the fastest mode), rounded down to
// three digits, and is also the largest step ngspice may take; a step that
// would need more than a million steps to the window's end is raised to
// that. The run starts at 0; the waveforms are kept from the window's start.
inline constexpr int SpiceStepsPerPeriod = 10000;
inline constexpr int SpiceMostSteps = 1000000;

// The text file that the .control block of a netlist saved as netlistPath
// writes: "lab-waveforms.txt" beside ngspice's working folder for
// ".../lab.cir", and "zelvar-waveforms.txt" for standard output (an empty
// path) or a name that ngspice's command line would not take as one word.
std::string SpiceWaveformFile(const std::string& netlistPath);

// The netlist of the edit boxes, whose .control block writes waveformFile.
// Reads the edit boxes and builds the model first, as the CSV does, with
// the expansions not logged; an arithmetic fault propagates. A circuit that
// a netlist cannot hold is a TFault with the reason: |k12| of 1 or more (K
// cannot hold it), or a plot window that does not end after 0 and after
// its start.
std::string SpiceNetlist(const std::string& waveformFile);
