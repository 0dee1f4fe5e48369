#include "app/shell/formats.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

constexpr int SignificantDigits = 18;
constexpr int MaxWidth = 255;
constexpr int MaxDecimals = 216;

// The significant digits of a finite |x| other than 0: Digit[0] stands at the
// place 10^Exponent, Digit[i] at 10^(Exponent - i). Count digits are kept;
// those beyond them are 0.
struct TDigits {
    char Digit[SignificantDigits];
    int Count;
    int Exponent;
};

// The first 18 significant digits of |x|, rounded to nearest.
TDigits TakeDigits(long double x)
{
    // "d.ddddddddddddddddde+eeee": 1 + 1 + 17 + 2 + at most 4 exponent digits.
    char text[32];
    const char* end =
        std::to_chars(text, text + sizeof text, fabsl(x), std::chars_format::scientific, SignificantDigits - 1).ptr;
    TDigits digits{};
    digits.Digit[0] = text[0];
    std::copy(text + 2, text + 2 + SignificantDigits - 1, digits.Digit + 1);
    digits.Count = SignificantDigits;
    // After the "e": a sign, which from_chars takes only as a minus.
    const char* exponent = text + 2 + SignificantDigits;
    std::from_chars(exponent + (*exponent == '+' ? 1 : 0), end, digits.Exponent);
    return digits;
}

// Keeps the first `shown` digits (0 to 18), rounding at the next one: 5 and
// above add one unit in the last kept place, with carries; a carry out of the
// first digit gives a leading 1 one place higher. With shown = 0 the result is
// either no digits at all or that single 1.
void RoundDigits(TDigits& digits, int shown)
{
    if (shown >= digits.Count)
        return;
    bool up = digits.Digit[shown] >= '5';
    digits.Count = shown;
    if (!up)
        return;
    int i = shown - 1;
    while (i >= 0 && digits.Digit[i] == '9') {
        digits.Digit[i] = '0';
        --i;
    }
    if (i >= 0) {
        ++digits.Digit[i];
        return;
    }
    // Every kept digit was 9 (or none was kept): the value is now 10^(Exponent + 1),
    // whose digits are a 1 followed by the zeros above.
    digits.Digit[0] = '1';
    digits.Count = 1;
    ++digits.Exponent;
}

// The digit standing at place 10^place.
char DigitAt(const TDigits& digits, int place)
{
    int index = digits.Exponent - place;
    return index >= 0 && index < digits.Count ? digits.Digit[index] : '0';
}

std::string JustifyRight(std::string text, int width)
{
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// Nan, +Inf or -Inf right-justified in width; an empty text for finite values.
std::string NotFiniteText(long double x, int width)
{
    if (std::isnan(x))
        return JustifyRight("Nan", width);
    if (std::isinf(x))
        return JustifyRight(x < 0.0L ? "-Inf" : "+Inf", width);
    return {};
}

std::string FormatScientific(int width, long double x)
{
    int n = std::clamp(width - 8, 2, SignificantDigits);
    TDigits digits{};
    if (x != 0.0L) {
        digits = TakeDigits(x);
        RoundDigits(digits, n);
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(width, n + 8)));
    if (width > n + 8)
        text.assign(static_cast<std::size_t>(width - (n + 8)), ' ');
    text += std::signbit(x) ? '-' : ' ';
    text += DigitAt(digits, digits.Exponent);
    text += '.';
    for (int i = 1; i < n; ++i)
        text += DigitAt(digits, digits.Exponent - i);
    text += 'E';
    text += digits.Exponent < 0 ? '-' : '+';
    // Extended exponents have at most four decimal digits.
    int magnitude = std::abs(digits.Exponent);
    for (int unit = 1000; unit > 0; unit /= 10)
        text += static_cast<char>('0' + magnitude / unit % 10);
    return text;
}

}  // namespace

std::string FormatFixed(int width, int decimals, Extended x)
{
    if (std::string special = NotFiniteText(x.v, width); !special.empty())
        return special;
    if (decimals < 0)
        return FormatScientific(width, x.v);
    width = std::min(width, MaxWidth);
    decimals = std::min(decimals, MaxDecimals);
    if (fabsl(x.v) >= 1e36L)
        return FormatScientific(width, x.v);

    TDigits digits{};
    if (x.v != 0.0L) {
        digits = TakeDigits(x.v);
        // Digits from the leading place down to 10^-decimals; none when the
        // value lies below that place (it may still round up to one unit there).
        int shown = digits.Exponent + decimals + 1;
        if (shown < 0)
            digits.Count = 0;
        else
            RoundDigits(digits, shown);
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(digits.Exponent, 0) + decimals) + 4);
    if (std::signbit(x.v))
        text += '-';
    for (int place = std::max(digits.Exponent, 0); place >= 0; --place)
        text += DigitAt(digits, place);
    if (decimals > 0) {
        text += '.';
        for (int place = -1; place >= -decimals; --place)
            text += DigitAt(digits, place);
    }
    return JustifyRight(std::move(text), width);
}

std::string FormatDefault(Extended x) { return FormatFixed(23, -1, x); }

std::string FormatCompact(Extended x)
{
    if (fabsl(x.v) >= 1000000.0L || fabsl(x.v) <= 0.000001L) {
        std::string text = FormatDefault(x);
        if (text.front() == ' ')
            text.erase(0, 1);
        std::size_t e = text.find('E');
        std::string mantissa = text.substr(0, e);
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        if (mantissa.back() == '.')
            mantissa.pop_back();
        // "E", the sign, then the four exponent digits less their leading zeros.
        std::size_t first = text.find_first_not_of('0', e + 2);
        if (first == std::string::npos)
            return mantissa;
        return mantissa + text.substr(e, 2) + text.substr(first);
    }
    std::string text = FormatFixed(30, 15, x);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string FormatInt(std::int32_t n)
{
    // The magnitude in 64 bits, so that -2147483648 has one too.
    std::int64_t magnitude = n < 0 ? -static_cast<std::int64_t>(n) : n;
    char digits[12];
    int i = sizeof digits;
    do {
        digits[--i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0)
        digits[--i] = '-';
    return std::string(digits + i, digits + sizeof digits);
}

// std::to_chars writes what "%.17Lg" writes in the C locale, whatever locale
// Qt's application object has set: CSV, JSON and netlists keep their point.
std::string FormatSignificant(Extended x) { return FormatSignificant(x, 17); }

std::string FormatSignificant(Extended x, int digits)
{
    char text[48];
    char* end = std::to_chars(text, text + sizeof text, x.v, std::chars_format::general, digits).ptr;
    return std::string(text, end);
}

// Built by appending: GCC 12 warns falsely on "'" + a temporary.
std::string Quoted(std::string_view text)
{
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}
