#include "viewer/waveforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "viewer/measured_number.h"

namespace {

constexpr int CsvDigits = 17;

// One evaluation; a fault gives the unknown value and, the first time, its
// reason in `fault`, with the time at the samples' resolution.
Extended Evaluate(const TAnalysisState& model, int a, Extended t, std::string* fault, Extended resolution)
{
    try {
        return EvalOutput(model, a, t);
    } catch (const TFault& failure) {
        if (fault != nullptr && fault->empty())
            fault->append(model.Outputs[a].Name)
                .append(" at t = ")
                .append(FormatMeasured(t, resolution / 2, "s"))
                .append(": ")
                .append(failure.what());
        return UnknownValue();
    }
}

}  // namespace

Extended UnknownValue() { return Extended(std::numeric_limits<long double>::quiet_NaN()); }

bool Known(Extended x) { return x.v == x.v; }

TEvaluationPrecision TakeViewerModel(TAnalysisState& copy)
{
    // The currents as the plot scales them are put back after a fault, so
    // that the precision measures an expansion that holds together.
    const std::array<TOutputRecord, 3> scaled = {copy.Outputs[IL1], copy.Outputs[IL2], copy.Outputs[IL3]};
    std::string currentsFault;
    try {
        ExpandCurrentsInAmperes(copy);
    } catch (const TFault& fault) {
        for (int a = IL1; a <= IL3; ++a)
            copy.Outputs[a] = scaled[static_cast<std::size_t>(a - IL1)];
        currentsFault = std::string("The currents cannot be given in amperes: ") + fault.what();
    }
    TEvaluationPrecision precision;
    try {
        precision = MeasurePrecision(copy);
    } catch (const TFault&) {
        precision.Coefficients = UnknownValue();
    }
    precision.CurrentsFault = std::move(currentsFault);
    return precision;
}

Extended RealOutput(const TAnalysisState& model, int a, Extended t) { return Evaluate(model, a, t, nullptr, 0); }

TReadout ReadOutputs(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t,
                     Extended resolution)
{
    TReadout readout;
    readout.Time = t;
    const Extended half = resolution / 2;
    readout.TimeUncertainty = half;
    for (int a = VC1; a <= IL3; ++a) {
        const std::size_t i = static_cast<std::size_t>(a - 1);
        readout.Values[i] = UnknownValue();
        readout.Uncertainties[i] = UnknownValue();
        if (IsCurrent(a) && !precision.CurrentsFault.empty())
            continue;
        const Extended v = RealOutput(model, a, t);
        readout.Values[i] = v;
        if (!Known(v))
            continue;
        try {
            // What the value changes within half a step either side, where
            // it can be evaluated.
            Extended change = 0;
            for (const Extended side : {t - half, t + half}) {
                const Extended w = RealOutput(model, a, side);
                if (Known(w) && Abs(w - v) > change)
                    change = Abs(w - v);
            }
            readout.Uncertainties[i] = OutputUncertainty(model, precision, a, t) + change;
        } catch (const TFault&) {
        }
    }
    return readout;
}

TCursorComparison CompareCursors(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t1,
                                 Extended t2, Extended resolution)
{
    TCursorComparison c;
    c.First = ReadOutputs(model, precision, t1, resolution);
    c.Second = ReadOutputs(model, precision, t2, resolution);
    // Sums and differences of representable values may still overflow.
    auto combine = [](Extended second, Extended first, bool add) {
        if (!Known(second) || !Known(first))
            return UnknownValue();
        try {
            return add ? second + first : second - first;
        } catch (const TFault&) {
            return UnknownValue();
        }
    };
    auto difference = [&](Extended second, Extended first) { return combine(second, first, false); };
    c.DeltaT = difference(t2, t1);
    c.DeltaTUncertainty = c.First.TimeUncertainty + c.Second.TimeUncertainty;
    c.InverseDeltaT = UnknownValue();
    c.InverseDeltaTUncertainty = UnknownValue();
    if (Known(c.DeltaT) && c.DeltaT != Extended(0)) {
        try {
            c.InverseDeltaT = Extended(1) / c.DeltaT;
            c.InverseDeltaTUncertainty = c.DeltaTUncertainty / (c.DeltaT * c.DeltaT);
        } catch (const TFault&) {
        }
    }
    for (std::size_t i = 0; i < 6; ++i) {
        c.Differences[i] = difference(c.Second.Values[i], c.First.Values[i]);
        c.DifferenceUncertainties[i] = combine(c.Second.Uncertainties[i], c.First.Uncertainties[i], true);
    }
    return c;
}

void SampleWaveforms(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t0, Extended t1,
                     int n, TWaveformSamples& samples)
{
    const auto count = static_cast<std::size_t>(n);
    samples.Times.resize(count);
    for (std::vector<Extended>& values : samples.Values)
        values.resize(count);
    samples.Fault.clear();
    // Each time from the ends, not by accumulated steps, so that the last is t1.
    const Extended span = t1 - t0;
    const Extended last = Extended(n - 1);
    const Extended step = span / last;
    for (int i = 0; i < n; ++i)
        samples.Times[static_cast<std::size_t>(i)] = i == n - 1 ? t1 : t0 + span * Extended(i) / last;

    // Currents that could not be expanded in amperes are said once, not
    // evaluated at every sample.
    const bool currents = precision.CurrentsFault.empty();
    if (!currents)
        samples.Fault = precision.CurrentsFault;
    for (std::size_t i = 0; i < count; ++i) {
        const Extended t = samples.Times[i];
        for (int a = VC1; a <= IL3; ++a)
            samples.Values[a - 1][i] = IsCurrent(a) && !currents ? UnknownValue()
                                                                 : Evaluate(model, a, t, &samples.Fault, step);
    }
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
