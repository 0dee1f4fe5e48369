#include "analysis/fault_bound.h"

#include <cmath>

#include "analysis/expansion_cache.h"

namespace {

// Far inside the extended range, whose largest value is near 2^16384: a
// value whose bound lies below it, even with the rounding of the bound's own
// few hundred operations, cannot overflow.
constexpr long double SafeBound = 0x1p16000L;

long double Norm1(const Extended& re, const Extended& im) { return std::fabs(re.v) + std::fabs(im.v); }

// A bound on every value that SolveRecorded forms (products, differences,
// quotients, the solution and the sum that tests it), as a multiple of a
// bound on |re| + |im| of the right-hand side's entries. |re| + |im| of a
// complex product is at most twice the product of the factors' measures,
// and of a quotient by the pivot p at most 2|b||p|/|p|^2.
long double RecordedGrowth(const TSolveRecord& record)
{
    const int n = record.Unknowns;
    long double factor[MaxRecordedUnknowns + 1];
    for (int s = 1; s <= n; ++s) {
        factor[s] = 0;
        for (int l = 1; l <= n; ++l)
            factor[s] = std::fmax(factor[s], Norm1(record.FactorRe[s][l], record.FactorIm[s][l]));
    }
    long double head[MaxRecordedUnknowns + 1];
    long double growth = 1;
    for (int i = 1; i <= n; ++i) {
        long double a = 1;
        for (int s = 1; s < i; ++s)
            a += 2 * factor[s] * head[s];
        const long double p = Norm1(record.PivotRe[i], record.PivotIm[i]);
        head[i] = 2 * a * p / record.PivotModulus[i].v;
        growth = std::fmax(growth, std::fmax(a * p, head[i]));
    }
    long double total = 0;
    for (int l = 1; l <= n; ++l) {
        long double x = head[l];
        for (int s = l + 1; s <= n; ++s)
            x += 2 * factor[s] * head[s];
        growth = std::fmax(growth, x);
        total += x;
    }
    return std::fmax(growth, total);
}

// A bound on every value that TransformAt forms for `out` at the shared
// points (Horner's scheme at |z| <= 1.1, the gain's products, the products
// with D and the quotients by |D|^2, the sum that tests them), and so on the
// right-hand side's entries.
long double TransformBound(const TOutputRecord& out, const TCollocation& collocation)
{
    // |Re z| + |Im z| <= 1.1 * sqrt(2) < 1.6 at every point.
    long double h = std::fabs(out.Num[out.NumDegree].v);
    for (int k = out.NumDegree - 1; k >= 0; --k)
        h = h * 1.6L + std::fabs(out.Num[k].v);
    const long double g = 2 * std::fabs(out.Gain.v) * h * 1.6L;
    long double bound = g;
    for (int w = 1; w <= collocation.Terms; ++w) {
        const long double dn = Norm1(collocation.DRe[w], collocation.DIm[w]);
        const long double d = collocation.DRe[w].v * collocation.DRe[w].v + collocation.DIm[w].v * collocation.DIm[w].v;
        bound = std::fmax(bound, std::fmax(g * dn, 2 * g * dn / d + d));
    }
    return bound;
}

}  // namespace

bool OthersCertainlyFinite(TOutputSet expanded, Extended t)
{
    const TAnalysisState& state = State;
    const int n = state.DenDegree;
    if (!LatestCollocationFits(state, n, n))
        return false;
    // Every term's exponential and power of t (from the latest evaluation,
    // which computed them at the same arguments), times 2 as for a pair.
    const long double tau = t.v * state.TimeScale.v;
    long double terms = 0;
    for (int j = 1; j <= n; ++j) {
        const long double x = state.RootRe[j].v * tau;
        const TTermValues& term = LatestTerms[j];
        const long double e = x > -88 ? (term.HasExp && term.X.v == x ? term.E.v : expl(x)) : 0;
        long double g = 1;
        for (int f = 1; f < LatestCollocation.Mult[j]; ++f)
            g = g * std::fabs(tau) / f;
        terms += 2 * g * e;
    }
    const long double growth = RecordedGrowth(LatestCollocation.Solve) * std::fmax(1.0L, 2 * terms);
    for (int a = VC1; a <= IL3; ++a) {
        if ((expanded & OutputBit(a)) != 0)
            continue;
        const TOutputRecord& out = state.Outputs[a];
        // The expansion must be the shared one: as many terms as poles.
        if (out.NumDegree >= n)
            return false;
        if (!(TransformBound(out, LatestCollocation) * growth < SafeBound))
            return false;
    }
    return true;
}
