#include "analysis/root_finder.h"

#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "gj/gj.h"

namespace {

// Working polynomial of one call: complex coefficients 0..7.
struct TWorkingPolynomial {
    Extended Re[8];
    Extended Im[8];
};

// (re + i im) := (ar + i ai)(br + i bi) + (cr + i ci), formed as CMul and two
// sums and tested once; the product's imaginary part goes to productIm, for
// ImagResult at the end of the call.
void MulAdd(Extended& re, Extended& im, Extended ar, Extended ai, Extended br, Extended bi, Extended cr, Extended ci,
            long double& productIm)
{
    const long double pr = ar.v * br.v - ai.v * bi.v;
    const long double pi = ar.v * bi.v + ai.v * br.v;
    const long double sr = pr + cr.v;
    const long double si = pi + ci.v;
    if (!IsFinite(sr + si)) [[unlikely]] {
        const Extended productRe = CheckedCMul(ar, ai, br, bi);
        const Extended checkedIm = ImagResult;
        static_cast<void>(productRe + cr);
        static_cast<void>(checkedIm + ci);
    }
    re = sr;
    im = si;
    productIm = pi;
}

// The Newton quotient P/D, by |D|^2 when a part of D is zero, otherwise in a
// form that divides by each part; checked operation by operation.
void CheckedNewtonQuotient(Extended pRe, Extended pIm, Extended dRe, Extended dIm, Extended& deltaRe, Extended& deltaIm)
{
    if (dRe == 0 || dIm == 0) {
        const Extended den = dRe * dRe + dIm * dIm;
        deltaRe = (pRe * dRe + pIm * dIm) / den;
        deltaIm = (pIm * dRe - pRe * dIm) / den;
    } else {
        const Extended s = dRe / dIm + dIm / dRe;
        deltaRe = (pRe / dIm + pIm / dRe) / s;
        deltaIm = (pIm / dIm - pRe / dRe) / s;
    }
}

// The same quotient formed unchecked and tested once. A divisor (den or s)
// that is 0 or not finite fails the test; any other infinity or NaN reaches
// the quotient. On failure the checked form raises the fault, or gives the
// same quotient when only the test's sum overflowed.
void NewtonQuotient(Extended pRe, Extended pIm, Extended dRe, Extended dIm, Extended& deltaRe, Extended& deltaIm)
{
    const long double pr = pRe.v, pi = pIm.v, dr = dRe.v, di = dIm.v;
    long double divisor;
    long double qr;
    long double qi;
    if (dr == 0.0L || di == 0.0L) {
        divisor = dr * dr + di * di;
        qr = (pr * dr + pi * di) / divisor;
        qi = (pi * dr - pr * di) / divisor;
    } else {
        divisor = dr / di + di / dr;
        qr = (pr / di + pi / dr) / divisor;
        qi = (pi / di - pr / dr) / divisor;
    }
    if (divisor == 0.0L || !IsFinite(divisor + qr + qi)) [[unlikely]] {
        CheckedNewtonQuotient(pRe, pIm, dRe, dIm, deltaRe, deltaIm);
        return;
    }
    deltaRe = qr;
    deltaIm = qi;
}

Extended Measure(Extended re, Extended im) { return Abs(re) + Abs(im); }

// Drops the constant term: element k takes element k+1 for k = 0..m.
void ShiftDown(TWorkingPolynomial& c, int m)
{
    for (int k = 0; k <= m; ++k) {
        c.Re[k] = c.Re[k + 1];
        c.Im[k] = c.Im[k + 1];
    }
}

void StoreRoot(Extended* rootRe, Extended* rootIm, int first, int count, Extended re, Extended im)
{
    for (int slot = first; slot <= first + count; ++slot) {
        rootRe[slot] = re;
        rootIm[slot] = im;
    }
}

}  // namespace

void FindRoots(int n, std::array<Extended, 8> coefficients, Extended* rootRe, Extended* rootIm)
{
    if (n == 0) {
        AddLine("No finite roots");
        return;
    }
    TWorkingPolynomial c;
    for (int k = 0; k < 8; ++k) {
        c.Re[k] = coefficients[k];
        c.Im[k] = 0;
    }
    TWorkingPolynomial saved = c;
    int m = n;
    Extended xRe = 1.1L;
    Extended xIm = 1.1L;
    Extended stepTolerance = 1e-14L;
    const Extended multipleTolerance = 1e-14L;
    int derivatives = 0;
    int steps = 0;
    // Every product goes through MulAdd; ImagResult is set at the end as the
    // last of them would have left it.
    bool formed = false;
    long double lastImag = 0;

    while (m > 1 && c.Re[0] == 0) {
        rootRe[m] = 0;
        rootIm[m] = 0;
        --m;
        for (int k = 0; k <= m; ++k)
            c.Re[k] = c.Re[k + 1];
    }

    for (;;) {
        if (m <= 1) {
            // x = -c0/c1 written out.
            const Extended den = -(c.Re[1] * c.Re[1] + c.Im[1] * c.Im[1]);
            const Extended re = (c.Re[0] * c.Re[1] + c.Im[0] * c.Im[1]) / den;
            const Extended im = (c.Im[0] * c.Re[1] - c.Re[0] * c.Im[1]) / den;
            StoreRoot(rootRe, rootIm, m, derivatives, re, im);
            if (formed)
                ImagResult = lastImag;
            return;
        }

        // p(x) and p'(x) by Horner's scheme.
        Extended pRe = c.Re[m];
        Extended pIm = c.Im[m];
        Extended dRe = pRe;
        Extended dIm = pIm;
        for (int k = m - 1; k >= 0; --k) {
            MulAdd(pRe, pIm, pRe, pIm, xRe, xIm, c.Re[k], c.Im[k], lastImag);
            if (k > 0)
                MulAdd(dRe, dIm, dRe, dIm, xRe, xIm, pRe, pIm, lastImag);
        }
        formed = true;

        Extended deltaRe;
        Extended deltaIm;
        NewtonQuotient(pRe, pIm, dRe, dIm, deltaRe, deltaIm);

        if (Measure(dRe, dIm) < multipleTolerance && Measure(pRe, pIm) < multipleTolerance) {
            // A multiple root: go on with p'/m, whose root it is too.
            if (derivatives == 0)
                saved = c;
            for (int k = 1; k <= m; ++k) {
                c.Re[k - 1] = Extended(k) * c.Re[k] / Extended(m);
                c.Im[k - 1] = Extended(k) * c.Im[k] / Extended(m);
            }
            --m;
            ++derivatives;
            continue;
        }

        xRe = xRe - deltaRe;
        xIm = xIm - deltaIm;
        if (Measure(deltaRe, deltaIm) < stepTolerance) {
            StoreRoot(rootRe, rootIm, m, derivatives, xRe, xIm);
            if (derivatives > 0) {
                c = saved;
                m += derivatives;
            }
            // Divide by (s - x) once per occurrence of the root.
            for (int times = 0; times <= derivatives; ++times) {
                for (int k = m - 1; k >= 1; --k)
                    MulAdd(c.Re[k], c.Im[k], xRe, xIm, c.Re[k + 1], c.Im[k + 1], c.Re[k], c.Im[k], lastImag);
                --m;
                ShiftDown(c, m);
            }
            // The conjugate of a complex root is a root of the real polynomial:
            // start there; off a real root, leave the real axis.
            if (Abs(xIm) > 0.01L)
                xIm = -xIm;
            else
                xIm = 0.1L;
            if (derivatives > 0)
                xRe = xRe - 0.01L;
            derivatives = 0;
            steps = 0;
            continue;
        }

        ++steps;
        if (steps > 50) {
            stepTolerance = stepTolerance * 10;
            AddLine("*  Tolerance increased to " + FormatFixed(10, -1, stepTolerance));
            steps = 0;
        }
    }
}
