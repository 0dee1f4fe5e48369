#include "study_view/study_numbers.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_state.h"
#include "plot/peak.h"
#include "study/study_options.h"
#include "viewer/measured_number.h"

namespace {

// The rounding that the model's waveforms carry, relative to their size.
constexpr double Rounding = 0x1p-50;
// What a circuit that has no sizes to go by gives each value.
constexpr double Fallback = 1e-6;
// A measured value never shows more digits than the rounding leaves.
constexpr int MostMeasuredDigits = 15;

// Reads one of a case's texts as its box is read; a text beyond the range is unknown.
double BoxValue(const TEditTexts& texts, TEditBox box)
{
    try {
        return static_cast<double>(ReadNumber(texts[static_cast<int>(box)]).v);
    } catch (const TFault&) {
        return std::nan("");
    }
}

}  // namespace

// The estimate is a size for the digits shown, not a result: double precision
// is plenty.
std::array<double, RecordValueCount> RecordUncertainties(const TEditTexts& texts,
                                                         const std::array<double, RecordValueCount>& values)
{
    const double c1 = BoxValue(texts, TEditBox::Ec1);
    const double v0 = std::fabs(BoxValue(texts, TEditBox::Evc1));
    const std::array<double, 3> c = {c1, BoxValue(texts, TEditBox::Ec2), BoxValue(texts, TEditBox::Ec3)};
    const std::array<double, 3> l = {BoxValue(texts, TEditBox::El1), BoxValue(texts, TEditBox::El2),
                                     BoxValue(texts, TEditBox::El3)};
    const std::array<double, 3> r = {BoxValue(texts, TEditBox::Er1), BoxValue(texts, TEditBox::Er2),
                                     BoxValue(texts, TEditBox::Er3)};
    const double tmin = BoxValue(texts, TEditBox::Etmin);
    const double tmax = BoxValue(texts, TEditBox::Etmax);
    const int points = ClampPoints(ReadInteger(texts[static_cast<int>(TEditBox::Epts)]));
    const double step = (tmax - tmin) / (points - 1);
    const double t = values[RecordPeakTime];

    double rate = 0;
    double losses = 0;  // the share of the energy that the losses take per second, at most
    double gain = 0;    // the growth of the sizes per second that negative losses give, at most
    bool sized = std::isfinite(step) && step != 0 && std::isfinite(t) && std::isfinite(v0) && v0 > 0;
    // The coupling splits the loops' frequencies, the higher by up to
    // 1/sqrt(1 - k12²); L3 rings with C2 and C3 in series.
    const double k12 = BoxValue(texts, TEditBox::Ek12);
    const double split = 1 / std::sqrt(std::max(1 - k12 * k12, 1e-6));
    // At |k12| >= 1 a mode grows of itself: nothing bounds the sizes.
    sized = sized && std::fabs(k12) < 1;
    for (int k = 0; k < 3; ++k) {
        sized = sized && c[k] > 0 && l[k] > 0 && std::isfinite(c[k]) && std::isfinite(l[k]) && std::isfinite(r[k]);
        losses += 2 * std::fabs(r[k]) / l[k];
        gain += std::max(-r[k], 0.0) / l[k];
    }
    rate = 2
           * std::max({split / std::sqrt(l[0] * c[0]), split / std::sqrt(l[1] * c[1]),
                       1 / std::sqrt(l[2] * c[1] * c[2] / (c[1] + c[2]))});
    // A negative loss feeds the circuit: its energy grows by up to
    // exp(2·gain·t) by the peak, and every size by the square root of that.
    const double grown = std::exp(gain * std::fabs(t));
    std::array<double, RecordValueCount> u{};
    if (!sized || !std::isfinite(grown) || !std::isfinite(rate)) {
        for (int i = 0; i < RecordValueCount; ++i)
            u[i] = Fallback * std::fabs(values[i]);
        return u;
    }
    // The search closes in on the turning point within its bracket, the
    // sample step beside the largest sample on the side of the larger
    // neighbour. A skewed peak can lie just across that sample instead, up to
    // rate·step²/6 from it (where the cubic term of the peak tips the
    // neighbours' comparison), and then the search ends at the bracket's end,
    // the sample itself.
    const double pinned = static_cast<double>(StopFactor) * std::fabs(step);
    const double samples = (t - tmin) / step;
    const bool atSample = std::fabs(samples - std::round(samples)) * std::fabs(step) <= pinned;
    const double dt = pinned + (atSample ? rate * step * step / 6 : 0);
    const double moved = rate * dt;
    const double v = v0 * grown;
    const std::array<double, 3> volts = {v, v * std::sqrt(c1 / c[1]), v * std::sqrt(c1 / c[2])};
    const std::array<double, 3> amperes = {v * std::sqrt(c1 / l[0]), v * std::sqrt(c1 / l[1]),
                                           v * std::sqrt(c1 / l[2])};
    const double percent = 100 * grown * grown;
    u[RecordPeakTime] = dt + Rounding * std::fabs(t);
    u[RecordVC1] = volts[0] * (Rounding + moved);
    u[RecordVC2] = volts[1] * (Rounding + moved);
    u[RecordVC3] = volts[2] * (Rounding + moved * moved);
    u[RecordIL1] = amperes[0] * (Rounding + moved);
    u[RecordIL2] = amperes[1] * (Rounding + moved);
    u[RecordIL3] = amperes[2] * (Rounding + moved);
    u[RecordEnergyC3] = percent * (Rounding + moved * moved);
    u[RecordEnergyRemaining] = percent * (Rounding + losses * dt);
    u[RecordRatio2] = Rounding * std::fabs(values[RecordRatio2]);
    u[RecordRatio3] = Rounding * std::fabs(values[RecordRatio3]);
    // The refined peak's search is the finer one: what holds of the sampled peak holds of it.
    u[RecordRefinedTime] = dt + Rounding * std::fabs(values[RecordRefinedTime]);
    u[RecordRefinedVC3] = u[RecordVC3];
    u[RecordRefinedEnergyC3] = u[RecordEnergyC3];
    return u;
}

std::string FormatKnown(Extended x, std::string_view unit, double u)
{
    if (!std::isfinite(x.v) || !(u > 0) || !std::isfinite(u))
        return std::isfinite(x.v) ? FormatQuantity(x, unit, MostMeasuredDigits) : "\u2014";
    // No more digits than the rounding leaves, whatever u says.
    const Extended floor(std::pow(10.0L, DecimalExponent(x) + 1 - MostMeasuredDigits));
    const Extended known(static_cast<long double>(u));
    return FormatMeasured(x, known > floor ? known : floor, unit);
}

std::string FormatExactText(const std::string& text, std::string_view unit)
{
    const std::optional<Extended> value = ParseNumberText(text);
    if (!value)
        return text;
    // The significant digits of the mantissa: from the first that is not 0.
    int digits = 0;
    bool started = false;
    for (char ch : text) {
        if (ch == 'e' || ch == 'E')
            break;
        if (ch < '0' || ch > '9')
            continue;
        started = started || ch != '0';
        digits += started ? 1 : 0;
    }
    return FormatQuantity(*value, unit, std::max(digits, 1));
}
