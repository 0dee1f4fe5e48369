#include "viewer/measured_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A value carries at most the type's own 19 digits.
constexpr long double OwnRounding = 10 * std::numeric_limits<long double>::epsilon();
constexpr int UncertaintyDigits = 6;

bool Known(long double x) { return x == x; }

// A positive number to a count of significant digits: the digits and the
// decimal exponent of the first.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
};

TDecimal Round(long double x, int digits)
{
    char text[128];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, digits - 1);
    const std::string_view all(text, static_cast<std::size_t>(written.ptr - text));
    const std::size_t e = all.find('e');
    TDecimal d;
    d.Digits.push_back(all[0]);
    if (e > 2)
        d.Digits.append(all.substr(2, e - 2));
    std::string_view exponent = all.substr(e + 1);
    if (exponent.front() == '+')
        exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.Exponent);
    return d;
}

int FloorThird(int e) { return (e >= 0 ? e / 3 : -((2 - e) / 3)) * 3; }

// |x| rounded in the place 10^place: the digits down to that place.
TDecimal RoundInPlace(long double x, int place)
{
    const TDecimal zero{"0", place};
    if (x == 0.0L)
        return zero;
    const int lead = DecimalExponent(Extended(x));
    const int digits = lead - place + 1;
    if (digits < 0)
        return zero;
    if (digits == 0) {
        // Below one unit of the place: it rounds to one unit or to nothing.
        const TDecimal first = Round(x, 1);
        return first.Exponent == place || first.Digits[0] >= '5' ? TDecimal{"1", place} : zero;
    }
    TDecimal d = Round(x, digits);
    // A carry into the next decade (9.996 to 10.00) keeps the place.
    if (d.Exponent > lead)
        d.Digits.push_back('0');
    return d;
}

// The digits of d after `text` without a prefix: in scientific notation
// below 1e-4 or from 1e15, else with the point where it falls.
std::string& AppendPlain(std::string& text, const TDecimal& d)
{
    if (d.Exponent < -4 || d.Exponent > 14) {
        text.append(d.Digits, 0, 1);
        if (d.Digits.size() > 1)
            text.append(".").append(d.Digits, 1);
        return text.append("e").append(std::to_string(d.Exponent));
    }
    if (d.Exponent < 0)
        return text.append("0.").append(static_cast<std::size_t>(-d.Exponent - 1), '0').append(d.Digits);
    const auto whole = static_cast<std::size_t>(d.Exponent + 1);
    text.append(d.Digits, 0, whole);
    if (whole > d.Digits.size())
        text.append(whole - d.Digits.size(), '0');
    else if (whole < d.Digits.size())
        text.append(".").append(d.Digits, whole);
    return text;
}

}  // namespace

int DecimalExponent(Extended x)
{
    // The exact expansion of a 64-bit significand is never forty nines
    // long, so rounding to forty digits cannot carry into the next decade.
    return x == Extended(0) || !Known(x.v) ? 0 : Round(std::fabs(x.v), 40).Exponent;
}

int EngineeringExponent(Extended x)
{
    if (x == Extended(0) || !Known(x.v))
        return 0;
    const int e = FloorThird(DecimalExponent(x));
    return e < -24 ? -24 : (e > 24 ? 24 : e);
}

std::string_view SiPrefix(int exponent)
{
    static constexpr std::string_view Prefixes[] = {"y", "z", "a", "f", "p", "n", "\u00b5", "m", "",
                                                    "k", "M", "G", "T", "P", "E", "Z",      "Y"};
    const int index = exponent / 3 + 8;
    return exponent % 3 == 0 && index >= 0 && index < 17 ? Prefixes[index] : std::string_view();
}

std::string FormatQuantity(Extended x, std::string_view unit, int digits)
{
    if (!Known(x.v))
        return "\u2014";
    digits = std::clamp(digits, 1, 21);
    // A number without a unit, or in percent, takes no prefix.
    const bool plain = unit.empty() || unit == "%";
    // Built by appending: GCC 12 warns falsely on " " + a temporary.
    std::string suffix;
    if (!unit.empty())
        suffix.append(" ").append(unit);
    if (x == Extended(0))
        return "0" + suffix;
    std::string text = x < Extended(0) ? "-" : "";
    const TDecimal s = Round(std::fabs(x.v), digits);
    const auto scientific = [&] {
        text.append(s.Digits, 0, 1);
        if (s.Digits.size() > 1)
            text.append(".").append(s.Digits, 1);
        return text.append("e").append(std::to_string(s.Exponent));
    };
    if (plain)
        return AppendPlain(text, s) + suffix;
    const int exponent = FloorThird(s.Exponent);
    if (exponent < -24 || exponent > 24)  // beyond the prefixes
        return scientific() + suffix;
    const auto whole = static_cast<std::size_t>(s.Exponent - exponent + 1);  // 1 to 3 digits before the point
    text.append(s.Digits, 0, whole);
    if (whole > s.Digits.size())
        text.append(whole - s.Digits.size(), '0');
    else if (whole < s.Digits.size())
        text.append(".").append(s.Digits, whole);
    text.append(" ").append(SiPrefix(exponent)).append(unit);
    return text;
}

std::string FormatMeasured(Extended x, Extended uncertainty, std::string_view unit)
{
    const long double size = std::fabs(x.v);
    const long double u = std::fmax(std::fabs(uncertainty.v), size * OwnRounding);
    if (!Known(x.v) || !Known(uncertainty.v) || !std::isfinite(u))
        return "\u2014";
    std::string text;
    if (u == 0.0L)
        return unit.empty() ? "0" : text.append("0 ").append(unit);

    // The place of the uncertainty's first digit, of the uncertainty to a
    // few digits: 1e-9 is a little less in binary, but means the 1e-9 place.
    const TDecimal d = RoundInPlace(size, Round(u, UncertaintyDigits).Exponent);
    if (x.v < 0.0L && d.Digits != "0")
        text += '-';
    // A number without a unit, or in percent, takes no prefix.
    if (unit.empty() || unit == "%") {
        if (d.Digits == "0")
            text.append("0");
        else
            AppendPlain(text, d);
        return unit.empty() ? text : text.append(" ").append(unit);
    }
    const int length = static_cast<int>(d.Digits.size());
    const int last = d.Exponent - (length - 1);  // the place of the last digit
    int exponent = FloorThird(d.Exponent);
    if (last - exponent >= 1)
        exponent += 3;
    if (exponent < -24 || exponent > 24) {
        text.append(d.Digits, 0, 1);
        if (length > 1)
            text.append(".").append(d.Digits, 1);
        return text.append("e").append(std::to_string(d.Exponent)).append(" ").append(unit);
    }
    const int decimals = exponent - last;
    const int whole = length - decimals;
    if (whole <= 0)
        text.append("0.").append(static_cast<std::size_t>(-whole), '0').append(d.Digits);
    else {
        text.append(d.Digits, 0, static_cast<std::size_t>(whole));
        if (decimals > 0)
            text.append(".").append(d.Digits, static_cast<std::size_t>(whole));
    }
    return text.append(" ").append(SiPrefix(exponent)).append(unit);
}
