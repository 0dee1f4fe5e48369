/*
 * Gathers the figures of a peak so that a value that cannot be formed is left empty with a
 * warning, where the logged report would stop. FormPeakFigures reads PeakTime and the PeakValues
 * from State, so SettlePeak must have run before it. The modes it finds serve twice: they judge
 * whether the samples were dense enough, and RefinePeak takes them to choose the grid of its own
 * search. That search covers the whole window and returns its result without storing it in State.
 */
#include "plot/peak_figures.h"

#include <algorithm>
#include <cmath>

#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "plot/peak.h"

namespace {

// A root's real part is worth no more than some units of the last place of
// its magnitude: a damping below 2^-56 of |p| (128 units) is not resolved.
constexpr long double UnresolvedDamping = 0x1p-56L;

// The sample step may be at most this share of the fastest period, and the
// dense search takes this many times per fastest period.
constexpr long double LargestStepShare = 1.0L / 20;
constexpr long double DenseStepsPerPeriod = 40;
// The lower bound also serves when no mode oscillates; the upper one limits the work for a window
// of very many periods.
constexpr std::int64_t LeastDenseTimes = 2048;
constexpr std::int64_t MostDenseTimes = std::int64_t{1} << 20;

// sqrt(a^2 + b^2) without overflow of the squares.
Extended Magnitude(Extended a, Extended b)
{
    Extended large = Abs(a);
    Extended small = Abs(b);
    if (large < small)
        std::swap(large, small);
    // Both are 0 here, and the division below would be 0 / 0.
    if (large == Extended(0))
        return large;
    // r is at most 1, so its square cannot overflow. For 3 and 4, r is 0.75 and the result 4 *
    // sqrt(1.5625) = 5.
    const Extended r = small / large;
    return large * Sqrt(Extended(1) + r * r);
}

Extended InitialEnergy(const TAnalysisState& model)
{
    return model.InitialVC1 * model.InitialVC1 * (model.C1 * Extended(0.5L));
}

// The fastest oscillation's period, or none when no mode oscillates.
std::optional<Extended> FastestPeriod(const TModes& modes)
{
    // Real modes have an Omega of 0 and are passed over; the largest Omega gives the shortest
    // period.
    std::optional<Extended> fastest;
    for (int m = 0; m < modes.Count; ++m)
        if (modes.Mode[m].Omega > Extended(0) && (!fastest || modes.Mode[m].Omega > *fastest))
            fastest = modes.Mode[m].Omega;
    if (!fastest)
        return std::nullopt;
    return Extended(TwoPi) / *fastest;
}

std::string Seconds(Extended t) { return FormatSignificant(t, 4) + " s"; }

// |VC3| of State's model, as LocatePeak compares it.
struct TMagnitude {
    Extended At(Extended t) { return Abs(EvalOutput(VC3, t)); }
    bool Below(Extended f1, Extended f2) { return f1 < f2; }
};

}  // namespace

TModes NaturalModes(const TAnalysisState& model)
{
    TModes modes;
    const TOutputRecord& out = model.Outputs[VC3];
    for (int j = 1; j <= model.DenDegree; ++j) {
        // A pair is counted by its head alone, so six roots in three pairs give three modes.
        if (out.Kind[j] != RealPole && out.Kind[j] != PairHead)
            continue;
        TMode& mode = modes.Mode[static_cast<std::size_t>(modes.Count++)];
        // The roots are in scaled time, and TimeScale brings them back to 1/s. The sign is turned
        // so that decay is positive: a real part of -0.01 with a TimeScale of 1e6 gives 1e4.
        mode.Sigma = -model.RootRe[j] * model.TimeScale;
        if (out.Kind[j] == RealPole) {
            mode.Omega = 0;
            mode.Kind = TModeKind::Real;
            continue;
        }
        mode.Omega = Abs(model.RootIm[j] * model.TimeScale);
        const Extended p = Magnitude(mode.Sigma, mode.Omega);
        // A real part this small may be mere rounding, so its sign says nothing. The test also
        // catches a Sigma of 0, which would divide by zero in Q.
        if (Abs(mode.Sigma) <= p * Extended(UnresolvedDamping)) {
            mode.Kind = TModeKind::Undamped;
            continue;
        }
        mode.Kind = mode.Sigma > Extended(0) ? TModeKind::Damped : TModeKind::Growing;
        // A growing mode gets a negative Q: p = 20 gives 10 for a Sigma of 1 and -10 for -1.
        mode.Q = p / (Extended(2) * mode.Sigma);
    }
    // At most six: an insertion sort (GCC 12 warns falsely on std::sort's
    // bounds for so short an array).
    auto before = [](const TMode& a, const TMode& b) {
        // Real modes, with Omega 0, come first, and equal frequencies are ordered by rising Sigma.
        return a.Omega < b.Omega || (a.Omega == b.Omega && a.Sigma < b.Sigma);
    };
    for (int m = 1; m < modes.Count; ++m)
        for (int k = m;
             k > 0 && before(modes.Mode[static_cast<std::size_t>(k)], modes.Mode[static_cast<std::size_t>(k - 1)]); --k)
            std::swap(modes.Mode[static_cast<std::size_t>(k)], modes.Mode[static_cast<std::size_t>(k - 1)]);
    return modes;
}

std::array<std::optional<Extended>, 3> ResonanceRatios(const TAnalysisState& model)
{
    std::array<Extended, 3> omegas;
    std::size_t count = 0;
    // TimeScale is left out because it cancels in the ratios.
    for (int j = 1; j <= model.DenDegree && count < omegas.size(); ++j)
        if (model.Outputs[VC3].Kind[j] == PairHead)
            omegas[count++] = Abs(model.RootIm[j]);
    std::sort(omegas.begin(), omegas.begin() + static_cast<std::ptrdiff_t>(count),
              [](Extended a, Extended b) { return a < b; });
    std::array<std::optional<Extended>, 3> ratios;
    // With no pair the loop does not run, so the unset omegas[0] is not read. Values of 2, 4 and 6
    // give 1, 2 and 3; entries past count stay empty.
    for (std::size_t k = 0; k < count; ++k)
        ratios[k] = omegas[k] / omegas[0];
    return ratios;
}

void AddSamplingWarnings(const TSampledPeak& sampled, const TModes& modes, std::vector<std::string>& warnings)
{
    if (sampled.Tmax < sampled.Tmin)
        warnings.push_back("Tmax is below Tmin: the window runs backwards");
    // Points samples make Points - 1 steps, so Points must be at least 2. A window of 1 ms with
    // 1001 points has steps of 1 us, which is too coarse for a period of 10 us, whose twentieth is
    // 0.5 us.
    const Extended step = Abs(sampled.Tmax - sampled.Tmin) / Extended(sampled.Points - 1);
    if (const std::optional<Extended> period = FastestPeriod(modes);
        period && step > *period * Extended(LargestStepShare))
        warnings.push_back("the sample step " + Seconds(step)
                           + " is more than 1/20 of the fastest oscillation's period " + Seconds(*period)
                           + ": the largest sample may miss the peak (more Points or a narrower window)");
    // Samples are numbered from 1, which leaves 0 free to mean that no sample was above zero.
    if (sampled.LargestIndex == 0)
        warnings.push_back("VC3 is 0 at every sample: there is no peak");
    else if (sampled.LargestIndex == 1)
        warnings.push_back("the largest |VC3| is the window's first sample: the peak may lie before Tmin");
    else if (sampled.LargestIndex == sampled.Points)
        warnings.push_back("the largest |VC3| is the window's last sample: the peak may lie after Tmax");
}

std::optional<Extended> EnergyShare(const TAnalysisState& model, Extended e)
{
    const Extended e0 = InitialEnergy(model);
    // An empty result takes the place of a division by zero; otherwise an energy of 2 out of 8
    // gives 25.
    if (e0 == Extended(0))
        return std::nullopt;
    return e * Extended(100) / e0;
}

TPeakFigures FormPeakFigures()
{
    const TAnalysisState& s = State;
    const TOutputRecord* o = s.Outputs;
    TPeakFigures f;
    f.PeakTime = s.PeakTime;
    f.VC1 = o[VC1].PeakValue;
    f.VC2 = o[VC2].PeakValue;
    f.VC3 = o[VC3].PeakValue;
    f.Modes = NaturalModes(s);
    f.Ratios = ResonanceRatios(s);

    // VC3 at the peak is its largest sample after the search; 0 there is
    // a VC3 of 0 at every sample.
    const std::int32_t largest = o[VC3].PeakValue == Extended(0) ? 0 : o[VC3].LargestIndex;
    AddSamplingWarnings({s.Tmin, s.Tmax, s.Points, largest}, f.Modes, f.Warnings);

    try {
        // After this EvalOutput gives the currents in amperes, so nothing below divides by
        // RFactor.
        ExpandCurrentsInAmperes(State);
        for (int a = IL1; a <= IL3; ++a)
            f.Currents[static_cast<std::size_t>(a - IL1)] = EvalOutput(a, s.PeakTime);
    } catch (const TFault& fault) {
        // A fault may come after the first current was stored. Clearing all three keeps them all
        // set or all empty, which lets the code below test only the first.
        f.Currents = {};
        f.Warnings.push_back(std::string("the currents in amperes are undefined: ") + fault.what());
    }

    const Extended half = 0.5L;
    // Tested once here, so that one warning covers all the shares.
    if (InitialEnergy(s) == Extended(0)) {
        f.Warnings.push_back("there is no energy in C1 at first (VC1(0) or C1 is 0): the energy shares are undefined");
    } else {
        try {
            // Each energy as the report forms it, from the currents in amperes.
            const std::array<Extended, 3> voltages = {f.VC1, f.VC2, f.VC3};
            const std::array<Extended, 3> capacitors = {s.C1, s.C2, s.C3};
            const std::array<Extended, 3> coils = {s.L1, s.L2, s.L3};
            // Entries 0 to 2 are the coils, 3 the coupling and 4 to 6 the capacitors. Without
            // currents the first four are never set and must not be read.
            std::array<Extended, 7> energies;
            bool currents = f.Currents[0].has_value();
            for (std::size_t k = 0; k < 3 && currents; ++k)
                energies[k] = *f.Currents[k] * *f.Currents[k] * (coils[k] * half);
            if (currents)
                energies[3] = Sqrt(s.L1 * s.L2) * -s.k12 * *f.Currents[0] * *f.Currents[1];
            for (std::size_t k = 0; k < 3; ++k)
                energies[4 + k] = voltages[k] * voltages[k] * (capacitors[k] * half);
            for (std::size_t k = 0; k < 7; ++k)
                if (currents || k >= 4)
                    f.Energies[k] = EnergyShare(s, energies[k]);
            // The total needs every part, so without currents it stays empty while the capacitor
            // shares are kept.
            if (currents) {
                const Extended remaining = energies[4] + energies[5] + energies[6] + energies[0] + energies[1]
                                           + energies[2] + energies[3];
                f.Energies[7] = EnergyShare(s, remaining);
            }
        } catch (const TFault& fault) {
            f.Energies = {};
            f.Warnings.push_back(std::string("the energy shares are undefined: ") + fault.what());
        }
    }

    // Ratios are filled from the front, so their count also tells which ones are empty.
    const auto oscillating = std::count_if(f.Ratios.begin(), f.Ratios.end(), [](auto& r) { return r.has_value(); });
    if (oscillating == 0)
        f.Warnings.push_back("no mode oscillates: the resonance ratios are undefined");
    else if (oscillating < 3)
        f.Warnings.push_back(std::string(oscillating == 1 ? "only one mode oscillates" : "only two modes oscillate")
                             + ": the resonance ratios beyond the " + (oscillating == 1 ? "first" : "second")
                             + " are undefined");
    return f;
}

namespace {

TRefinedPeak SearchDensely(const TModes& modes, std::vector<std::string>& warnings)
{
    const TAnalysisState& s = State;
    // The lower end comes first, so a window that runs backwards is searched forwards.
    const Extended from = s.Tmin < s.Tmax ? s.Tmin : s.Tmax;
    const Extended span = Abs(s.Tmax - s.Tmin);
    std::int64_t times = LeastDenseTimes;
    if (const std::optional<Extended> period = FastestPeriod(modes)) {
        // The 1 is added because n steps need n + 1 times: 1 ms with a period of 10 us gives 100 *
        // 40 + 1 = 4001.
        const Extended needed = span / *period * Extended(DenseStepsPerPeriod) + Extended(1);
        // Compared before the conversion below, so that only a number within 2^20 is cast to an
        // integer.
        if (needed > Extended(static_cast<long double>(MostDenseTimes))) {
            times = MostDenseTimes;
            warnings.push_back("the window spans too many periods for the refined search: it takes 2^20 times (fewer "
                               "than 40 per fastest period)");
        } else if (needed > Extended(static_cast<long double>(times))) {
            times = static_cast<std::int64_t>(std::ceil(needed.v));
        }
    }
    const Extended last = Extended(static_cast<long double>(times - 1));
    // Each time is formed from its index, so rounding errors do not add up along the grid.
    auto timeAt = [&](std::int64_t i) { return from + span * Extended(static_cast<long double>(i)) / last; };

    TMagnitude magnitude;
    TRefinedPeak best{from, EvalOutput(VC3, from), {}};
    Extended bestMagnitude = Abs(best.VC3);
    auto consider = [&](Extended t) {
        const Extended v = EvalOutput(VC3, t);
        // The strict comparison keeps the first candidate considered when two are equally large.
        if (Abs(v) > bestMagnitude) {
            best.Time = t;
            best.VC3 = v;
            bestMagnitude = Abs(v);
        }
    };
    // All times coincide here, so there is nothing to bracket and the one value is the answer.
    if (span == Extended(0))
        return {from, best.VC3, EnergyShare(s, best.VC3 * best.VC3 * (s.C3 * Extended(0.5L)))};
    // Each sample that is not below its neighbours brackets a largest value
    // between them; the window's ends count as they are.
    Extended before = bestMagnitude;
    Extended here = magnitude.At(timeAt(1));
    // The three magnitudes move along with i, so each grid time is evaluated once for the
    // comparison.
    for (std::int64_t i = 1; i + 1 < times; ++i) {
        const Extended after = magnitude.At(timeAt(i + 1));
        // Written with negations so that equal neighbours count too: in 3, 5, 5, 2 both fives
        // start a search, and a flat top is not missed.
        if (!(here < before) && !(here < after)) {
            // The bracket is two grid steps wide and each round keeps about 0.618 of it, so it
            // takes about 26 rounds to get below 1e-5 of a step.
            const Extended stop = span / last * Extended(StopFactor);
            consider(SearchPeakTime({timeAt(i - 1), timeAt(i + 1)}, magnitude, stop));
        }
        before = here;
        here = after;
    }
    // The loop brackets inner times only. The first time was the starting value of best, and the
    // last one is tried here.
    consider(timeAt(times - 1));
    best.EnergyC3 = EnergyShare(s, best.VC3 * best.VC3 * (s.C3 * Extended(0.5L)));
    return best;
}

}  // namespace

std::optional<TRefinedPeak> RefinePeak(const TModes& modes, std::vector<std::string>& warnings)
{
    try {
        return SearchDensely(modes, warnings);
    } catch (const TFault& fault) {
        // Only the refined peak is lost: warnings added before the fault stay in the list.
        warnings.push_back(std::string("the refined peak is undefined: ") + fault.what());
        return std::nullopt;
    }
}
