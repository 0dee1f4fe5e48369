// ReadNumber and ReadInteger on any bytes. The only outcomes are a value or,
// for ReadNumber, the overflow fault of a number beyond the extended range.
// Each value is checked against a reading made here by other means: for
// ReadNumber the text is split by the decimal rules and the number it stands
// for is taken from the C library's correctly rounded strtold; for
// ReadInteger the text is matched against a table of the forms it accepts and
// its digits are read by the C library's strtoull. The read-back of the text
// gives the conversion's value and calls it whole exactly when the text is a
// well-formed number with digits.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/read_back.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Fail(const char* what, const std::string& text, const std::string& detail)
{
    std::fprintf(stderr, "%s\n  text [%s] (%zu bytes)\n  %s\n", what, text.c_str(), text.size(), detail.c_str());
    std::abort();
}

std::string Show(long double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", x);
    return text;
}

// The text split by the decimal rules: the mantissa's digits, the decimal
// count, the exponent, and whether the whole text is a well-formed number.
struct TDecimalReading {
    std::string Digits;  // before and after the point, in order
    long long Decimals = 0;
    long long Exponent = 0;
    bool Negative = false;
    bool WellFormed = false;
};

TDecimalReading SplitDecimal(const std::string& text)
{
    TDecimalReading r;
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return r;  // empty or blanks only: the value 0 either way
    bool sign = text[i] == '+' || text[i] == '-';
    if (sign)
        r.Negative = text[i++] == '-';
    while (i < text.size() && IsDigit(text[i]))
        r.Digits += text[i++];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++r.Decimals)
            r.Digits += text[i];
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i == text.size() || !IsDigit(text[i]))
            return r;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            r.Exponent = std::min(r.Exponent * 10 + (text[i] - '0'), 100000000000LL);
        if (negative)
            r.Exponent = -r.Exponent;
    }
    // A lone sign is not a number.
    r.WellFormed = i == text.size() && !(sign && i == text.find_first_not_of(' ') + 1);
    return r;
}

// The correctly rounded value of digits * 10^power (inf when beyond the range).
long double Exactly(const std::string& digits, long long power)
{
    if (digits.find_first_not_of('0') == std::string::npos)
        return 0.0L;
    std::string number = digits + "e" + std::to_string(power);
    errno = 0;
    return strtold(number.c_str(), nullptr);
}

void CheckReadBack(const std::string& text, TReadingRule rule, bool readable, long double value, bool whole)
{
    const TReadBack reading = ReadBack(text, rule);
    if (reading.Readable != readable)
        Fail("ReadBack: readable differs from the conversion", text, reading.Problem);
    if (readable && std::memcmp(&reading.Value.v, &value, 10) != 0)
        Fail("ReadBack: a value of its own", text, Show(reading.Value.v) + " against " + Show(value));
    if (reading.Whole != whole || reading.Problem.empty() != whole)
        Fail("ReadBack: whole differs from the split", text, reading.Problem);
}

void CheckReadNumber(const std::string& text)
{
    TDecimalReading r = SplitDecimal(text);
    // Every digit of the mantissa is accumulated in extended arithmetic: a
    // rounding of at most half a unit per digit, then one power of ten and
    // one product or quotient.
    long double tolerance = static_cast<long double>(r.Digits.size() + 8) * LDBL_EPSILON;
    long double whole = Exactly(r.Digits, 0);  // all digits as one number
    long double expected = r.WellFormed ? Exactly(r.Digits, r.Exponent - r.Decimals) : whole;
    if (r.WellFormed && r.Negative)
        expected = -expected;

    long double got;
    try {
        got = ReadNumber(text).v;
    } catch (const TArithmeticFault& fault) {
        // Only a number beyond the range, or a mantissa that is, may overflow.
        bool beyond = fabsl(expected) > LDBL_MAX * (1.0L - tolerance) || whole > LDBL_MAX * (1.0L - tolerance);
        if (fault.Kind() != TFaultKind::Overflow || !beyond)
            Fail("ReadNumber: unexpected fault", text, std::string(fault.what()) + " expected " + Show(expected));
        CheckReadBack(text, TReadingRule::Number, false, 0.0L, false);
        return;
    }
    CheckReadBack(text, TReadingRule::Number, true, got, r.WellFormed && !r.Digits.empty());
    if (!std::isfinite(got))
        Fail("ReadNumber: value not finite", text, Show(got));
    if (std::isinf(expected)) {
        if (fabsl(got) < LDBL_MAX * (1.0L - tolerance))
            Fail("ReadNumber: a number beyond the range gave a value", text, Show(got));
        return;
    }
    // Gradual underflow adds at most one unit of the smallest denormal per step.
    long double bound = fabsl(expected) * tolerance + 2.0L * LDBL_TRUE_MIN;
    if (!(fabsl(got - expected) <= bound))
        Fail("ReadNumber: wrong value", text, "got " + Show(got) + " expected " + Show(expected));
    if (expected != 0.0L && std::signbit(got) != std::signbit(expected))
        Fail("ReadNumber: wrong sign", text, "got " + Show(got) + " expected " + Show(expected));
}

// The forms of an integer after its leading blanks and sign: a prefix and
// the digits that may follow it. The first form whose prefix the text has is
// its form; the last, decimal, has none and fits every text.
struct TIntegerForm {
    const char* Prefix;
    const char* Digits;
    int Base;
};

constexpr const char* HexDigits = "0123456789abcdefABCDEF";
constexpr TIntegerForm IntegerForms[] = {
    {"$", HexDigits, 16},  {"x", HexDigits, 16},  {"X", HexDigits, 16},
    {"0x", HexDigits, 16}, {"0X", HexDigits, 16}, {"", "0123456789", 10},
};

void CheckReadInteger(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    std::string rest = first == std::string::npos ? std::string() : text.substr(first);
    const bool negative = !rest.empty() && rest[0] == '-';
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
        rest.erase(0, 1);
    const TIntegerForm& form = *std::find_if(std::begin(IntegerForms), std::end(IntegerForms),
                                             [&](const TIntegerForm& f) { return rest.starts_with(f.Prefix); });
    rest.erase(0, std::strlen(form.Prefix));
    const std::string digits = rest.substr(0, rest.find_first_not_of(form.Digits));
    // A well-formed number is all digits of its form to the end of the text;
    // any other text gives the digits before the first other character,
    // without the sign.
    const bool wellFormed = !digits.empty() && digits.size() == rest.size();

    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, form.Base);
    const bool beyond = errno == ERANGE || magnitude > (1ULL << 31);
    const std::int32_t got = ReadInteger(text);
    const long long expected = beyond                   ? 0
                               : wellFormed && negative ? -static_cast<long long>(magnitude)
                                                        : static_cast<long long>(magnitude);
    const bool inRange = !beyond && expected <= INT32_MAX;
    CheckReadBack(text, TReadingRule::Integer, true, static_cast<long double>(got), wellFormed && inRange);
    // Numbers beyond the 32-bit range may give any value; only that none
    // makes the conversion misbehave is checked.
    if (!inRange)
        return;
    if (got != expected)
        Fail("ReadInteger: wrong value", text, "got " + std::to_string(got) + " expected " + std::to_string(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckReadNumber(text);
    CheckReadInteger(text);
    return 0;
}
