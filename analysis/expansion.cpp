#include "analysis/expansion.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "gj/gj.h"

namespace {

constexpr long double Tolerance = 1e-6L;
constexpr long double Radius = 1.1L;
constexpr long double TwoPi = 6.283185307179586476925286766559005768L;

// The six outputs of a model share their poles, so their collocation systems
// differ only in the right-hand side: the points z, the denominators D(z) and
// the elimination of the coefficient matrix are kept from the expansion that
// solved them and reused while the poles and the number of terms stay the
// same. The reused elimination repeats, operation for operation, what the
// solver does to a right-hand side, so the coefficients come out bit for bit
// as from a full solve.
struct TCollocation {
    bool Valid = false;
    int Poles = 0;
    int Terms = 0;
    Extended RootRe[9];
    Extended RootIm[9];
    Extended ZRe[9];
    Extended ZIm[9];
    Extended DRe[9];
    Extended DIm[9];
    // The pole terms' classes, which depend on the poles alone.
    std::uint8_t Kind[9];
    std::int32_t Mult[9];
    std::int32_t Partner[9];
    TSolveRecord Solve;
};

TCollocation Shared;

// The collocation points depend on nothing but their number: each set is
// computed once, the first time it is needed, with the same operations.
struct TPoints {
    bool Ready = false;
    Extended Re[9];
    Extended Im[9];
};

TPoints PointSets[9];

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

// A zero, denormal or normal number in the one encoding arithmetic gives it:
// two such values are equal with the same sign exactly when their bits are.
bool Canonical(TBits bits)
{
    const unsigned exponent = bits.SignExponent & 0x7FFFu;
    const bool integerBit = (bits.Significand >> 63) != 0;
    return exponent == 0 ? !integerBit : exponent != 0x7FFFu && integerBit;
}

// Equal and of the same sign.
bool Same(Extended a, Extended b) { return a == b && std::signbit(a.v) == std::signbit(b.v); }

// Same for two values held in memory, compared by their bits where that gives
// the same answer: reading the sign of an 80-bit value in a register would
// store it first.
bool SameStored(const Extended& a, const Extended& b)
{
    const TBits x = BitsOf(a);
    const TBits y = BitsOf(b);
    if (Canonical(x) && Canonical(y))
        return x.Significand == y.Significand && x.SignExponent == y.SignExponent;
    return Same(a, b);
}

bool SharedFits(int n, int terms)
{
    if (!Shared.Valid || Shared.Poles != n || Shared.Terms != terms)
        return false;
    for (int j = 1; j <= n; ++j)
        if (!SameStored(Shared.RootRe[j], State.RootRe[j]) || !SameStored(Shared.RootIm[j], State.RootIm[j]))
            return false;
    return true;
}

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
void ClassifyPoles(TOutputRecord& out, int n)
{
    const Extended* re = State.RootRe;
    const Extended* im = State.RootIm;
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

// G*N(z)/D(z), the value of the output's transform at z, with every
// operation checked.
[[gnu::cold, gnu::noinline]] void CheckedTransformAt(const TOutputRecord& out, Extended zRe, Extended zIm, Extended dRe,
                                                     Extended dIm, Extended& re, Extended& im)
{
    Extended nRe = out.Num[out.NumDegree];
    Extended nIm = 0;
    for (int k = out.NumDegree - 1; k >= 0; --k) {
        Extended r;
        MulParts(nRe, nIm, zRe, zIm, r, nIm);
        nRe = r + out.Num[k];
    }
    const Extended quotientRe = CDiv(out.Gain * nRe, out.Gain * nIm, dRe, dIm);
    const Extended quotientIm = ImagResult;
    re = quotientRe;
    im = quotientIm;
}

// The same operations unchecked and tested once: an infinity or NaN anywhere
// in Horner's scheme or the gain's products reaches the quotient, and a zero
// or infinite divisor is tested itself. On failure the checked form raises
// the fault, or gives the same value when only the test's sum overflowed.
[[gnu::always_inline]] inline void TransformAt(const TOutputRecord& out, Extended zRe, Extended zIm, Extended dRe,
                                               Extended dIm, Extended& re, Extended& im)
{
    long double nr = out.Num[out.NumDegree].v;
    long double ni = 0;
    for (int k = out.NumDegree - 1; k >= 0; --k) {
        const long double pr = nr * zRe.v - ni * zIm.v;
        const long double pi = nr * zIm.v + ni * zRe.v;
        nr = pr + out.Num[k].v;
        ni = pi;
    }
    const long double gr = out.Gain.v * nr;
    const long double gi = out.Gain.v * ni;
    const long double d = dRe.v * dRe.v + dIm.v * dIm.v;
    const long double r = gr * dRe.v - gi * -dIm.v;
    const long double i = gr * -dIm.v + gi * dRe.v;
    const long double quotientRe = r / d;
    const long double quotientIm = i / d;
    if (d == 0.0L || !IsFinite(d + quotientRe + quotientIm)) [[unlikely]] {
        CheckedTransformAt(out, zRe, zIm, dRe, dIm, re, im);
        return;
    }
    ImagResult = quotientIm;
    re = quotientRe;
    im = quotientIm;
}

// z - p into diff, (z - p)^m into q, and the measure |Re q| + |Im q|, every
// operation checked.
[[gnu::cold, gnu::noinline]] Extended CheckedPolePower(Extended zRe, Extended zIm, Extended pRe, Extended pIm, int m,
                                                       Extended& diffRe, Extended& diffIm, Extended& qRe, Extended& qIm)
{
    diffRe = zRe - pRe;
    diffIm = zIm - pIm;
    qRe = 1;
    qIm = 0;
    for (int d = 0; d < m; ++d)
        MulParts(qRe, qIm, diffRe, diffIm, qRe, qIm);
    return Abs(qRe) + Abs(qIm);
}

// The same unchecked and tested once: an infinity or NaN in the difference
// or the products reaches the test's sum. On failure the checked form raises
// the fault, or gives the same values when only the test's sum overflowed.
[[gnu::always_inline]] inline Extended PolePower(Extended zRe, Extended zIm, Extended pRe, Extended pIm, int m,
                                                 Extended& diffRe, Extended& diffIm, Extended& qRe, Extended& qIm)
{
    const long double dr = zRe.v - pRe.v;
    const long double di = zIm.v - pIm.v;
    long double qr = 1;
    long double qi = 0;
    for (int d = 0; d < m; ++d) {
        const long double r = qr * dr - qi * di;
        const long double i = qr * di + qi * dr;
        qr = r;
        qi = i;
    }
    const long double measure = std::fabs(qr) + std::fabs(qi);
    if (!IsFinite(dr + di + measure)) [[unlikely]]
        return CheckedPolePower(zRe, zIm, pRe, pIm, m, diffRe, diffIm, qRe, qIm);
    diffRe = dr;
    diffIm = di;
    qRe = qr;
    qIm = qi;
    return measure;
}

// D(z), the product of the factors z - p_i in increasing i, every product
// checked. The network's characteristic polynomial is monic.
[[gnu::cold, gnu::noinline]] void CheckedDenominator(int n, const Extended* diffRe, const Extended* diffIm,
                                                     Extended& dRe, Extended& dIm)
{
    dRe = 1;
    dIm = 0;
    for (int i = 1; i <= n; ++i)
        MulParts(dRe, dIm, diffRe[i], diffIm[i], dRe, dIm);
}

// The same unchecked and tested once: an infinity or NaN in any product
// reaches the last.
[[gnu::always_inline]] inline void Denominator(int n, const Extended* diffRe, const Extended* diffIm, Extended& dRe,
                                               Extended& dIm)
{
    long double r = 1;
    long double i = 0;
    for (int k = 1; k <= n; ++k) {
        const long double pr = r * diffRe[k].v - i * diffIm[k].v;
        const long double pi = r * diffIm[k].v + i * diffRe[k].v;
        r = pr;
        i = pi;
    }
    if (!IsFinite(r + i)) [[unlikely]] {
        CheckedDenominator(n, diffRe, diffIm, dRe, dIm);
        return;
    }
    dRe = r;
    dIm = i;
}

// Fills and solves the collocation system, leaving the coefficients in the
// record and the shared points, denominators and elimination in Shared.
void SolveCollocation(TOutputRecord& out, int n, int terms)
{
    Shared.Valid = false;
    TSystemGuard guard;
    AllocSystem(terms, 1);
    PivotTolerance = Tolerance;
    const Extended* rootRe = State.RootRe;
    const Extended* rootIm = State.RootIm;
    const TPoints& points = CollocationPoints(terms, TwoPi / Extended(terms));
    for (int w = 1; w <= terms; ++w) {
        const Extended zRe = points.Re[w];
        const Extended zIm = points.Im[w];
        // z - p_j of each pole, formed once for its column and again used in D(z).
        Extended diffRe[9];
        Extended diffIm[9];
        for (int j = 1; j <= terms; ++j) {
            Extended qRe = 1;
            Extended qIm = 0;
            if (out.Kind[j] == PolynomialTerm) {
                for (int d = 0; d < out.Mult[j]; ++d)
                    MulParts(qRe, qIm, zRe, zIm, qRe, qIm);
                ReRows[w][j] = qRe;
                ImRows[w][j] = qIm;
            } else {
                const Extended measure = PolePower(zRe, zIm, rootRe[j], rootIm[j], out.Mult[j], diffRe[j], diffIm[j],
                                                   qRe, qIm);
                if (measure < Tolerance)
                    FailRadius();
                const Extended entryRe = CDiv(1, 0, qRe, qIm);
                const Extended entryIm = ImagResult;
                ReRows[w][j] = entryRe;
                ImRows[w][j] = entryIm;
            }
        }
        Extended dRe;
        Extended dIm;
        Denominator(n, diffRe, diffIm, dRe, dIm);
        Shared.ZRe[w] = zRe;
        Shared.ZIm[w] = zIm;
        Shared.DRe[w] = dRe;
        Shared.DIm[w] = dIm;
        TransformAt(out, zRe, zIm, dRe, dIm, ReRows[w][terms + 1], ImRows[w][terms + 1]);
    }
    if (!SolveSystem())
        FailSingular();
    for (int j = 1; j <= terms; ++j) {
        out.ResRe[j] = ReRows[j][terms + 1];
        out.ResIm[j] = ImRows[j][terms + 1];
    }
    RecordSolve(Shared.Solve);
    Shared.Poles = n;
    Shared.Terms = terms;
    for (int j = 1; j <= n; ++j) {
        Shared.RootRe[j] = rootRe[j];
        Shared.RootIm[j] = rootIm[j];
        Shared.Kind[j] = out.Kind[j];
        Shared.Mult[j] = out.Mult[j];
        Shared.Partner[j] = out.Partner[j];
    }
    Shared.Valid = true;
}

// The same system for another output of the model: only its right-hand side
// is new.
void SolveSharedCollocation(TOutputRecord& out, int terms)
{
    // Whatever system was allocated is released, as a fresh expansion's
    // AllocSystem would release it.
    ReleaseSystem();
    PivotTolerance = Tolerance;
    Extended re[9];
    Extended im[9];
    for (int w = 1; w <= terms; ++w)
        TransformAt(out, Shared.ZRe[w], Shared.ZIm[w], Shared.DRe[w], Shared.DIm[w], re[w], im[w]);
    SolveRecorded(Shared.Solve, re, im);
    for (int j = 1; j <= terms; ++j) {
        out.ResRe[j] = re[j];
        out.ResIm[j] = im[j];
    }
}

// Callers evaluate all six outputs at one time, and the outputs share their
// poles: the exponential, cosine and sine of each term are kept from the
// latest evaluation and reused for an argument with the same bits.
struct TTermValues {
    bool HasExp = false;
    bool HasTrig = false;
    Extended X;
    Extended E;
    Extended Y;
    Extended CosY;
    Extended SinY;
};

TTermValues LatestTerms[9];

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
        term.CosY = Cos(y);
        term.SinY = Sin(y);
        term.Y = y;
        term.HasTrig = true;
    }
}

std::string Coefficient(Extended x) { return FormatFixed(7, 5, x); }

void LogComponents(const TOutputRecord& out, int terms)
{
    AddLine("The time response components are:");
    for (int j = 1; j <= terms; ++j) {
        const int m = out.Mult[j];
        std::string suffix;
        if (m == 2)
            suffix = "*t";
        else if (m > 2)
            suffix = "*t^" + FormatInt(m - 1);
        if (Abs(State.RootRe[j]) > Tolerance)
            suffix += "*e^(" + Coefficient(State.RootRe[j]) + "*t)";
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
            AddLine(number + "(" + Coefficient(2 * out.ResRe[j] / factorial) + "*cos(" + Coefficient(State.RootIm[j])
                    + "*t)+\r\n     " + Coefficient(-2 * out.ResIm[j] / factorial) + "*sin("
                    + Coefficient(State.RootIm[j]) + "*t))" + suffix);
            break;
        case PolynomialTerm:
            AddLine(number + Coefficient(out.ResRe[j]) + "i" + std::string(static_cast<std::size_t>(out.Mult[j]), '\'')
                    + "(t)");
            break;
        default:
            break;  // the head of the pair covers its tail
        }
    }
    AddLine("with t multiplied by " + FormatFixed(12, 3, State.TimeScale));
}

}  // namespace

void ExpandOutput(int a)
{
    TOutputRecord& out = State.Outputs[a];
    const int n = State.DenDegree;
    if (State.Verbose)
        AddLine("Output " + out.Name + ":");
    const int terms = CountTerms(out, n);
    if (SharedFits(n, terms)) {
        for (int j = 1; j <= n; ++j) {
            out.Kind[j] = Shared.Kind[j];
            out.Mult[j] = Shared.Mult[j];
            out.Partner[j] = Shared.Partner[j];
        }
        SolveSharedCollocation(out, terms);
    } else {
        ClassifyPoles(out, n);
        SolveCollocation(out, n, terms);
    }
    if (State.Verbose)
        LogComponents(out, terms);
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
