// GJ: complex arithmetic on pairs of extended values and one dense complex
// linear system, solved in place by Gauss-Jordan elimination with row pivoting.
//
// There is no complex type: CMul and CDiv return the real part of their result
// and leave the imaginary part in ImagResult, which the caller reads at once.
#pragma once

#include "core/extended.h"

// The solver's globals belong to the thread that uses them, so that the
// optimizer's worker threads each solve their own systems.

// Imaginary part of the result of the latest CMul or CDiv.
extern thread_local constinit Extended ImagResult;

// Pivot modulus at or below which the system counts as singular.
extern thread_local constinit Extended PivotTolerance;

// Rows 0..n of the system's real and imaginary parts; entry (r, c) is
// ReRows[r][c] + i*ImRows[r][c], columns 0..n+m. The coefficient matrix
// occupies rows and columns 1..n, right-hand side k column n+k. Rows are
// exchanged by exchanging these references.
extern thread_local constinit Extended** ReRows;
extern thread_local constinit Extended** ImRows;

// The formulas of CMul and CDiv, on long double unchecked or on Extended
// with every operation checked (ScalarOf). The quotient also gives its
// divisor d = |b|^2.
template <class T> inline void ProductOf(T ar, T ai, T br, T bi, T& re, T& im)
{
    re = ar * br - ai * bi;
    im = ar * bi + ai * br;
}

template <class T> inline void QuotientOf(T ar, T ai, T br, T bi, T& d, T& re, T& im)
{
    d = br * br + bi * bi;
    const T r = ar * br - ai * -bi;
    const T i = ar * -bi + ai * br;
    re = r / d;
    im = i / d;
}

// The operations of CMul and CDiv with every result checked, so that a fault
// is raised at the operation that causes it. The fast forms below compute
// without checks and call these only when a result is not finite. They
// return normally when nothing faults (a sum in the fast test can overflow
// although no operation of the product does).
Extended CheckedCMul(Extended ar, Extended ai, Extended br, Extended bi);
Extended CheckedCDiv(Extended ar, Extended ai, Extended br, Extended bi);

// The product parts of CMul into re and im, without touching ImagResult: for
// inner loops that take both parts at once. An infinity or NaN in any of the
// four products or two sums reaches re or im, and so their sum.
inline void MulParts(Extended ar, Extended ai, Extended br, Extended bi, Extended& re, Extended& im)
{
    long double r;
    long double i;
    ProductOf(ar.v, ai.v, br.v, bi.v, r, i);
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
    long double d;
    long double quotientRe;
    long double quotientIm;
    QuotientOf(ar.v, ai.v, br.v, bi.v, d, quotientRe, quotientIm);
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
// Solves the right-hand side re[1..n] + i*im[1..n] with a recorded
// elimination into solutionRe[1..n] + i*solutionIm[1..n], which an
// arithmetic fault leaves as they were; the right-hand side is not changed.
void SolveRecorded(const TSolveRecord& record, const Extended* re, const Extended* im, Extended* solutionRe,
                   Extended* solutionIm);
