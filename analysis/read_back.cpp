#include "analysis/read_back.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"

namespace {

// "a", "a and b", "a, b and c".
std::string JoinParts(const std::vector<std::string>& parts)
{
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += i + 1 == parts.size() ? " and " : ", ";
        joined += parts[i];
    }
    return joined;
}

// The rest of a text from where the reading stopped: blanks alone are
// named, since a quoted blank is easily missed; anything else is quoted.
std::string NameTail(const std::string& tail)
{
    if (tail.find_first_not_of(' ') != std::string::npos)
        return Quoted(tail);
    if (tail.size() == 1)
        return "the blank at the end";
    return FormatInt(static_cast<std::int32_t>(tail.size())) + " blanks at the end";
}

// The parts of the text that the value leaves out, in the order they stand.
// A text that stops early is read as its digits alone (one whole number),
// so a "-", a point with decimals after it and a complete exponent before
// the stop are left out as well as the rest from the stop on.
std::vector<std::string> IgnoredParts(const std::string& text, const TReadMarks& marks)
{
    std::vector<std::string> parts;
    if (marks.Digits == 0) {
        // Nothing of it makes the value, which is 0.
        parts.push_back(Quoted(std::string_view(text).substr(marks.Start)));
        return parts;
    }
    if (marks.Complete)
        return parts;
    if (marks.Sign != TReadMarks::None && text[marks.Sign] == '-')
        parts.push_back("the sign");
    if (marks.Point != TReadMarks::None && marks.Decimals > 0 && marks.Point < marks.Stop)
        parts.push_back("the point");
    if (marks.Exponent != TReadMarks::None && marks.Exponent < marks.Stop)
        parts.push_back("the exponent "
                        + Quoted(std::string_view(text).substr(marks.Exponent, marks.Stop - marks.Exponent)));
    if (marks.Stop < text.size())
        parts.push_back(NameTail(text.substr(marks.Stop)));
    return parts;
}

}  // namespace

TReadBack ReadBack(const std::string& text, TReadingRule rule)
{
    TReadBack reading;
    TReadMarks marks;
    if (rule == TReadingRule::Integer) {
        reading.Value = Extended(ReadInteger(text, marks));
    } else {
        try {
            reading.Value = ReadNumber(text, marks);
        } catch (const TArithmeticFault& fault) {
            reading.Readable = false;
            reading.Whole = false;
            reading.Problem = std::string("beyond the range of numbers (") + fault.what() + ")";
            return reading;
        }
    }
    reading.Used = reading.Value;

    if (marks.Start == text.size()) {
        reading.Whole = false;
        reading.Problem = text.empty() ? "the text is empty" : "the text holds only blanks";
        return reading;
    }
    const std::vector<std::string> parts = IgnoredParts(text, marks);
    std::string problem = parts.empty() ? std::string() : "ignored: " + JoinParts(parts);
    if (marks.Clamped)
        problem = "beyond the 32-bit range" + (problem.empty() ? std::string() : "; " + problem);
    reading.Whole = problem.empty();
    reading.Problem = problem;
    return reading;
}

TReadBack ReadBackEditBox(TEditBox box, const std::string& text)
{
    if (box != TEditBox::Epts)
        return ReadBack(text, TReadingRule::Number);
    TReadBack reading = ReadBack(text, TReadingRule::Integer);
    reading.Used = Extended(ClampPoints(static_cast<std::int32_t>(reading.Value.v)));
    return reading;
}

std::string FormatFull(Extended x)
{
    // 21 significant digits tell every 64-bit significand apart.
    constexpr int MostDigits = 21;
    char scientific[64];
    // The shortest text that reads back is the value rounded to that many
    // digits, except next to a power of two, whose lower neighbour is nearer
    // than its upper: there the rounded text may need more digits than the
    // shortest. from_chars, like the C library beneath it, reads a denormal
    // as out of range; their neighbours lie evenly, so the shortest is the one.
    char* end = std::to_chars(scientific, scientific + sizeof scientific, x.v, std::chars_format::scientific).ptr;
    if (std::fabs(x.v) >= std::numeric_limits<long double>::min()) {
        int digits = static_cast<int>(
            std::count_if(scientific, std::find(scientific, end, 'e'), [](char c) { return c >= '0' && c <= '9'; }));
        for (; digits <= MostDigits; ++digits) {
            end = std::to_chars(scientific, scientific + sizeof scientific, x.v, std::chars_format::scientific,
                                digits - 1)
                      .ptr;
            long double back = 0;
            std::from_chars(scientific, end, back);
            if (back == x.v)
                break;
        }
    }

    // "-d.ddde-XX": the sign, the significant digits and the decimal exponent.
    const std::string text(scientific, end);
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;  // not finite, which a checked value never is
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    const int count = static_cast<int>(digits.size());

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (count <= exponent + 1) {
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            out += digits;
            out.insert(out.size() - static_cast<std::size_t>(count - exponent - 1), 1, '.');
        }
        return out;
    }
    out += digits;
    if (count > 1)
        out.insert(out.size() - static_cast<std::size_t>(count - 1), 1, '.');
    out += 'e';
    out += std::to_string(exponent);
    return out;
}
