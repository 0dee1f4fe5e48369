// A measured number as the viewer shows it to a person: in its unit with the
// SI prefix that suits the value, and with the digits that its uncertainty
// leaves, no more.
//
// The last digit shown is the one in the place of the uncertainty's first
// digit: a value known to ±3e-15 V shows the 1e-15 place ("-97.122 pV"),
// one known to ±0.5 ns the 0.1 ns place ("5.5332 µs"). The prefix is the one
// that puts one to three digits before the point; where the uncertainty
// would reach ten units or more of that prefix's place, the next larger
// prefix is taken so that no zero has to stand for an unknown digit ("0.3
// nV", not "300 pV", for 345 pV known to ±150 pV). A value smaller than its
// uncertainty is written as zero in the uncertainty's place ("0.0 nV").
// Past the prefixes (below 1e-24 or from 1e27) the number is written in
// scientific notation ("1.23e-30 V"). A decimal point, whatever the locale.
#pragma once

#include <string>
#include <string_view>

#include "core/extended.h"

// The decimal exponent of x's first digit, floor(log10 |x|); 0 for 0.
int DecimalExponent(Extended x);
// The power of a thousand (..., -6, -3, 0, 3, ...) that writes x with a
// mantissa from 1 to below 1000, between -24 and 24; 0 for 0.
int EngineeringExponent(Extended x);
// The SI prefix of such an exponent, "µ" for -6 (UTF-8), "" for 0.
std::string_view SiPrefix(int exponent);

// x with `digits` significant digits (1 to 21), trailing zeros kept, in
// UTF-8: FormatQuantity(0.0125, "A", 3) is "12.5 mA", (1e-11, "F", 2) "10
// pF". A number without a unit or in percent takes no prefix: (99.96, "%", 3)
// is "100 %", (0.4981, "", 4) "0.4981"; in scientific notation below 1e-4 or
// from 1e15 ("1.2e-7"). "—" for an unknown value.
std::string FormatQuantity(Extended x, std::string_view unit, int digits);

// x ± uncertainty in UTF-8 with the unit's prefix: "-97.122 pV"; "—" when x
// or the uncertainty is unknown (not a number). An uncertainty of 0 or below
// the type's own nineteen digits counts as those. A number without a unit or
// in percent takes no prefix, as in FormatQuantity: (99.9607, 2e-3, "%") is
// "99.961 %".
std::string FormatMeasured(Extended x, Extended uncertainty, std::string_view unit);
