#include "study/sensitivity.h"

#include <algorithm>
#include <numeric>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/control_names.h"
#include "app/shell/formats.h"
#include "plot/plot.h"
#include "study/case_window.h"

const std::array<const char*, SensitivityQuantityCount> SensitivityQuantityNames = {
    "vc3_abs", "energy_C3", "t_peak", "omega1", "omega2", "omega3",
};

namespace {

// What the turning point and the quantities need of a model.
constexpr TOutputSet PeakOutputs = OutputBit(VC2) | OutputBit(VC3) | OutputBit(IL3);

// Newton's iteration ends when its step falls below this share of the time,
// or stops shrinking (the rounding of IL3 reached), within this many steps.
constexpr long double TurningPrecision = 0x1p-62L;
constexpr int TurningSteps = 40;

constexpr long double QuarterPi = 0.785398163397448309615660845819875721L;

// Each element's unit, in the element order, for the derivatives of an element at 0.
constexpr std::array<const char*, ElementCount> PerUnit = {
    "per_farad", "per_henry", "per_ohm",   "per_farad", "per_henry",
    "per_ohm",   "per_farad", "per_henry", "per_ohm",   "per_unit",
};

// The largest |VC3| near start, where VC3 turns: IL3 = C3*RFactor*dVC3/dt
// is 0 there, and the branch R3-L3 gives its slope, L3*dI3/dt = VC2 - VC3 -
// R3*I3. It is a largest |VC3| when VC3 bends back towards 0, which at IL3 = 0
// is VC3*(VC2 - VC3) < 0.
Extended TurningPointOfVC3(Extended start, Extended reach)
{
    Extended t = start;
    Extended previous;
    for (int step = 0; step < TurningSteps; ++step) {
        const Extended il3 = EvalOutput(IL3, t);
        const Extended vc3 = EvalOutput(VC3, t);
        const Extended bend = EvalOutput(VC2, t) - vc3;
        const Extended move = il3 / ((State.RFactor * bend - State.R3 * il3) / State.L3);
        t -= move;
        if (Abs(t - start) > reach)
            break;
        if (Abs(move) <= Abs(t) * TurningPrecision || (step > 1 && Abs(move) >= previous)) {
            if (!(vc3 * bend < Extended(0)))
                break;
            return t;
        }
        previous = Abs(move);
    }
    throw TFault("No turning point of VC3 at the peak; it lies at an end of the plot window.");
}

// The positive imaginary parts of the roots, in rad/s, in ascending order.
std::array<Extended, 3> NaturalFrequencies()
{
    std::array<Extended, 3> omega{};
    std::size_t found = 0;
    for (int j = 1; j <= State.DenDegree; ++j) {
        if (!(State.RootIm[j] > Extended(0)))
            continue;
        if (found == omega.size())
            break;
        omega[found++] = State.RootIm[j] * State.TimeScale;
    }
    if (found != omega.size() || State.DenDegree != 6)
        throw TFault("The circuit has no three natural frequencies; a mode does not oscillate.");
    std::sort(omega.begin(), omega.end(), [](Extended a, Extended b) { return a < b; });
    return omega;
}

// The step h of an element of value x: a share of x, or for an element at 0
// of the impedance of its loop, sqrt(L/C), for a loss resistance, and of 1
// for the coupling.
Extended StepOf(int element, Extended x)
{
    if (x != Extended(0))
        return Abs(x) * SensitivityStep;
    if (element % 3 == 2 && element < ElementCount - 1)  // R1, R2, R3 follow their loop's C and L
        return Sqrt(Element(State, element - 1) / Element(State, element - 2)) * SensitivityStep;
    return SensitivityStep;
}

// The element's value put back however its evaluations end.
class TElementScope {
public:
    explicit TElementScope(int element) : Index(element), Value(Element(State, element)) {}
    ~TElementScope() { Element(State, Index) = Value; }
    TElementScope(const TElementScope&) = delete;
    TElementScope& operator=(const TElementScope&) = delete;

private:
    int Index;
    Extended Value;
};

struct TNominal {
    std::array<Extended, SensitivityQuantityCount> Quantities;
    Extended Peak;  // the turning point of VC3
    // How far a changed circuit's turning point may lie from it: an eighth
    // of the longest period, short of the next turning point.
    Extended Reach;
};

using TQuantities = std::array<Extended, SensitivityQuantityCount>;

TQuantities QuantitiesAt(int element, Extended value, const TNominal& nominal)
{
    Element(State, element) = value;
    BuildModel(PeakOutputs);
    return PeakQuantities(nominal.Peak, nominal.Reach);
}

void Differentiate(TElementSensitivity& result, const TNominal& nominal)
{
    const int e = result.Element;
    const TElementScope keep(e);
    const Extended x = result.Value;
    const Extended h = StepOf(e, x);
    // D(s), the central difference over x - s to x + s, is f'(x) + c*s^2 + O(s^4);
    // with the widths as the arithmetic gives them, w = (x + s) - (x - s).
    std::array<TQuantities, 3> differences;
    std::array<Extended, 3> widths;
    for (int k = 0; k < 3; ++k) {
        const Extended s = Extended(1 << k) * h;
        const Extended up = x + s, down = x - s;
        const TQuantities fUp = QuantitiesAt(e, up, nominal);
        const TQuantities fDown = QuantitiesAt(e, down, nominal);
        widths[k] = up - down;
        for (int q = 0; q < SensitivityQuantityCount; ++q)
            differences[k][q] = (fUp[q] - fDown[q]) / widths[k];
    }
    // R(s) = D(s) + (D(s) - D(2s))/(r^2 - 1), r = 2 up to rounding, cancels c*s^2.
    auto extrapolate = [&](int k, int q) {
        const Extended r = widths[k + 1] / widths[k];
        return differences[k][q] + (differences[k][q] - differences[k + 1][q]) / (r * r - Extended(1));
    };
    for (int q = 0; q < SensitivityQuantityCount; ++q) {
        const Extended value = extrapolate(0, q);
        const Extended error = Abs(value - extrapolate(1, q));
        if (result.Absolute) {
            result.Sensitivity[q] = value;
            result.ErrorEstimate[q] = error;
        } else {
            const Extended scale = x / nominal.Quantities[q];
            result.Sensitivity[q] = value * scale;
            result.ErrorEstimate[q] = error * Abs(scale);
        }
    }
    result.HasValues = true;
}

// A field of a result: empty without values.
void AppendValue(std::string& row, bool has, Extended value)
{
    AppendCsvField(row, has ? FormatSignificant(value) : "");
}

}  // namespace

std::array<Extended, SensitivityQuantityCount> PeakQuantities(Extended start, Extended reach)
{
    const Extended t = TurningPointOfVC3(start, reach);
    const Extended vc3 = EvalOutput(VC3, t);
    // As the peak report forms the energy in C3.
    const Extended half = 0.5L;
    const Extended e0 = State.InitialVC1 * State.InitialVC1 * (State.C1 * half);
    const Extended ec3 = vc3 * vc3 * (State.C3 * half);
    const std::array<Extended, 3> omega = NaturalFrequencies();
    return {Abs(vc3), ec3 * Extended(100) / e0, t, omega[0], omega[1], omega[2]};
}

std::vector<TElementSensitivity> RunSensitivity(const TEditTexts& base, const std::vector<int>& elements,
                                                const TSensitivityProgress& progress)
{
    const TStateScope keepState;
    std::vector<TElementSensitivity> results(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i)
        results[i].Element = elements[i];

    TCaseWindowScope window;
    TNominal nominal;
    try {
        // The circuit as the Plot button analyses it, the frame too, whose grid can fault.
        window.Texts() = base;
        // The R factor only scales the plotted currents, but the turning
        // point's Newton step reads IL3 as the model scales it: its last
        // bits follow the factor, and a factor of 0 leaves it no slope. The
        // study takes the default factor, so that every factor, 0 included,
        // gives the same results.
        window.Texts()[static_cast<int>(TEditBox::Ert)] = EditBoxDefaults[static_cast<int>(TEditBox::Ert)];
        State.DrawFrame = true;
        State.Verbose = false;
        ReadInputs();
        for (TElementSensitivity& result : results) {
            result.HasValue = true;
            result.Value = Element(State, result.Element);
        }
        BuildModel();
        // The nominal peak reads the search's time alone.
        if (!LocatePeakWithoutCurves(false))
            PlotCurves();
        // The search's peak lies within its last bracket, far inside a sample step of the turning point.
        nominal.Quantities = PeakQuantities(State.PeakTime, Abs(State.TimeStep));
        nominal.Peak = nominal.Quantities[QuantityPeakTime];
        nominal.Reach = Extended(QuarterPi) / nominal.Quantities[QuantityOmega1];
    } catch (const TFault& fault) {
        for (TElementSensitivity& result : results)
            result.Error = fault.what();
        return results;
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        TElementSensitivity& result = results[i];
        result.Absolute = result.Value == Extended(0);
        result.Nominal = nominal.Quantities;
        try {
            Differentiate(result, nominal);
        } catch (const TFault& fault) {
            result.HasValues = false;
            result.Error = fault.what();
        }
        if (progress && !progress(i + 1)) {
            results.resize(i + 1);
            break;
        }
    }
    return results;
}

Extended RelativeEffect(const TElementSensitivity& result, int quantity)
{
    if (!result.HasValues)
        return 0;
    if (!result.Absolute)
        return result.Sensitivity[quantity];
    if (result.Nominal[quantity] == Extended(0))
        return 0;
    return Extended(100) * result.Sensitivity[quantity] / result.Nominal[quantity];
}

std::vector<std::size_t> RankSensitivities(const std::vector<TElementSensitivity>& results)
{
    std::vector<std::size_t> order(results.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&results](std::size_t a, std::size_t b) {
        if (results[a].HasValues != results[b].HasValues)
            return results[a].HasValues;
        return Abs(RelativeEffect(results[a], QuantityEnergyC3)) > Abs(RelativeEffect(results[b], QuantityEnergyC3));
    });
    return order;
}

std::string SensitivityKind(const TElementSensitivity& result)
{
    return result.Absolute ? PerUnit[static_cast<std::size_t>(result.Element)] : "normalized";
}

std::string FormatSensitivityHeader()
{
    std::string header = "index,element,value,kind";
    for (const char* name : SensitivityQuantityNames) {
        header += ',';
        header += name;
        header += ',';
        header += name;
        header += "_error";
    }
    return header + ",error\n";
}

std::string FormatSensitivityRow(std::int64_t index, const TElementSensitivity& result)
{
    std::string row = std::to_string(index);
    AppendCsvField(row, ElementOptionName(result.Element));
    AppendValue(row, result.HasValue, result.Value);
    AppendCsvField(row, result.HasValues ? SensitivityKind(result) : "");
    for (int q = 0; q < SensitivityQuantityCount; ++q) {
        AppendValue(row, result.HasValues, result.Sensitivity[q]);
        AppendValue(row, result.HasValues, result.ErrorEstimate[q]);
    }
    AppendCsvField(row, result.Error);
    return row + '\n';
}

std::string FormatSensitivity(const TStudy& study, const std::vector<TElementSensitivity>& results)
{
    std::string csv = FormatSensitivityHeader();
    const std::vector<std::size_t> order = RankSensitivities(results);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const auto index = static_cast<std::int64_t>(rank);
        if (index % study.Shards == study.Shard)
            csv += FormatSensitivityRow(index, results[order[rank]]);
    }
    return csv;
}
