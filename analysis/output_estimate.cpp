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

namespace {

// Samples between two direct evaluations of every term.
constexpr int Stride = 32;

}  // namespace

// From a sample where each term e^(x + iy) is formed directly, the next ones
// multiply it by w = e^((sigma + i omega)*d), d the mean step of tau, and
// each sample's tau differs from that progression by delta. Besides the
// roundings of a direct estimate, each product adds up to 3u of the term's
// size and w's own rounding (3 + |sigma d| + |omega d|)u, and the
// progression's offset (|sigma| + |omega|)*|delta|; the start's own
// roundings (|x| + |y| there) are carried along.
bool EstimateSamples(const TAnalysisState& state, const TOutputEstimator& estimator, const Extended* times, int count,
                     int first, int last, TEstimate (*estimates)[7])
{
    const TOutputEstimator& e = estimator;
    const long double ts = state.TimeScale.v;
    for (int start = 1; start <= count; start += Stride) {
        const int end = start + Stride - 1 < count ? start + Stride - 1 : count;
        const long double tau0 = times[start].v * ts;
        const long double step = end > start ? (times[end].v * ts - tau0) / (end - start) : 0;
        if (!(std::fabs(tau0) <= Largest && std::fabs(times[end].v * ts) <= Largest))
            return false;
        const double d = static_cast<double>(step);
        // Each term's value at the start, its factor per sample and its roundings per product.
        double zRe[8], zIm[8], wRe[8], wIm[8], perStep[8], rate[8], anchor[8];
        bool clamped[8];
        for (int k = 0; k < e.Terms; ++k) {
            const int j = e.Slot[k];
            const long double x = state.RootRe[j].v * tau0;
            if (!(x < LargestExponent))
                return false;
            // Below -88 the term adds 0 here; below -700 its products would
            // start from a wrong value, and the samples may not use it.
            clamped[k] = !(x > -700);
            const double ex = std::exp(static_cast<double>(clamped[k] ? -700 : x));
            const double sigma = static_cast<double>(state.RootRe[j].v);
            const double omega = e.Pair[k] ? static_cast<double>(state.RootIm[j].v) : 0;
            const double y = e.Pair[k] ? static_cast<double>(state.RootIm[j].v * tau0) : 0;
            zRe[k] = ex * std::cos(y);
            zIm[k] = ex * std::sin(y);
            const double grow = std::exp(sigma * d);
            wRe[k] = grow * std::cos(omega * d);
            wIm[k] = grow * std::sin(omega * d);
            perStep[k] = 6 + std::fabs(sigma * d) + std::fabs(omega * d);
            rate[k] = (std::fabs(sigma) + std::fabs(omega)) * 0x1p53;
            anchor[k] = std::fabs(static_cast<double>(x)) + std::fabs(y);
            if (!IsFinite(zRe[k] + zIm[k] + wRe[k] + wIm[k] + perStep[k] + anchor[k]))
                return false;
        }
        // With the samples' times in order, each term's x and y at a sample
        // lie between their values at the ends of the stretch: where every
        // term's x lies above -88 (so that EvalOutput adds the term) and below
        // LargestExponent at both ends, it does throughout, and the larger of
        // |x| and of |y| at the ends bound them in each weight.
        long double taus[Stride];
        bool rising = true;
        bool falling = true;
        for (int i = start; i <= end; ++i) {
            taus[i - start] = times[i].v * ts;
            if (i > start) {
                rising = rising && taus[i - start] >= taus[i - start - 1];
                falling = falling && taus[i - start] <= taus[i - start - 1];
            }
        }
        double reach[8];
        bool throughout = rising || falling;
        for (int k = 0; k < e.Terms && throughout; ++k) {
            const int j = e.Slot[k];
            const long double x1 = state.RootRe[j].v * taus[0];
            const long double x2 = state.RootRe[j].v * taus[end - start];
            throughout = x1 > -88 && x2 > -88 && x1 < LargestExponent && x2 < LargestExponent;
            const double y1 = e.Pair[k] ? static_cast<double>(state.RootIm[j].v * taus[0]) : 0;
            const double y2 = e.Pair[k] ? static_cast<double>(state.RootIm[j].v * taus[end - start]) : 0;
            reach[k] = std::fmax(std::fabs(static_cast<double>(x1)), std::fabs(static_cast<double>(x2)))
                       + std::fmax(std::fabs(y1), std::fabs(y2)) + anchor[k] + 16 + 2 * e.Mult[k];
        }
        for (int i = start; i <= end; ++i) {
            const long double tau = taus[i - start];
            const double delta = static_cast<double>(std::fabs(tau - (tau0 + step * (i - start))));
            const double tauD = static_cast<double>(tau);
            double value[7] = {};
            double bound[7] = {};
            for (int k = 0; k < e.Terms; ++k) {
                const int j = e.Slot[k];
                if (i > start) {
                    const double r = zRe[k] * wRe[k] - zIm[k] * wIm[k];
                    zIm[k] = zRe[k] * wIm[k] + zIm[k] * wRe[k];
                    zRe[k] = r;
                }
                double at = reach[k];
                if (!throughout) {
                    const long double x = state.RootRe[j].v * tau;
                    if (!(x > -88))
                        continue;
                    if (!(x < LargestExponent) || clamped[k])
                        return false;
                    const double y = e.Pair[k] ? static_cast<double>(state.RootIm[j].v * tau) : 0;
                    at = std::fabs(static_cast<double>(x)) + std::fabs(y) + anchor[k] + 16 + 2 * e.Mult[k];
                }
                double g = 1;
                for (int f = 1; f < e.Mult[k]; ++f)
                    g = g * tauD / f;
                const double size = std::fabs(g) * (std::fabs(zRe[k]) + std::fabs(zIm[k])) * (1 + 0x1p-20);
                const double weight = size * (at + perStep[k] * (i - start) + rate[k] * delta);
                const double gRe = g * zRe[k];
                const double gIm = g * zIm[k];
                for (int a = first; a <= last; ++a) {
                    value[a] += gRe * e.Re[a][k] - gIm * e.Im[a][k];
                    bound[a] += e.Size[a][k] * weight;
                }
            }
            for (int a = first; a <= last; ++a)
                estimates[i][a] = {value[a], bound[a] * 0x1p-51};
        }
    }
    return true;
}
