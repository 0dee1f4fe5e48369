#include "viewer/evaluation_precision.h"

#include <limits>

#include "analysis/analysis_state.h"
#include "gj/gj.h"

namespace {

constexpr long double Epsilon = std::numeric_limits<long double>::epsilon();
// The margin of the bound over the sum of its estimates.
constexpr long double Safety = 4.0L;
// EvalOutput leaves out a term whose exponent is at or below this.
constexpr long double LowestExponent = -88.0L;

bool HasTerm(const TOutputRecord& out, int j) { return out.Kind[j] == RealPole || out.Kind[j] == PairHead; }

// |c| of term j as EvalOutput adds it: a pair's head stands for both members.
Extended TermSize(const TOutputRecord& out, int j)
{
    if (out.Kind[j] == RealPole)
        return Abs(out.ResRe[j]);
    return 2 * Sqrt(out.ResRe[j] * out.ResRe[j] + out.ResIm[j] * out.ResIm[j]);
}

Extended Modulus(Extended re, Extended im) { return Sqrt(re * re + im * im); }

// δp of every root: how far p is from a root of the polynomial whose
// coefficients are Den's to their rounding. A root where the slope vanishes
// may be anywhere within its own size.
void MeasureRootShifts(const TAnalysisState& model, TEvaluationPrecision& precision)
{
    const int n = model.DenDegree;
    for (int j = 1; j <= n; ++j) {
        const Extended re = model.RootRe[j], im = model.RootIm[j];
        // Horner's scheme for D(p) and D'(p).
        Extended pRe = model.Den[n], pIm = 0, dRe = 0, dIm = 0;
        for (int k = n - 1; k >= 0; --k) {
            MulParts(dRe, dIm, re, im, dRe, dIm);
            dRe += pRe;
            dIm += pIm;
            MulParts(pRe, pIm, re, im, pRe, pIm);
            pRe += model.Den[k];
        }
        const Extended modulus = Modulus(re, im);
        Extended size = 0, power = 1;
        for (int k = 0; k <= n; ++k) {
            size += Abs(model.Den[k]) * power;
            power *= modulus;
        }
        const Extended slope = Modulus(dRe, dIm);
        precision.RootShift[static_cast<std::size_t>(j)] = slope == Extended(0)
                                                               ? modulus
                                                               : (Modulus(pRe, pIm) + Epsilon * size) / slope;
    }
}

// The share of the terms' size by which output a's moments miss those of
// its transfer function; 0 for an output with impulse terms, which
// EvalOutput leaves out.
Extended MomentMiss(const TAnalysisState& model, int a)
{
    const TOutputRecord& out = model.Outputs[a];
    const int n = model.DenDegree;
    if (out.NumDegree >= n)
        return 0;
    // G·N(s)/D(s) = Σ m_k/s^(k+1) with D monic: m_j = G·N[n−1−j] − Σ D[n−i]·m_(j−i).
    Extended moment[8];
    for (int j = 0; j < n; ++j) {
        const int slot = n - 1 - j;
        Extended m = slot <= out.NumDegree ? out.Gain * out.Num[slot] : Extended(0);
        for (int i = 1; i <= j; ++i)
            m -= model.Den[n - i] * moment[j - i];
        moment[j] = m;
    }
    // The expansion's: the k-th derivative at 0 of c·τ^(m−1)/(m−1)!·e^(pτ) is
    // c·C(k, m−1)·p^(k−m+1); a real pole's term is real, as EvalOutput takes it.
    Extended worst = 0;
    for (int k = 0; k < n; ++k) {
        Extended sum = 0, size = 0;
        for (int j = 1; j <= n; ++j) {
            const int m = out.Mult[j];
            if (!HasTerm(out, j) || k < m - 1)
                continue;
            Extended binomial = 1;
            for (int q = 0; q < m - 1; ++q)
                binomial = binomial * Extended(k - q) / Extended(q + 1);
            const bool pair = out.Kind[j] == PairHead;
            const Extended im = pair ? model.RootIm[j] : Extended(0);
            Extended powerRe = 1, powerIm = 0;
            for (int e = 0; e < k - m + 1; ++e)
                MulParts(powerRe, powerIm, model.RootRe[j], im, powerRe, powerIm);
            if (pair) {
                Extended re, unusedIm;
                MulParts(out.ResRe[j], out.ResIm[j], powerRe, powerIm, re, unusedIm);
                sum += 2 * binomial * re;
            } else {
                sum += binomial * out.ResRe[j] * powerRe;
            }
            size += TermSize(out, j) * binomial * Modulus(powerRe, powerIm);
        }
        if (size > Extended(0)) {
            const Extended miss = Abs(sum - moment[k]) / size;
            if (miss > worst)
                worst = miss;
        }
    }
    return worst;
}

}  // namespace

TEvaluationPrecision MeasurePrecision(const TAnalysisState& model)
{
    TEvaluationPrecision precision;
    precision.Coefficients = Epsilon;
    for (int a = VC1; a <= IL3; ++a) {
        const Extended miss = MomentMiss(model, a);
        if (miss > precision.Coefficients)
            precision.Coefficients = miss;
    }
    MeasureRootShifts(model, precision);
    return precision;
}

Extended OutputUncertainty(const TAnalysisState& model, const TEvaluationPrecision& precision, int a, Extended t)
{
    const TOutputRecord& out = model.Outputs[a];
    const Extended tau = t * model.TimeScale;
    // Σ w over the terms of size w = |c|·g·e^x that EvalOutput adds, their
    // coefficients' size, the largest growth g·e^x, the estimates of the
    // rounding and of the roots' shift, and the terms it leaves out.
    Extended terms = 0, coefficients = 0, largestGrowth = 0, rounding = 0, dropped = 0;
    for (int j = 1; j <= model.DenDegree; ++j) {
        if (!HasTerm(out, j))
            continue;
        const Extended size = TermSize(out, j);
        coefficients += size;
        const Extended x = model.RootRe[j] * tau;
        Extended g = 1;
        for (int f = 1; f < out.Mult[j]; ++f)
            g = g * Abs(tau) / f;
        const Extended growth = g * Exp(x);
        if (growth > largestGrowth)
            largestGrowth = growth;
        if (!(x > Extended(LowestExponent))) {
            dropped += size * growth;
            continue;
        }
        const Extended y = out.Kind[j] == PairHead ? model.RootIm[j] * tau : Extended(0);
        terms += size * growth;
        rounding += size * growth
                    * (Epsilon * (1 + Abs(x) + Abs(y)) + Abs(tau) * precision.RootShift[static_cast<std::size_t>(j)]);
    }
    // A coefficient's error is a share of all of them: it outlives the term
    // of a fast-decaying pole.
    const Extended coefficientError = precision.Coefficients
                                      * (terms > coefficients * largestGrowth ? terms : coefficients * largestGrowth);
    const Extended bound = Safety * (coefficientError + rounding) + dropped;
    return bound;
}
