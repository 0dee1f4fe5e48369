#include "app/shell/formats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Decimal digits of a value, computed exactly from its bits without the C
// library's multiple-precision conversion, which costs some thousands of
// instructions a number (a study's row has a dozen). They are the digits
// that std::to_chars (through printf) gives: the first `count` significant
// digits of the exact binary value, rounded to nearest with ties to even.

// The compiler's 128-bit integer for the limbs' products (GCC's and Clang's
// extension, which -Wpedantic names unless marked so).
__extension__ using TUint128 = unsigned __int128;

// 5^q in three 64-bit limbs, least significant first, for q up to MaxScale:
// 5^80 < 2^186.
constexpr int MaxScale = 80;
struct TPowerOfFive {
    std::uint64_t Limb[3];
};

constexpr std::array<TPowerOfFive, MaxScale + 1> PowersOfFive = [] {
    std::array<TPowerOfFive, MaxScale + 1> table{};
    table[0].Limb[0] = 1;
    for (int q = 1; q <= MaxScale; ++q) {
        TUint128 carry = 0;
        for (int i = 0; i < 3; ++i) {
            const TUint128 product = static_cast<TUint128>(table[q - 1].Limb[i]) * 5 + carry;
            table[q].Limb[i] = static_cast<std::uint64_t>(product);
            carry = product >> 64;
        }
    }
    return table;
}();

constexpr std::uint64_t PowerOfTen(int n)
{
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// floor(|x| * 10^q) for |x| = m * 2^e2, with whether the rest is at least a
// half and whether it is more than a half; false when the floor does not
// fit in 64 bits or q lies outside the table's reach (q < 0 only with
// e2 <= 0 and 5^-q below 2^63).
struct TScaled {
    std::uint64_t Floor;
    bool Half;
    bool Above;
};

bool ScaleExactly(std::uint64_t m, int e2, int q, TScaled& scaled)
{
    if (q >= 0) {
        if (q > MaxScale)
            return false;
        // P = m * 5^q in four limbs, then |x| * 10^q = P * 2^(e2 + q).
        std::uint64_t p[4];
        TUint128 carry = 0;
        for (int i = 0; i < 3; ++i) {
            const TUint128 product = static_cast<TUint128>(m) * PowersOfFive[q].Limb[i] + carry;
            p[i] = static_cast<std::uint64_t>(product);
            carry = product >> 64;
        }
        p[3] = static_cast<std::uint64_t>(carry);
        const int shift = -(e2 + q);
        if (shift <= 0) {
            // An integer: P shifted left, which must stay below 2^64.
            if (p[1] != 0 || p[2] != 0 || p[3] != 0 || shift < -63 || (shift < 0 && (p[0] >> (64 + shift)) != 0))
                return false;
            scaled = {p[0] << -shift, false, false};
            return true;
        }
        if (shift >= 256)
            return false;
        // Bits shift .. shift + 63 of P are the floor; the bits above must be 0.
        const int word = shift / 64;
        const int bit = shift % 64;
        std::uint64_t floor = p[word] >> bit;
        if (bit != 0 && word + 1 < 4)
            floor |= p[word + 1] << (64 - bit);
        const int top = bit == 0 ? word + 1 : word + 2;
        for (int i = top; i < 4; ++i)
            if (p[i] != 0)
                return false;
        if (bit != 0 && word + 1 < 4 && (p[word + 1] >> bit) != 0)
            return false;
        // The rest: bits 0 .. shift - 1; the half is bit shift - 1.
        const int halfWord = (shift - 1) / 64;
        const int halfBit = (shift - 1) % 64;
        const bool half = ((p[halfWord] >> halfBit) & 1) != 0;
        bool below = (p[halfWord] & ((std::uint64_t{1} << halfBit) - 1)) != 0;
        for (int i = 0; i < halfWord; ++i)
            below = below || p[i] != 0;
        scaled = {floor, half, half && below};
        return true;
    }
    // |x| / 10^p = m / (5^p * 2^(p - e2)).
    const int p = -q;
    if (e2 > 0 || p > 27)
        return false;
    const int t = p - e2;
    if (t > 64)
        return false;
    const TUint128 divisor = static_cast<TUint128>(PowersOfFive[p].Limb[0]) << t;
    const TUint128 rest = m % divisor;
    scaled = {static_cast<std::uint64_t>(m / divisor), 2 * rest >= divisor, 2 * rest > divisor};
    return true;
}

// The first `count` (1 to 18) significant digits of a finite |x| other than
// 0 as an integer of `count` digits, and the place 10^exponent of the first;
// false where ScaleExactly cannot tell (far from 1, denormal or not a value
// that arithmetic gives), for the C library to convert.
bool ExactDigits(long double x, int count, std::uint64_t& digits, int& exponent)
{
    std::uint64_t m;
    std::uint16_t signExponent;
    std::memcpy(&m, &x, sizeof m);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof m, sizeof signExponent);
    const int biased = signExponent & 0x7fff;
    if (biased == 0 || biased == 0x7fff || (m >> 63) == 0)
        return false;
    const int e2 = biased - 16383 - 63;
    // |x| lies in [2^b, 2^(b+1)): its leading place is floor(b log10 2) or one more.
    const int b = e2 + 63;
    int k = b >= 0 ? (b * 78913) >> 18 : -((-b * 78913 + (1 << 18) - 1) >> 18);
    const std::uint64_t low = PowerOfTen(count - 1);
    const std::uint64_t high = low * 10;
    for (int attempt = 0; attempt < 3; ++attempt) {
        TScaled scaled;
        if (!ScaleExactly(m, e2, count - 1 - k, scaled))
            return false;
        if (scaled.Floor >= high) {
            ++k;
            continue;
        }
        if (scaled.Floor < low) {
            --k;
            continue;
        }
        digits = scaled.Floor;
        // Up above a half, and at an exact half to the even neighbour.
        if (scaled.Above || (scaled.Half && (digits & 1) != 0))
            ++digits;
        exponent = k;
        if (digits == high) {
            digits = low;
            ++exponent;
        }
        return true;
    }
    return false;
}

// The decimal digits of a number below 10^count, `count` of them with
// leading zeros, into text.
void WriteDigits(std::uint64_t n, int count, char* text)
{
    for (int i = count - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

// The first 18 significant digits of |x|, rounded to nearest.
TDigits TakeDigits(long double x)
{
    TDigits digits{};
    std::uint64_t exact;
    if (ExactDigits(x, SignificantDigits, exact, digits.Exponent)) {
        WriteDigits(exact, SignificantDigits, digits.Digit);
        digits.Count = SignificantDigits;
        return digits;
    }
    // "d.ddddddddddddddddde+eeee": 1 + 1 + 17 + 2 + at most 4 exponent digits.
    char text[32];
    const char* end =
        std::to_chars(text, text + sizeof text, fabsl(x), std::chars_format::scientific, SignificantDigits - 1).ptr;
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
// Where the digits can be had exactly from the bits, the same text is laid
// out here: fixed for a leading place from 10^-4 to below 10^digits, else
// scientific with a sign and at least two exponent digits, without trailing
// zeros.
std::string FormatSignificant(Extended x) { return FormatSignificant(x, 17); }

std::string FormatSignificant(Extended x, int digits)
{
    std::uint64_t exact;
    int exponent;
    if (digits >= 1 && digits <= 17 && ExactDigits(x.v, digits, exact, exponent)) {
        char written[17];
        WriteDigits(exact, digits, written);
        int count = digits;
        while (count > 1 && written[count - 1] == '0')
            --count;
        std::string text;
        text.reserve(26);
        if (std::signbit(x.v))
            text += '-';
        if (exponent >= -4 && exponent < digits) {
            if (exponent < 0) {
                text += "0.";
                text.append(static_cast<std::size_t>(-exponent - 1), '0');
                text.append(written, static_cast<std::size_t>(count));
            } else {
                const int whole = exponent + 1;
                text.append(written, static_cast<std::size_t>(std::min(whole, count)));
                if (count < whole)
                    text.append(static_cast<std::size_t>(whole - count), '0');
                if (count > whole) {
                    text += '.';
                    text.append(written + whole, static_cast<std::size_t>(count - whole));
                }
            }
            return text;
        }
        text += written[0];
        if (count > 1) {
            text += '.';
            text.append(written + 1, static_cast<std::size_t>(count - 1));
        }
        text += 'e';
        text += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            text += '0';
        text += FormatInt(magnitude);
        return text;
    }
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
