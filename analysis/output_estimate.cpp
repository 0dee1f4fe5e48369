#include "analysis/output_estimate.h"

#include <cmath>

namespace {

// What double precision holds with its relative rounding, some way inside
// its range: a coefficient outside gives up the estimates.
constexpr long double Largest = 1e280L;
constexpr long double Smallest = 1e-280L;

// e^x stays some way inside double's range below this.
constexpr long double LargestExponent = 700;

bool Representable(long double x)
{
    const long double m = std::fabs(x);
    return m == 0 || (m >= Smallest && m <= Largest);
}

}  // namespace

bool PrepareEstimates(const TAnalysisState& state, TOutputEstimator& estimator)
{
    TOutputEstimator& e = estimator;
    e.Terms = 0;
    const TOutputRecord& first = state.Outputs[VC1];
    for (int j = 1; j <= state.DenDegree; ++j) {
        for (int a = VC2; a <= IL3; ++a)
            if (state.Outputs[a].Kind[j] != first.Kind[j] || state.Outputs[a].Mult[j] != first.Mult[j])
                return false;
        if (first.Kind[j] != RealPole && first.Kind[j] != PairHead)
            continue;
        const int k = e.Terms++;
        e.Slot[k] = j;
        e.Pair[k] = first.Kind[j] == PairHead;
        e.Mult[k] = first.Mult[j];
        if (!Representable(state.RootRe[j].v) || !Representable(state.RootIm[j].v))
            return false;
        for (int a = VC1; a <= IL3; ++a) {
            const TOutputRecord& out = state.Outputs[a];
            if (!Representable(out.ResRe[j].v) || !Representable(out.ResIm[j].v))
                return false;
            // A pair adds 2*(Re c*cos y - Im c*sin y)*g*e^x, a real pole Re c*g*e^x.
            const double factor = e.Pair[k] ? 2 : 1;
            e.Re[a][k] = factor * static_cast<double>(out.ResRe[j].v);
            e.Im[a][k] = e.Pair[k] ? factor * static_cast<double>(out.ResIm[j].v) : 0;
            e.Size[a][k] = std::fabs(e.Re[a][k]) + std::fabs(e.Im[a][k]);
        }
    }
    return true;
}

// Each term's estimate differs from the 80-bit one by the roundings of its
// arguments in double (u|x| in the exponential, u|y| in the cosine and
// sine, u = 2^-53), the double functions' own error (within an ulp) and
// the few products and sums, each within u of a value no larger than the
// term's size |c|*g*e^x; the 80-bit value's own roundings are 2^11 times
// smaller. The bound counts each of these as 4u, twice what it can be.
bool EstimateOutputs(const TAnalysisState& state, const TOutputEstimator& estimator, Extended t, int first, int last,
                     TEstimate* estimates)
{
    const TOutputEstimator& e = estimator;
    const long double tau = t.v * state.TimeScale.v;
    if (!(std::fabs(tau) <= Largest))
        return false;
    const double tauD = static_cast<double>(tau);
    double value[7] = {};
    double bound[7] = {};
    for (int k = 0; k < e.Terms; ++k) {
        const int j = e.Slot[k];
        // As EvalOutput forms them: a term whose exponent is -88 or below adds 0.
        const long double x = state.RootRe[j].v * tau;
        if (!(x > -88))
            continue;
        if (!(x < LargestExponent))
            return false;
        const double xD = static_cast<double>(x);
        double g = 1;
        for (int f = 1; f < e.Mult[k]; ++f)
            g = g * tauD / f;
        const double ge = g * std::exp(xD);
        double weight = std::fabs(ge) * (std::fabs(xD) + 16 + 2 * e.Mult[k]);
        if (e.Pair[k]) {
            const double y = static_cast<double>(state.RootIm[j].v * tau);
            const double c = std::cos(y);
            const double s = std::sin(y);
            weight += std::fabs(ge) * std::fabs(y);
            for (int a = first; a <= last; ++a) {
                value[a] += (c * e.Re[a][k] - s * e.Im[a][k]) * ge;
                bound[a] += e.Size[a][k] * weight;
            }
        } else {
            for (int a = first; a <= last; ++a) {
                value[a] += e.Re[a][k] * ge;
                bound[a] += e.Size[a][k] * weight;
            }
        }
    }
    for (int a = first; a <= last; ++a)
        estimates[a] = {value[a], bound[a] * 0x1p-51};
    return true;
}
