// GJ: complex arithmetic on pairs of extended values and one dense complex
// linear system, solved in place by Gauss-Jordan elimination with row pivoting.
//
// There is no complex type: CMul and CDiv return the real part of their result
// and leave the imaginary part in ImagResult, which the caller reads at once.
#pragma once

#include "app/extended.h"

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

// Inline: the root finder and the expansion call them hundreds of times per
// model build.
inline Extended CMul(Extended ar, Extended ai, Extended br, Extended bi)
{
    const Extended re = ar * br - ai * bi;
    ImagResult = ar * bi + ai * br;
    return re;
}

inline Extended CDiv(Extended ar, Extended ai, Extended br, Extended bi)
{
    const Extended d = br * br + bi * bi;
    const Extended re = CMul(ar, ai, br, -bi);
    const Extended im = ImagResult;
    const Extended quotientRe = re / d;
    ImagResult = im / d;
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
    int PivotRow[MaxRecordedUnknowns + 1] = {};            // row exchanged with row i in step i
    Extended PivotRe[MaxRecordedUnknowns + 1];             // pivot of step i
    Extended PivotIm[MaxRecordedUnknowns + 1];
    Extended FactorRe[MaxRecordedUnknowns + 1][MaxRecordedUnknowns + 1];  // entry (l, i) in step i
    Extended FactorIm[MaxRecordedUnknowns + 1][MaxRecordedUnknowns + 1];
};

// Copies the elimination of the latest successful SolveSystem; the system must
// still be allocated and have at most MaxRecordedUnknowns unknowns.
void RecordSolve(TSolveRecord& record);
// Solves the right-hand side re[1..n] + i*im[1..n] in place with a recorded
// elimination.
void SolveRecorded(const TSolveRecord& record, Extended* re, Extended* im);
