#include "analysis/expansion.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/expansion_cache.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "gj/gj.h"

namespace {

constexpr long double Tolerance = 1e-6L;
constexpr long double Radius = 1.1L;
// e^x is finite below this, some way under ln of the largest extended value (11356.52...).
constexpr long double ExpBelowOverflow = 11356.0L;

// The collocation points depend on nothing but their number: each set is
// computed once, the first time it is needed, with the same operations.
struct TPoints {
    bool Ready = false;
    Extended Re[9];
    Extended Im[9];
};

thread_local TPoints PointSets[9];

const TPoints& CollocationPoints(int terms, Extended step)
{
    TPoints& points = PointSets[terms];
    if (!points.Ready) {
        for (int w = 1; w <= terms; ++w) {
            const Extended theta = Extended(w - 1) * step;
            points.Re[w] = Radius * Cos(theta);
            points.Im[w] = Radius * Sin(theta);
        }
        points.Ready = true;
    }
    return points;
}

// The 80-bit encoding of x: significand and sign with exponent.
struct TBits {
    std::uint64_t Significand;
    std::uint16_t SignExponent;
};

TBits BitsOf(const Extended& x)
{
    TBits bits;
    std::memcpy(&bits.Significand, &x.v, sizeof bits.Significand);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const unsigned char*>(&x.v) + sizeof bits.Significand,
                sizeof bits.SignExponent);
    return bits;
}

// Nonzero when the two encodings differ.
std::uint64_t BitsDiffer(const Extended& a, const Extended& b)
{
    const TBits x = BitsOf(a);
    const TBits y = BitsOf(b);
    return (x.Significand ^ y.Significand) | static_cast<std::uint64_t>(x.SignExponent ^ y.SignExponent);
}

// Equal and of the same sign.
bool Same(Extended a, Extended b) { return a == b && std::signbit(a.v) == std::signbit(b.v); }

// Releases the solver's system however the expansion ends.
struct TSystemGuard {
    ~TSystemGuard() { ReleaseSystem(); }
};

[[noreturn]] void FailRadius()
{
    AddLine("* Please use another interpolation radius");
    ReleaseSystem();
    throw TExpansionFailure("Please use another interpolation radius.");
}

[[noreturn]] void FailSingular()
{
    AddLine("* Singular system of equations");
    AddLine("  Check parameters and normalization");
    ReleaseSystem();
    throw TExpansionFailure("Singular system of equations.");
}

// The polynomial terms' Kind and Mult; returns the number of terms.
int CountTerms(TOutputRecord& out, int n)
{
    const int nd = out.NumDegree;
    int terms = n;
    if (nd >= n) {
        for (int j = n + 1; j <= nd + 1; ++j) {
            out.Kind[j] = PolynomialTerm;
            out.Mult[j] = j - n - 1;
        }
        terms = nd + 1;
    }
    out.TermCount = terms;
    return terms;
}

// Kind, Mult and Partner of the pole terms 1..n.
void ClassifyPoles(const TAnalysisState& state, TOutputRecord& out, int n)
{
    const Extended* re = state.RootRe;
    const Extended* im = state.RootIm;
    for (int j = 1; j <= n; ++j) {
        out.Mult[j] = 1;
        out.Partner[j] = 0;
        out.Kind[j] = Abs(im[j]) < Tolerance ? RealPole : PairHead;
        for (int k = 1; k < j; ++k) {
            if (Abs(im[j] - im[k]) < Tolerance && Abs(re[j] - re[k]) < Tolerance)
                ++out.Mult[j];
            if (out.Kind[j] == PairHead && out.Partner[j] == 0 && out.Kind[k] == PairHead && out.Partner[k] == 0
                && Abs(im[j] + im[k]) < Tolerance && Abs(re[j] - re[k]) < Tolerance) {
                out.Kind[j] = PairTail;
                out.Partner[j] = k;
                out.Partner[k] = j;
            }
        }
    }
}

// G*N(z)/D(z), the value of the output's transform at z: Horner's scheme for
// N(z), the gain's products and the quotient by D, with its divisor |D|^2.
template <class T>
[[gnu::always_inline]] inline void TransformOf(const TOutputRecord& out, T zRe, T zIm, T dRe, T dIm, T& d, T& re, T& im)
{
    T nr = ScalarOf<T>(out.Num[out.NumDegree]);
    T ni = 0;
    for (int k = out.NumDegree - 1; k >= 0; --k) {
        T pr;
        ProductOf(nr, ni, zRe, zIm, pr, ni);
        nr = pr + ScalarOf<T>(out.Num[k]);
    }
    const T gain = ScalarOf<T>(out.Gain);
    QuotientOf(gain * nr, gain * ni, dRe, dIm, d, re, im);
}

// The same with every operation checked.
[[gnu::cold, gnu::noinline]] void CheckedTransformAt(const TOutputRecord& out, Extended zRe, Extended zIm, Extended dRe,
                                                     Extended dIm, Extended& re, Extended& im)
{
    Extended d;
    TransformOf(out, zRe, zIm, dRe, dIm, d, re, im);
    ImagResult = im;
}

// Unchecked and tested once: an infinity or NaN anywhere in Horner's scheme
// or the gain's products reaches the quotient, and a zero or infinite divisor
// is tested itself. On failure the checked form raises the fault, or gives
// the same value when only the test's sum overflowed.
[[gnu::always_inline]] inline void TransformAt(const TOutputRecord& out, Extended zRe, Extended zIm, Extended dRe,
                                               Extended dIm, Extended& re, Extended& im)
{
    long double d;
    long double quotientRe;
    long double quotientIm;
    TransformOf(out, zRe.v, zIm.v, dRe.v, dIm.v, d, quotientRe, quotientIm);
    if (d == 0.0L || !IsFinite(d + quotientRe + quotientIm)) [[unlikely]] {
        CheckedTransformAt(out, zRe, zIm, dRe, dIm, re, im);
        return;
    }
    ImagResult = quotientIm;
    re = quotientRe;
    im = quotientIm;
}

// z - p into diff, (z - p)^m into q, and the measure |Re q| + |Im q|.
template <class T>
[[gnu::always_inline]] inline T PolePowerOf(T zRe, T zIm, T pRe, T pIm, int m, T& diffRe, T& diffIm, T& qRe, T& qIm)
{
    diffRe = zRe - pRe;
    diffIm = zIm - pIm;
    qRe = 1;
    qIm = 0;
    for (int d = 0; d < m; ++d) {
        T r;
        T i;
        ProductOf(qRe, qIm, diffRe, diffIm, r, i);
        qRe = r;
        qIm = i;
    }
    return Abs(qRe) + Abs(qIm);
}

// The same with every operation checked.
[[gnu::cold, gnu::noinline]] Extended CheckedPolePower(Extended zRe, Extended zIm, Extended pRe, Extended pIm, int m,
                                                       Extended& diffRe, Extended& diffIm, Extended& qRe, Extended& qIm)
{
    return PolePowerOf(zRe, zIm, pRe, pIm, m, diffRe, diffIm, qRe, qIm);
}

// Unchecked and tested once: an infinity or NaN in the difference or the
// products reaches the test's sum. On failure the checked form raises the
// fault, or gives the same values when only the test's sum overflowed.
[[gnu::always_inline]] inline Extended PolePower(Extended zRe, Extended zIm, Extended pRe, Extended pIm, int m,
                                                 Extended& diffRe, Extended& diffIm, Extended& qRe, Extended& qIm)
{
    long double dr;
    long double di;
    long double qr;
    long double qi;
    const long double measure = PolePowerOf(zRe.v, zIm.v, pRe.v, pIm.v, m, dr, di, qr, qi);
    if (!IsFinite(dr + di + measure)) [[unlikely]]
        return CheckedPolePower(zRe, zIm, pRe, pIm, m, diffRe, diffIm, qRe, qIm);
    diffRe = dr;
    diffIm = di;
    qRe = qr;
    qIm = qi;
    return measure;
}

// D(z), the product of the factors z - p_i in increasing i. The network's
// characteristic polynomial is monic.
template <class T>
[[gnu::always_inline]] inline void DenominatorOf(int n, const Extended* diffRe, const Extended* diffIm, T& dRe, T& dIm)
{
    dRe = 1;
    dIm = 0;
    for (int k = 1; k <= n; ++k) {
        T r;
        T i;
        ProductOf(dRe, dIm, ScalarOf<T>(diffRe[k]), ScalarOf<T>(diffIm[k]), r, i);
        dRe = r;
        dIm = i;
    }
}

// The same with every product checked.
[[gnu::cold, gnu::noinline]] void CheckedDenominator(int n, const Extended* diffRe, const Extended* diffIm,
                                                     Extended& dRe, Extended& dIm)
{
    DenominatorOf(n, diffRe, diffIm, dRe, dIm);
}

// Unchecked and tested once: an infinity or NaN in any product reaches the
// last.
[[gnu::always_inline]] inline void Denominator(int n, const Extended* diffRe, const Extended* diffIm, Extended& dRe,
                                               Extended& dIm)
{
    long double r;
    long double i;
    DenominatorOf(n, diffRe, diffIm, r, i);
    if (!IsFinite(r + i)) [[unlikely]] {
        CheckedDenominator(n, diffRe, diffIm, dRe, dIm);
        return;
    }
    dRe = r;
    dIm = i;
}

// Fills and solves the collocation system, leaving the coefficients in the
// record and the shared points, denominators and elimination in
// LatestCollocation.
void SolveCollocation(const TAnalysisState& state, TOutputRecord& out, int n, int terms)
{
    LatestCollocation.Valid = false;
    TSystemGuard guard;
    AllocSystem(terms, 1);
    PivotTolerance = Tolerance;
    const Extended* rootRe = state.RootRe;
    const Extended* rootIm = state.RootIm;
    const TPoints& points = CollocationPoints(terms, TwoPi / Extended(terms));
    for (int w = 1; w <= terms; ++w) {
        const Extended zRe = points.Re[w];
        const Extended zIm = points.Im[w];
        // z - p_j of each pole, formed once for its column and again used in D(z).
        TUnsetExtended<9> diffRe;
        TUnsetExtended<9> diffIm;
        for (int j = 1; j <= terms; ++j) {
            Extended qRe = 1;
            Extended qIm = 0;
            if (out.Kind[j] == PolynomialTerm) {
                for (int d = 0; d < out.Mult[j]; ++d)
                    MulParts(qRe, qIm, zRe, zIm, qRe, qIm);
                ReRows[w][j] = qRe;
                ImRows[w][j] = qIm;
            } else {
                const Extended measure = PolePower(zRe, zIm, rootRe[j], rootIm[j], out.Mult[j], diffRe.Values[j],
                                                   diffIm.Values[j], qRe, qIm);
                if (measure < Tolerance)
                    FailRadius();
                const Extended entryRe = CDiv(1, 0, qRe, qIm);
                const Extended entryIm = ImagResult;
                ReRows[w][j] = entryRe;
                ImRows[w][j] = entryIm;
            }
        }
        Extended& dRe = LatestCollocation.DRe[w];
        Extended& dIm = LatestCollocation.DIm[w];
        Denominator(n, diffRe.Values, diffIm.Values, dRe, dIm);
        TransformAt(out, zRe, zIm, dRe, dIm, ReRows[w][terms + 1], ImRows[w][terms + 1]);
    }
    CopyExtended(&LatestCollocation.ZRe[1], &points.Re[1], terms);
    CopyExtended(&LatestCollocation.ZIm[1], &points.Im[1], terms);
    if (!SolveSystem())
        FailSingular();
    for (int j = 1; j <= terms; ++j) {
        CopyExtended(&out.ResRe[j], &ReRows[j][terms + 1], 1);
        CopyExtended(&out.ResIm[j], &ImRows[j][terms + 1], 1);
    }
    RecordSolve(LatestCollocation.Solve);
    LatestCollocation.Poles = n;
    LatestCollocation.Terms = terms;
    CopyExtended(&LatestCollocation.RootRe[1], &rootRe[1], n);
    CopyExtended(&LatestCollocation.RootIm[1], &rootIm[1], n);
    for (int j = 1; j <= n; ++j) {
        LatestCollocation.Kind[j] = out.Kind[j];
        LatestCollocation.Mult[j] = out.Mult[j];
        LatestCollocation.Partner[j] = out.Partner[j];
    }
    LatestCollocation.Valid = true;
}

// The same system for another output of the model: only its right-hand side
// is new.
void ReuseCollocation(TOutputRecord& out, int terms)
{
    // Whatever system was allocated is released, as a fresh expansion's
    // AllocSystem would release it.
    ReleaseSystem();
    PivotTolerance = Tolerance;
    TUnsetExtended<9> re;
    TUnsetExtended<9> im;
    for (int w = 1; w <= terms; ++w)
        TransformAt(out, LatestCollocation.ZRe[w], LatestCollocation.ZIm[w], LatestCollocation.DRe[w],
                    LatestCollocation.DIm[w], re.Values[w], im.Values[w]);
    SolveRecorded(LatestCollocation.Solve, re.Values, im.Values, out.ResRe, out.ResIm);
}

Extended ExpOf(TTermValues& term, Extended x)
{
    if (!term.HasExp || !Same(term.X, x)) {
        term.E = Exp(x);
        term.X = x;
        term.HasExp = true;
    }
    return term.E;
}

void TrigOf(TTermValues& term, Extended y)
{
    if (!term.HasTrig || !Same(term.Y, y)) {
        SinCos(y, term.SinY, term.CosY);
        term.Y = y;
        term.HasTrig = true;
    }
}

std::string Coefficient(Extended x) { return FormatFixed(7, 5, x); }

void LogComponents(const TAnalysisState& state, const TOutputRecord& out, int terms)
{
    AddLine("The time response components are:");
    for (int j = 1; j <= terms; ++j) {
        const int m = out.Mult[j];
        std::string suffix;
        if (m == 2)
            suffix = "*t";
        else if (m > 2)
            suffix = "*t^" + FormatInt(m - 1);
        if (Abs(state.RootRe[j]) > Tolerance)
            suffix += "*e^(" + Coefficient(state.RootRe[j]) + "*t)";
        Extended factorial = 1;
        for (int f = 2; f < m; ++f)
            factorial = factorial * f;
        std::string number = "#";
        number += FormatInt(j);
        number += ": ";
        switch (out.Kind[j]) {
        case RealPole:
            AddLine(number + Coefficient(out.ResRe[j] / factorial) + suffix);
            break;
        case PairHead:
            AddLine(number + "(" + Coefficient(2 * out.ResRe[j] / factorial) + "*cos(" + Coefficient(state.RootIm[j])
                    + "*t)+\r\n     " + Coefficient(-2 * out.ResIm[j] / factorial) + "*sin("
                    + Coefficient(state.RootIm[j]) + "*t))" + suffix);
            break;
        case PolynomialTerm:
            AddLine(number + Coefficient(out.ResRe[j]) + "i" + std::string(static_cast<std::size_t>(out.Mult[j]), '\'')
                    + "(t)");
            break;
        default:
            break;  // the head of the pair covers its tail
        }
    }
    AddLine("with t multiplied by " + FormatFixed(12, 3, state.TimeScale));
}

}  // namespace

thread_local constinit TCollocation LatestCollocation;
thread_local constinit TTermValues LatestTerms[9];

namespace {

// Arithmetic gives every zero, denormal and normal number one encoding, so
// equal bits are the same value and sign, and different bits (which only an
// encoding that arithmetic never gives could show for one value) at worst
// solve the system again, to the same coefficients. A root that is not a
// number never reaches LatestCollocation: its expansion faults. One test of
// all the differences, with no branch per root.
bool LatestRootsFit(const TAnalysisState& state, int n)
{
    if (!LatestCollocation.Valid || LatestCollocation.Poles != n)
        return false;
    std::uint64_t differ = 0;
    for (int j = 1; j <= n; ++j)
        differ |= BitsDiffer(LatestCollocation.RootRe[j], state.RootRe[j])
                  | BitsDiffer(LatestCollocation.RootIm[j], state.RootIm[j]);
    return differ == 0;
}

// Expands output a of state; rootsFit says whether LatestRootsFit holds.
// Inlined, so that the model build's expansions of State address it as the
// thread's own object, as they would without the parameter.
[[gnu::always_inline]] inline void ExpandWith(TAnalysisState& state, int a, bool rootsFit)
{
    TOutputRecord& out = state.Outputs[a];
    const int n = state.DenDegree;
    if (state.Verbose)
        AddLine("Output " + out.Name + ":");
    const int terms = CountTerms(out, n);
    if (rootsFit && LatestCollocation.Terms == terms) {
        for (int j = 1; j <= n; ++j) {
            out.Kind[j] = LatestCollocation.Kind[j];
            out.Mult[j] = LatestCollocation.Mult[j];
            out.Partner[j] = LatestCollocation.Partner[j];
        }
        ReuseCollocation(out, terms);
    } else {
        ClassifyPoles(state, out, n);
        SolveCollocation(state, out, n, terms);
    }
    if (state.Verbose)
        LogComponents(state, out, terms);
}

}  // namespace

bool LatestCollocationFits(const TAnalysisState& state, int n, int terms)
{
    return LatestRootsFit(state, n) && LatestCollocation.Terms == terms;
}

void ExpandOutput(int a) { ExpandOutput(State, a); }

void ExpandOutput(TAnalysisState& state, int a) { ExpandWith(state, a, LatestRootsFit(state, state.DenDegree)); }

// The roots are compared once: an expansion that returns leaves the
// collocation of State's roots, reused or solved, as the latest.
void ExpandOutputs(TOutputSet outputs)
{
    bool rootsFit = LatestRootsFit(State, State.DenDegree);
    for (int a = VC1; a <= IL3; ++a)
        if ((outputs & OutputBit(a)) != 0) {
            ExpandWith(State, a, rootsFit);
            rootsFit = true;
        }
}

Extended EvalOutput(int a, Extended t) { return EvalOutput(State, a, t); }

Extended EvalOutput(const TAnalysisState& state, int a, Extended t)
{
    const TOutputRecord& out = state.Outputs[a];
    const Extended tau = t * state.TimeScale;
    Extended sum = 0;
    for (int j = 1; j <= state.DenDegree; ++j) {
        const Extended x = state.RootRe[j] * tau;
        Extended g = 1;
        for (int f = 1; f < out.Mult[j]; ++f)
            g = g * tau / f;
        TTermValues& term = LatestTerms[j];
        if (out.Kind[j] != RealPole && out.Kind[j] != PairHead) {
            // A pair's tail adds nothing: its exponential is formed only
            // where it would overflow, for the fault.
            if (x > -88 && !(x < ExpBelowOverflow))
                Exp(x);
            continue;
        }
        const Extended e = x > -88 ? ExpOf(term, x) : Extended(0);
        if (out.Kind[j] == RealPole) {
            sum = sum + g * e * out.ResRe[j];
        } else if (out.Kind[j] == PairHead) {
            const Extended y = state.RootIm[j] * tau;
            TrigOf(term, y);
            sum = sum + (term.CosY * out.ResRe[j] - term.SinY * out.ResIm[j]) * (2 * g * e);
        }
    }
    return sum;
}
