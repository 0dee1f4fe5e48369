#include "viewer/waveforms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "app/shell/formats.h"

namespace {

constexpr int ReadoutDigits = 10;
constexpr int CsvDigits = 17;

// One evaluation; a fault gives the unknown value and, the first time, its
// reason in `fault`.
Extended Evaluate(const TAnalysisState& model, int a, Extended t, std::string* fault)
{
    try {
        const Extended v = EvalOutput(model, a, t);
        return IsCurrent(a) ? v / model.RFactor : v;
    } catch (const TFault& failure) {
        if (fault != nullptr && fault->empty())
            fault->append(model.Outputs[a].Name)
                .append(" at t = ")
                .append(FormatReadout(t, "s"))
                .append(": ")
                .append(failure.what());
        return UnknownValue();
    }
}

// |x| in scientific notation with `digits` digits: the digits without the
// point, and the decimal exponent of the first one.
struct TScientific {
    std::string Digits;
    int Exponent = 0;
};

TScientific Scientific(Extended x, int digits = ReadoutDigits)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(x.v), std::chars_format::scientific,
                                       digits - 1);
    const std::string_view all(text, static_cast<std::size_t>(written.ptr - text));
    const std::size_t e = all.find('e');
    TScientific result;
    result.Digits.push_back(all[0]);
    if (e > 1)  // "d.ddde+x"; a single digit has no point
        result.Digits.append(all.substr(2, e - 2));
    // After the "e": a sign, which from_chars takes only as a minus.
    const std::size_t exponent = all[e + 1] == '+' ? e + 2 : e + 1;
    std::from_chars(all.data() + exponent, all.data() + all.size(), result.Exponent);
    return result;
}

int FloorThird(int e) { return (e >= 0 ? e / 3 : -((2 - e) / 3)) * 3; }

}  // namespace

Extended UnknownValue() { return Extended(std::numeric_limits<long double>::quiet_NaN()); }

bool Known(Extended x) { return x.v == x.v; }

Extended RealOutput(const TAnalysisState& model, int a, Extended t)
{
    if (IsCurrent(a) && model.RFactor == Extended(0))
        return UnknownValue();
    return Evaluate(model, a, t, nullptr);
}

TReadout ReadOutputs(const TAnalysisState& model, Extended t)
{
    TReadout readout;
    readout.Time = t;
    for (int a = VC1; a <= IL3; ++a)
        readout.Values[a - 1] = RealOutput(model, a, t);
    return readout;
}

TCursorComparison CompareCursors(const TAnalysisState& model, Extended t1, Extended t2)
{
    TCursorComparison c;
    c.First = ReadOutputs(model, t1);
    c.Second = ReadOutputs(model, t2);
    // Differences of representable values may still overflow.
    auto difference = [](Extended second, Extended first) {
        if (!Known(second) || !Known(first))
            return UnknownValue();
        try {
            return second - first;
        } catch (const TFault&) {
            return UnknownValue();
        }
    };
    c.DeltaT = difference(t2, t1);
    c.InverseDeltaT = UnknownValue();
    if (Known(c.DeltaT) && c.DeltaT != Extended(0)) {
        try {
            c.InverseDeltaT = Extended(1) / c.DeltaT;
        } catch (const TFault&) {
        }
    }
    for (int i = 0; i < 6; ++i)
        c.Differences[i] = difference(c.Second.Values[i], c.First.Values[i]);
    return c;
}

void SampleWaveforms(const TAnalysisState& model, Extended t0, Extended t1, int n, TWaveformSamples& samples)
{
    const auto count = static_cast<std::size_t>(n);
    samples.Times.resize(count);
    for (std::vector<Extended>& values : samples.Values)
        values.resize(count);
    samples.Fault.clear();
    // Each time from the ends, not by accumulated steps, so that the last is t1.
    const Extended span = t1 - t0;
    const Extended last = Extended(n - 1);
    for (int i = 0; i < n; ++i)
        samples.Times[static_cast<std::size_t>(i)] = i == n - 1 ? t1 : t0 + span * Extended(i) / last;

    // Without an R factor the currents cannot be recovered from the model;
    // say so once rather than fault at every sample.
    const bool currents = model.RFactor != Extended(0);
    if (!currents)
        samples.Fault = "The R factor is 0: the currents cannot be given in amperes.";
    for (std::size_t i = 0; i < count; ++i) {
        const Extended t = samples.Times[i];
        for (int a = VC1; a <= IL3; ++a)
            samples.Values[a - 1][i] = IsCurrent(a) && !currents ? UnknownValue()
                                                                 : Evaluate(model, a, t, &samples.Fault);
    }
}

int EngineeringExponent(Extended x)
{
    if (x == Extended(0) || !Known(x))
        return 0;
    const int e = FloorThird(Scientific(x).Exponent);
    return e < -24 ? -24 : (e > 24 ? 24 : e);
}

std::string_view SiPrefix(int exponent)
{
    static constexpr std::string_view Prefixes[] = {"y", "z", "a", "f", "p", "n", "\u00b5", "m", "",
                                                    "k", "M", "G", "T", "P", "E", "Z",      "Y"};
    const int index = exponent / 3 + 8;
    return exponent % 3 == 0 && index >= 0 && index < 17 ? Prefixes[index] : std::string_view();
}

std::string FormatReadout(Extended x, std::string_view unit) { return FormatQuantity(x, unit, ReadoutDigits); }

std::string FormatQuantity(Extended x, std::string_view unit, int digits)
{
    if (!Known(x))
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
    const TScientific s = Scientific(x, digits);
    const auto scientific = [&] {
        text.append(s.Digits, 0, 1);
        if (s.Digits.size() > 1)
            text.append(".").append(s.Digits, 1);
        return text.append("e").append(std::to_string(s.Exponent));
    };
    if (plain) {
        if (s.Exponent < -4 || s.Exponent > 14)
            return scientific() + suffix;
        if (s.Exponent < 0)
            return text.append("0.").append(static_cast<std::size_t>(-s.Exponent - 1), '0').append(s.Digits) + suffix;
        const auto whole = static_cast<std::size_t>(s.Exponent + 1);
        text.append(s.Digits, 0, whole);
        if (whole > s.Digits.size())
            text.append(whole - s.Digits.size(), '0');
        else if (whole < s.Digits.size())
            text.append(".").append(s.Digits, whole);
        return text + suffix;
    }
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

std::string CsvNumber(Extended x)
{
    if (!Known(x))
        return std::string();
    return FormatSignificant(x);
}

std::string CsvText(const TWaveformSamples& samples)
{
    std::string text(WaveformsCsvHeader);
    text += '\n';
    text.reserve(text.size() + samples.Times.size() * 7 * (CsvDigits + 8));
    for (std::size_t i = 0; i < samples.Times.size(); ++i) {
        text += CsvNumber(samples.Times[i]);
        for (const std::vector<Extended>& values : samples.Values) {
            text += ',';
            text += CsvNumber(values[i]);
        }
        text += '\n';
    }
    return text;
}

namespace {

// Deeper than 1e-9 of the window the time axis runs out of the digits of its
// double coordinates; wider than a thousand windows shows nothing that the
// user asked for.
constexpr double SmallestShare = 1e-9;
constexpr double LargestShare = 1e3;
// Far from zero a range also keeps 1e-12 of its time: some ten thousand
// steps of the last place of a double.
constexpr double SmallestOfTime = 1e-12;
constexpr double LimitSlack = 1e-3;

}  // namespace

std::optional<TTimeRange> ClampTimeRange(TTimeRange range, TTimeRange old, double fullSpan)
{
    const double span = range.Upper - range.Lower;
    const double far = std::max(std::fabs(range.Lower), std::fabs(range.Upper));
    const double smallest = std::max(fullSpan * SmallestShare, far * SmallestOfTime);
    const double largest = fullSpan * LargestShare;
    const bool narrow = span < smallest * (1 - LimitSlack);
    if (!narrow && !(span > largest * (1 + LimitSlack)))
        return std::nullopt;
    const double keep = narrow ? smallest : largest;
    const double centre = (old.Lower + old.Upper) / 2;
    return TTimeRange{centre - keep / 2, centre + keep / 2};
}
