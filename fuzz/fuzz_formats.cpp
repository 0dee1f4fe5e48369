// The number formats on any extended value, checked against an exact decimal
// expansion computed here independently of the formats' own digit source.
//
// Input: 10 bytes of the 80-bit value (little-endian significand, then sign
// and exponent), then optional bytes for one more width and decimals pair and
// a 32-bit integer for FormatInt. Every property failure aborts with the
// value and the texts.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"

namespace {

// ---- Exact decimal expansion -------------------------------------------------

// A natural number in base 10^18, least significant limb first.
using TBigDecimal = std::vector<std::uint64_t>;
constexpr std::uint64_t LimbBase = 1000000000000000000u;

// factor < 2^63, so a limb times it plus the carry fits 128 bits.
void MultiplySmall(TBigDecimal& n, std::uint64_t factor)
{
    unsigned __int128 carry = 0;
    for (std::uint64_t& limb : n) {
        unsigned __int128 p = static_cast<unsigned __int128>(limb) * factor + carry;
        limb = static_cast<std::uint64_t>(p % LimbBase);
        carry = p / LimbBase;
    }
    while (carry != 0) {
        n.push_back(static_cast<std::uint64_t>(carry % LimbBase));
        carry /= LimbBase;
    }
}

std::string DecimalDigits(const TBigDecimal& n)
{
    std::string text = std::to_string(n.back());
    char limb[24];
    for (std::size_t i = n.size() - 1; i-- > 0;) {
        std::snprintf(limb, sizeof limb, "%018llu", static_cast<unsigned long long>(n[i]));
        text += limb;
    }
    return text;
}

// |x| = 0.d1 d2 d3... scaled: Digits[0] stands at the place 10^Exponent.
struct TExactDecimal {
    std::string Digits;  // every significant digit, no leading or trailing zeros
    int Exponent = 0;
};

// x = significand * 2^binaryExponent exactly; for a negative binary exponent
// the value is significand * 5^-e / 10^-e, so only multiplications are needed.
TExactDecimal ExpandExactly(std::uint64_t significand, int binaryExponent)
{
    TBigDecimal n;
    for (std::uint64_t s = significand; s != 0; s /= LimbBase)
        n.push_back(s % LimbBase);
    int decimalShift = 0;
    if (binaryExponent >= 0) {
        for (int e = binaryExponent; e > 0; e -= 62)
            MultiplySmall(n, std::uint64_t{1} << std::min(e, 62));
    } else {
        decimalShift = binaryExponent;
        const std::uint64_t power27 = 7450580596923828125u;  // 5^27
        int e = -binaryExponent;
        for (; e >= 27; e -= 27)
            MultiplySmall(n, power27);
        std::uint64_t rest = 1;
        for (; e > 0; --e)
            rest *= 5;
        MultiplySmall(n, rest);
    }
    TExactDecimal exact;
    exact.Digits = DecimalDigits(n);
    exact.Exponent = static_cast<int>(exact.Digits.size()) - 1 + decimalShift;
    exact.Digits.erase(exact.Digits.find_last_not_of('0') + 1);
    return exact;
}

// Adds one unit at digits[count - 1] and drops the rest; a carry out of the
// first digit leaves "1" one place higher.
void RoundUpAt(std::string& digits, std::size_t count, int& exponent)
{
    digits.resize(count);
    std::size_t i = count;
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0) {
        digits = "1";
        ++exponent;
        return;
    }
    ++digits[i - 1];
}

// The first 18 significant digits, rounded to nearest with ties to even, as
// the x87's decimal store rounds; zero-padded to 18.
std::string EighteenDigits(const TExactDecimal& exact, int& exponent)
{
    std::string digits = exact.Digits;
    exponent = exact.Exponent;
    if (digits.size() > 18) {
        char next = digits[18];
        bool beyond = digits.find_first_not_of('0', 19) != std::string::npos;
        bool up = next > '5' || (next == '5' && (beyond || (digits[17] - '0') % 2 == 1));
        if (up)
            RoundUpAt(digits, 18, exponent);
        else
            digits.resize(18);
    }
    digits.resize(18, '0');
    return digits;
}

// The digits shown: the first `shown` of the 18, rounded half up at the next.
// Returns the shown digits (possibly the single carried "1") and updates the
// exponent; shown may be 0 or negative (nothing above the last place).
std::string ShownDigits(const std::string& eighteen, int shown, int& exponent)
{
    if (shown >= 18)
        return eighteen;
    if (shown < 0)
        return {};
    std::string digits = eighteen;
    if (digits[static_cast<std::size_t>(shown)] >= '5') {
        if (shown == 0) {
            ++exponent;
            return "1";
        }
        RoundUpAt(digits, static_cast<std::size_t>(shown), exponent);
        return digits;
    }
    digits.resize(static_cast<std::size_t>(shown));
    return digits;
}

char DigitAtPlace(const std::string& digits, int exponent, int place)
{
    int index = exponent - place;
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)] : '0';
}

std::string Justify(std::string text, int width)
{
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// ---- Expected texts ----------------------------------------------------------

struct TValue {
    long double X;
    bool Negative;
    bool Zero;
    TExactDecimal Exact;
    std::string Eighteen;  // the 18 digits, when not zero
    int Exponent = 0;      // place of Eighteen[0]
};

std::string ExpectedScientific(const TValue& v, int width)
{
    int n = width - 8 < 2 ? 2 : width - 8 > 18 ? 18 : width - 8;
    int exponent = 0;
    std::string digits;
    if (!v.Zero) {
        exponent = v.Exponent;
        digits = ShownDigits(v.Eighteen, n, exponent);
    }
    std::string text(width > n + 8 ? static_cast<std::size_t>(width - n - 8) : 0, ' ');
    text += v.Negative ? '-' : ' ';
    text += DigitAtPlace(digits, exponent, exponent);
    text += '.';
    for (int i = 1; i < n; ++i)
        text += DigitAtPlace(digits, exponent, exponent - i);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
}

std::string ExpectedFixed(const TValue& v, int width, int decimals)
{
    if (width > 255)
        width = 255;
    if (decimals > 216)
        decimals = 216;
    // The bound is the extended value nearest to 10^36, which lies just
    // below 10^36 itself: a typed 1e36 is written in the scientific form.
    if (fabsl(v.X) >= 1e36L)
        return ExpectedScientific(v, width);
    int exponent = 0;
    std::string digits;
    if (!v.Zero) {
        exponent = v.Exponent;
        digits = ShownDigits(v.Eighteen, exponent + decimals + 1, exponent);
    }
    std::string text = v.Negative ? "-" : "";
    for (int place = exponent > 0 ? exponent : 0; place >= 0; --place)
        text += DigitAtPlace(digits, exponent, place);
    if (decimals > 0) {
        text += '.';
        for (int place = -1; place >= -decimals; --place)
            text += DigitAtPlace(digits, exponent, place);
    }
    return Justify(text, width);
}

[[noreturn]] void Fail(const char* what, long double x, const std::string& got, const std::string& expected)
{
    std::fprintf(stderr, "%s\n  x = %.25Lg (%La)\n  got      [%s]\n  expected [%s]\n", what, x, x, got.c_str(),
                 expected.c_str());
    std::abort();
}

void CheckText(const char* what, long double x, const std::string& got, const std::string& expected)
{
    if (got != expected)
        Fail(what, x, got, expected);
}

// FormatCompact: no blanks, no trailing zeros, no leading exponent zeros, and
// ReadNumber gives back x within the digits shown.
void CheckCompact(const TValue& v)
{
    long double x = v.X;
    std::string text = FormatCompact(Extended(x));
    if (text.empty() || text.find(' ') != std::string::npos)
        Fail("FormatCompact: blank or empty", x, text, "");
    std::size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') != std::string::npos && (mantissa.back() == '0' || mantissa.back() == '.'))
        Fail("FormatCompact: trailing zero or point", x, text, "");
    if (e != std::string::npos && (e + 2 >= text.size() || text[e + 2] == '0'))
        Fail("FormatCompact: exponent digits", x, text, "");

    long double back = 0.0L;
    try {
        back = ReadNumber(text).v;
    } catch (const TArithmeticFault& fault) {
        Fail("FormatCompact: ReadNumber faults on it", x, text, fault.what());
    }
    if (v.Zero) {
        if (back != 0.0L)
            Fail("FormatCompact: zero not read back", x, text, "0");
        return;
    }
    long double ax = fabsl(x);
    bool scientific = ax >= 1000000.0L || ax <= 0.000001L;
    // Half a unit in the last place shown, allowing for the rounding to 18
    // digits before it and for ReadNumber's own few roundings.
    long double unit = scientific ? powl(10.0L, static_cast<long double>(v.Exact.Exponent - 14))
                                  : 1e-15L + powl(10.0L, static_cast<long double>(v.Exact.Exponent - 17));
    long double bound = 0.5L * unit * 1.002L + ax * 1e-17L + 4.0L * LDBL_TRUE_MIN;
    if (!(fabsl(back - x) <= bound) || std::signbit(back) != std::signbit(x))
        Fail("FormatCompact: read back too far", x, text, std::to_string(static_cast<double>(back)));
}

void CheckValue(long double x, int width, int decimals)
{
    TValue v{.X = x, .Negative = std::signbit(x), .Zero = x == 0.0L, .Exact = {}, .Eighteen = {}};

    if (!std::isfinite(x)) {
        std::string special = std::isnan(x) ? "Nan" : v.Negative ? "-Inf" : "+Inf";
        CheckText("FormatDefault", x, FormatDefault(Extended(x)), Justify(special, 23));
        for (int d : {-1, 0, 3}) {
            std::string got = FormatFixed(width, d, Extended(x));
            // Whether a width above 255 is cut for these is not fixed.
            if (width <= 255 || got != Justify(special, 255))
                CheckText("FormatFixed of a value that is not a number", x, got, Justify(special, width));
        }
        return;
    }
    if (!v.Zero) {
        std::uint64_t significand;
        std::uint16_t top;
        std::memcpy(&significand, &x, 8);
        std::memcpy(&top, reinterpret_cast<const char*>(&x) + 8, 2);
        int biased = top & 0x7fff;
        int binaryExponent = (biased == 0 ? 1 : biased) - 16383 - 63;
        v.Exact = ExpandExactly(significand, binaryExponent);
        v.Eighteen = EighteenDigits(v.Exact, v.Exponent);
    }

    std::string text = FormatDefault(Extended(x));
    if (text.size() != 23)
        Fail("FormatDefault: not 23 characters", x, text, "");
    CheckText("FormatDefault", x, text, ExpectedScientific(v, 23));

    static constexpr int Fixed[][2] = {{16, 10}, {12, 8}, {8, 6},   {8, 4},   {7, 5},  {12, 3},
                                       {4, 1},   {5, -1}, {10, -1}, {12, -1}, {30, 15}};
    for (const auto& [w, d] : Fixed)
        CheckText("FormatFixed", x, FormatFixed(w, d, Extended(x)),
                  d < 0 ? ExpectedScientific(v, w) : ExpectedFixed(v, w, d));

    text = FormatFixed(width, decimals, Extended(x));
    if (decimals < 0) {
        int n = width - 8 < 2 ? 2 : width - 8 > 18 ? 18 : width - 8;
        if (static_cast<int>(text.size()) != std::max(width, n + 8))
            Fail("FormatFixed: scientific width rule", x, text, "");
        CheckText("FormatFixed", x, text, ExpectedScientific(v, width));
    } else {
        CheckText("FormatFixed", x, text, ExpectedFixed(v, width, decimals));
    }
    CheckCompact(v);
}

// The x87 has one encoding for each value; the others (an integer bit that
// disagrees with the exponent) are invalid operands that no arithmetic
// produces, so the integer bit is set from the exponent.
long double DecodeExtended(const std::uint8_t* bytes)
{
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, bytes, 10);
    bool normal = ((raw[9] & 0x7f) | raw[8]) != 0;
    raw[7] = static_cast<unsigned char>(normal ? raw[7] | 0x80 : raw[7] & 0x7f);
    long double x;
    std::memcpy(&x, raw, sizeof x);
    return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 10)
        return 0;
    long double x = DecodeExtended(data);
    // Width -20 to 300, decimals -5 to 230: the clamps at 255 and 216 and
    // every scientific precision are inside.
    int width = 16;
    int decimals = 10;
    if (size >= 13) {
        width = (data[10] | data[11] << 8) % 321 - 20;
        decimals = data[12] % 236 - 5;
    }
    CheckValue(x, width, decimals);

    if (size >= 17) {
        std::int32_t n;
        std::memcpy(&n, data + 13, 4);
        if (FormatInt(n) != std::to_string(n))
            Fail("FormatInt", n, FormatInt(n), std::to_string(n));
    }
    return 0;
}
