// The number-to-text conversions of every log line, plot label, edit-box value
// and table number. They reproduce a fixed-width layout: a sign position that
// holds a blank for positive values, a four-digit exponent, right-justified
// fields. All digits come from the first 18 significant decimal digits of the
// value, rounded to nearest, then rounded again at the first digit not shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/extended.h"

// Scientific text of x with 15 significant digits, 23 characters.
std::string FormatDefault(Extended x);

// Fixed text with `decimals` decimals right-justified in `width` (decimals >= 0),
// or the scientific text for that width (decimals < 0).
std::string FormatFixed(int width, int decimals, Extended x);

// A short text without blanks, trailing zeros or leading exponent zeros: the
// form written into edit boxes, which ReadNumber reads back.
std::string FormatCompact(Extended x);

// Decimal digits of a 32-bit signed integer, "-" when negative, no blanks.
std::string FormatInt(std::int32_t n);

// x with 17 significant digits, as C's "%.17Lg" writes it in the C locale
// ("1.5151515151515152e-07", also under a decimal-comma locale): the
// machine-readable form of CSV, JSON, netlists and formulas, which a double
// reads back whole.
std::string FormatSignificant(Extended x);
// The same with `digits` significant digits (1 to 17): the short figures
// of a message ("4.189e-06").
std::string FormatSignificant(Extended x, int digits);

// The header line of the waveforms' CSV files (zelvar-cli's csv, the
// viewer's Export CSV): the time and the six outputs in real units.
inline constexpr std::string_view WaveformsCsvHeader = "t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A";

// A text in single quotes, as messages name what was typed: 'C4'.
std::string Quoted(std::string_view text);
