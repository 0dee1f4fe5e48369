// The study window's numbers: how far each value of a case is known, and
// its text in real units with the SI prefix of its size and only the digits
// it carries, so that no column shows ten digits of rounding noise.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/extended.h"
#include "study/study.h"

// How far each recorded value of a case (in the record order of RecordNames)
// is known, in its own unit, for a case of these twenty texts and values (NaN
// for a value the case does not have). An estimate from two sources:
//   - the model's waveforms carry a rounding of about 2^-50 of their size,
//     the size of each being its share of the energy that starts in C1
//     (VC1(0)·sqrt(C1/Ck) for a voltage, VC1(0)·sqrt(C1/Lk) for a current);
//   - the peak search ends within StopFactor of a sample step of the peak
//     time, or, when it ends on a sample, within rate·step²/6 of it (a
//     skewed peak just across the sample), over which an output moves by up
//     to its size times the circuit's fastest rate (twice the largest
//     1/sqrt(Lk·Ck)): VC3 and the energy in C3 are at their turning point and
//     move only by the square of that share, the energy that remains only by
//     what the losses take.
// A negative loss, which feeds the circuit, grows the sizes by the peak. The
// ratios of the natural frequencies carry the rounding alone; the refined
// peak's figures are given what the sampled peak's have, its search being
// the finer one. A circuit
// without a positive C and L, VC1(0), sample step or peak time, or with
// |k12| >= 1, gives each value a relative 1e-6. It is an estimate: a peak
// flattened and skewed by modes that nearly cancel there can lie farther
// from the sample than it allows.
std::array<double, RecordValueCount> RecordUncertainties(const TEditTexts& caseTexts,
                                                         const std::array<double, RecordValueCount>& values);

// x as far as uncertainty u (> 0) lets it be known, as the viewer's
// FormatMeasured writes it (UTF-8, the SI prefix of its size, rounded at the
// place of u's first digit: "3.552 mV" for 3.5521e-3 and 2e-6), with at most
// 15 significant digits, which a u that is not a positive number gives too;
// "—" for a value that is not finite.
std::string FormatKnown(Extended x, std::string_view unit, double u);

// The digits of an exact number's text (a CSV field written by
// FormatSignificant), all of them, in real units: "9.7447558142829024e-10" in
// F is "974.47558142829024 pF", "1e-11" is "10 pF"; the text itself when it
// is not one number.
std::string FormatExactText(const std::string& text, std::string_view unit);
