// GJ: complex arithmetic on pairs of extended values and one dense complex
// linear system, solved in place by Gauss-Jordan elimination with row pivoting.
//
// There is no complex type: CMul and CDiv return the real part of their result
// and leave the imaginary part in ImagResult, which the caller reads at once.
#pragma once

#include "core/extended.h"

// Imaginary part of the result of the latest CMul or CDiv.
extern Extended ImagResult;

// Pivot modulus at or below which the system counts as singular.
extern Extended PivotTolerance;

// Rows 0..n of the system's real and imaginary parts; entry (r, c) is
// ReRows[r][c] + i*ImRows[r][c], columns 0..n+m. The coefficient matrix
// occupies rows and columns 1..n, right-hand side k column n+k. Rows are
// exchanged by exchanging these references.
extern Extended** ReRows;
extern Extended** ImRows;

// The operations of CMul and CDiv repeated with every result checked, so that
// a fault is raised at the operation that causes it. The fast forms below
// compute without checks and call these only when a result is not finite.
// They return normally when nothing faults (a sum in the fast test can
// overflow although no operation of the product does).
Extended CheckedCMul(Extended ar, Extended ai, Extended br, Extended bi);
Extended CheckedCDiv(Extended ar, Extended ai, Extended br, Extended bi);

// The product parts of CMul into re and im, without touching ImagResult: for
// inner loops that take both parts at once. An infinity or NaN in any of the
// four products or two sums reaches re or im, and so their sum.
inline void MulParts(Extended ar, Extended ai, Extended br, Extended bi, Extended& re, Extended& im)
{
    const long double r = ar.v * br.v - ai.v * bi.v;
    const long double i = ar.v * bi.v + ai.v * br.v;
    if (!IsFinite(r + i)) [[unlikely]] {
        const Extended kept = ImagResult;
        CheckedCMul(ar, ai, br, bi);
        ImagResult = kept;
    }
    re = r;
    im = i;
}

// Inline: the root finder and the expansion use them hundreds of times per
// model build.
inline Extended CMul(Extended ar, Extended ai, Extended br, Extended bi)
{
    Extended re;
    Extended im;
    MulParts(ar, ai, br, bi, re, im);
    ImagResult = im;
    return re;
}

inline Extended CDiv(Extended ar, Extended ai, Extended br, Extended bi)
{
    // A quotient by an infinite d can be finite, so d takes part in the test.
    const long double d = br.v * br.v + bi.v * bi.v;
    const long double r = ar.v * br.v - ai.v * -bi.v;
    const long double i = ar.v * -bi.v + ai.v * br.v;
    const long double quotientRe = r / d;
    const long double quotientIm = i / d;
    if (d == 0.0L || !IsFinite(d + quotientRe + quotientIm)) [[unlikely]]
        return CheckedCDiv(ar, ai, br, bi);
    ImagResult = quotientIm;
    return quotientRe;
}

// Prepares a system of n unknowns and m right-hand sides, releasing a system
// still allocated first. Always true.
bool AllocSystem(int n, int m);
// Solves the allocated system in place; false when a pivot is too small.
bool SolveSystem();
// Frees the system if one is allocated.
void ReleaseSystem();
// Whether a system is allocated now.
bool SystemAllocated();

// A solved system's elimination, kept so that further right-hand sides of the
// same coefficient matrix can be solved without repeating it: SolveRecorded
// applies to a right-hand side exactly the operations that SolveSystem applied
// to each right-hand-side column, so it gives the same bits.
inline constexpr int MaxRecordedUnknowns = 8;

struct TSolveRecord {
    int Unknowns = 0;
    int PivotRow[MaxRecordedUnknowns + 1] = {};  // row exchanged with row i in step i
    Extended PivotRe[MaxRecordedUnknowns + 1];   // pivot of step i
    Extended PivotIm[MaxRecordedUnknowns + 1];
    Extended PivotModulus[MaxRecordedUnknowns + 1];                       // its a^2 + b^2, as the step formed it
    Extended FactorRe[MaxRecordedUnknowns + 1][MaxRecordedUnknowns + 1];  // entry (l, i) in step i
    Extended FactorIm[MaxRecordedUnknowns + 1][MaxRecordedUnknowns + 1];
    // The value that step i normalizes, followed back through the row
    // exchanges: the right-hand-side row it starts in, and the row it lies in
    // during each earlier step s (Place[s][i], s < i).
    int Source[MaxRecordedUnknowns + 1] = {};
    int Place[MaxRecordedUnknowns + 1][MaxRecordedUnknowns + 1] = {};
};

// Copies the elimination of the latest successful SolveSystem; the system must
// still be allocated and have at most MaxRecordedUnknowns unknowns.
void RecordSolve(TSolveRecord& record);
// Solves the right-hand side re[1..n] + i*im[1..n] in place with a recorded
// elimination.
void SolveRecorded(const TSolveRecord& record, Extended* re, Extended* im);
