#include "analysis/analysis_state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "app/shell/window_port.h"

thread_local TAnalysisState State;

Extended& Element(TAnalysisState& state, int index)
{
    static constexpr std::array Elements = {
        &TAnalysisState::C1, &TAnalysisState::L1, &TAnalysisState::R1, &TAnalysisState::C2, &TAnalysisState::L2,
        &TAnalysisState::R2, &TAnalysisState::C3, &TAnalysisState::L3, &TAnalysisState::R3, &TAnalysisState::k12,
    };
    static_assert(Elements.size() == ElementCount);
    return state.*Elements[index];
}

namespace {

Extended ReadBox(TEditBox box) { return ReadNumber(MainWindow().EditText(box)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Both conversions begin alike: leading blanks (the space only), then an
// optional "+" or "-". Moves i past them and marks where they end; true for "-".
bool SkipBlanksAndSign(const std::string& text, std::size_t& i, TReadMarks& marks)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
    marks.Start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        marks.Sign = i;
        return text[i++] == '-';
    }
    return false;
}

// Any exponent beyond this already overflows or underflows every extended
// value, so longer exponents are held at it rather than overflowing an integer.
constexpr std::int64_t ExponentLimit = 1000000000;

// 10^4932 is the largest power of ten below the extended type's maximum.
constexpr std::int64_t LargestPowerOfTen = 4932;

// 10^k as the nearest extended value (exact up to 10^27, where 5^27 still
// fits the 64-bit significand), infinite beyond the extended range. The
// library's decimal reading rounds correctly, which powl does not.
long double PowerOfTen(std::int64_t k)
{
    if (k > LargestPowerOfTen)
        return std::numeric_limits<long double>::infinity();
    char text[16] = "1e";
    const char* end = std::to_chars(text + 2, text + sizeof text, k).ptr;
    long double power = 0;
    std::from_chars(text, end, power);
    return power;
}

// m / 10^k. A power too large for the extended type is divided out in steps,
// so the quotient passes gradually to a denormal or 0 instead of faulting.
Extended DivideByPowerOfTen(Extended m, std::int64_t k)
{
    // The smaller factor goes first, so that a denormal quotient is rounded once.
    while (k > LargestPowerOfTen && m != 0.0L) {
        std::int64_t step = std::min(k - LargestPowerOfTen, LargestPowerOfTen);
        m = m / Extended(PowerOfTen(step));
        k -= step;
    }
    return m / Extended(PowerOfTen(k));
}

// m * 10^k; beyond the extended range this is the overflow fault, except that
// 0 stays 0 whatever the exponent.
Extended MultiplyByPowerOfTen(Extended m, std::int64_t k)
{
    if (m == 0.0L)
        return m;
    return m * CheckResult(PowerOfTen(k));
}

}  // namespace

void ReadInputs()
{
    State.C1 = ReadBox(TEditBox::Ec1);
    State.L1 = ReadBox(TEditBox::El1);
    State.R1 = ReadBox(TEditBox::Er1);
    State.C2 = ReadBox(TEditBox::Ec2);
    State.L2 = ReadBox(TEditBox::El2);
    State.R2 = ReadBox(TEditBox::Er2);
    State.C3 = ReadBox(TEditBox::Ec3);
    State.L3 = ReadBox(TEditBox::El3);
    State.R3 = ReadBox(TEditBox::Er3);
    State.k12 = ReadBox(TEditBox::Ek12);
    State.InitialVC1 = ReadBox(TEditBox::Evc1);
    State.RFactor = ReadBox(TEditBox::Ert);
    State.Tmin = ReadBox(TEditBox::Etmin);
    State.Tmax = ReadBox(TEditBox::Etmax);
    State.Vmin = ReadBox(TEditBox::Eymin);
    State.Vmax = ReadBox(TEditBox::Eymax);
    State.Points = ReadInteger(MainWindow().EditText(TEditBox::Epts));
    State.InitialTol = ReadBox(TEditBox::Etol1);
    State.FinalTol = ReadBox(TEditBox::Etol2);
    State.Attempts = ReadBox(TEditBox::Etentativas);
    State.Points = ClampPoints(State.Points);
}

std::int32_t ClampPoints(std::int32_t points)
{
    if (points > MaxSamples)
        return MaxSamples;
    if (points < 2)
        return 2;
    return points;
}

Extended ReadNumber(const std::string& text)
{
    TReadMarks marks;
    return ReadNumber(text, marks);
}

Extended ReadNumber(const std::string& text, TReadMarks& marks)
{
    marks = TReadMarks{};
    const std::size_t end = text.size();
    std::size_t i = 0;
    const bool negative = SkipBlanksAndSign(text, i, marks);

    // Every digit of the mantissa, before and after the point, goes into m.
    Extended m;
    std::int64_t decimals = 0;
    const std::size_t first = i;
    while (i < end && IsDigit(text[i]))
        m = Extended(10) * m + Extended(text[i++] - '0');
    marks.Digits = i - first;
    if (i < end && text[i] == '.') {
        marks.Point = i;
        ++i;
        while (i < end && IsDigit(text[i])) {
            m = Extended(10) * m + Extended(text[i++] - '0');
            ++decimals;
        }
        marks.Decimals = static_cast<std::size_t>(decimals);
        marks.Digits += marks.Decimals;
    }

    std::int64_t exponent = 0;
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        const std::size_t letter = i++;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i == end || !IsDigit(text[i])) {
            // An exponent without digits is left out from its letter on.
            marks.Stop = letter;
            return m;
        }
        marks.Exponent = letter;
        while (i < end && IsDigit(text[i]))
            exponent = std::min(10 * exponent + (text[i++] - '0'), ExponentLimit);
        if (negativeExponent)
            exponent = -exponent;
    }
    // A text that stops anywhere else keeps the digits as one whole number.
    if (i != end || (i > 0 && (text[i - 1] == '+' || text[i - 1] == '-'))) {
        // A lone sign at the end is itself what is left out.
        marks.Stop = i != end ? i : i - 1;
        return m;
    }
    marks.Stop = end;
    marks.Complete = true;

    std::int64_t power = exponent - decimals;
    Extended value = power > 0 ? MultiplyByPowerOfTen(m, power) : power < 0 ? DivideByPowerOfTen(m, -power) : m;
    return negative ? -value : value;
}

std::int32_t ReadInteger(const std::string& text)
{
    TReadMarks marks;
    return ReadInteger(text, marks);
}

std::int32_t ReadInteger(const std::string& text, TReadMarks& marks)
{
    marks = TReadMarks{};
    const std::size_t end = text.size();
    std::size_t i = 0;
    const bool negative = SkipBlanksAndSign(text, i, marks);

    int base = 10;
    if (i < end && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }

    // Held at a bound beyond the 32-bit range once it passes it, so that
    // no digit count can overflow the accumulator.
    constexpr std::int64_t limit = std::int64_t{1} << 32;
    std::int64_t number = 0;
    for (; i < end; ++i) {
        char c = text[i];
        int digit = IsDigit(c)                           ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0)
            break;
        number = std::min(number * base + digit, limit);
        ++marks.Digits;
    }
    marks.Stop = i;
    marks.Complete = i == end && marks.Digits > 0;
    if (i == end && negative)
        number = -number;
    marks.Clamped = number < INT32_MIN || number > INT32_MAX;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, INT32_MIN, INT32_MAX));
}
