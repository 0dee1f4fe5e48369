// The six waveforms as the closed-form sums that the expansion computes, for
// a notebook, a report or a computer-algebra system: in SI units (t in
// seconds, volts, amperes), each a sum of damped sinusoids and exponentials
//
//     f(t) = sum of  t^k · e^(a·t) · (A·cos(w·t) + B·sin(w·t))   (a pair of roots a ± iw)
//                  and t^k · e^(a·t) · A                          (a real root a)
//
// with every coefficient to 17 significant digits. No circuit simulator
// gives this form: it is Zelvar's own.
#pragma once

#include <string>

enum class TFormulaFormat {
    Python,  // a module with a function per output, vc1(t) ... il3(t), t a float or a numpy array
    Latex,   // an align block (amsmath), one numbered equation per output
    Sympy,   // a module defining the SymPy expressions VC1 ... IL3 of the symbol t
};

// The formulas of the edit boxes' circuit, headed by a comment line with
// OriginLine. Reads the edit boxes and builds the model first, as the CSV
// does, with the expansions not logged and the currents expanded in amperes
// (the same formulas for every R factor, 0 included); an arithmetic fault
// propagates.
std::string WaveformFormulas(TFormulaFormat format);
