// The read-back of a typed text: the value that ReadNumber or ReadInteger
// reads it as, and, when the text is not wholly a number by their rules, what
// of it the value leaves out. The conversions themselves stay silent; the
// window's tooltips and zelvar-cli's warnings tell the user from this.
#pragma once

#include <string>

#include "app/shell/control_names.h"
#include "core/extended.h"

enum class TReadingRule { Number, Integer };  // ReadNumber, ReadInteger

struct TReadBack {
    // False when the text is a number beyond the extended range, which
    // ReadNumber answers with the overflow fault: Value is then 0.
    bool Readable = true;
    Extended Value;
    // The value that the analysis keeps: Value, except that Points is held
    // to 2..600 as ReadInputs does.
    Extended Used;
    // The text is wholly a number (leading blanks allowed) and read as it is written.
    bool Whole = true;
    // When not Whole, why, in words that follow "Read as 15" on a line of
    // their own: "ignored: 'us'", "ignored: the point and the blank at the
    // end", "the text is empty", "beyond the 32-bit range", "beyond the
    // range of numbers (Floating point overflow.)". Quoted parts are the
    // text's own bytes.
    std::string Problem;
};

// How `rule` reads `text`.
TReadBack ReadBack(const std::string& text, TReadingRule rule);

// How ReadInputs reads the text of an edit box: Epts by ReadInteger and held
// to 2..600, every other box by ReadNumber.
TReadBack ReadBackEditBox(TEditBox box, const std::string& text);

// The value in full: the shortest decimal text that stands for exactly this
// extended value (at most 21 significant digits), positional from 1e-4 to
// below 1e16 ("0.0018333333333333", "1000"), otherwise with an exponent
// ("1e-9", "2.13333333333e-11", "1e27"). ReadNumber reads it back as the
// same value, except where its own arithmetic rounds twice (more than 19
// digits, or a power of ten beyond 10^27).
std::string FormatFull(Extended x);
