#include "gj/gj.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

thread_local constinit Extended ImagResult;
thread_local constinit Extended PivotTolerance;
thread_local constinit Extended** ReRows = nullptr;
thread_local constinit Extended** ImRows = nullptr;

namespace {

thread_local int RowCount = 0;
thread_local int LastColumn = 0;
thread_local bool Allocated = false;

// The storage of the latest system is kept after it is released and reused by
// the next one of no larger size, so that the expansions of a model build,
// which all have the same shape, allocate nothing once the first has run.
thread_local std::vector<Extended> ReStorage;
thread_local std::vector<Extended> ImStorage;
thread_local std::vector<Extended*> ReTable;
thread_local std::vector<Extended*> ImTable;
// Row exchanged with row i in step i of the latest solve.
thread_local std::vector<int> PivotRows;

// (re, im) minus (fr + i fi)(xr + i xi), formed as CMul and two
// subtractions; pi is the product's imaginary part.
template <class T>
[[gnu::always_inline]] inline void DifferenceOf(T re, T im, T fr, T fi, T xr, T xi, T& nr, T& ni, T& pi)
{
    T pr;
    ProductOf(fr, fi, xr, xi, pr, pi);
    nr = re - pr;
    ni = im - pi;
}

// (re, im) divided by the pivot a + ib with d = a^2 + b^2 > 0.
template <class T> [[gnu::always_inline]] inline void PivotQuotientOf(T re, T im, T a, T b, T d, T& nr, T& ni)
{
    nr = (re * a + im * b) / d;
    ni = (im * a - re * b) / d;
}

// The checked forms, out of the way of the inner loops: they run only when an
// unchecked result is not finite, and raise the fault at the operation that
// causes it.
[[gnu::cold, gnu::noinline]] void CheckSubtractProduct(const Extended& re, const Extended& im, Extended fr, Extended fi,
                                                       Extended xr, Extended xi)
{
    Extended nr, ni, pi;
    DifferenceOf(re, im, fr, fi, xr, xi, nr, ni, pi);
}

[[gnu::cold, gnu::noinline]] void CheckDivideByPivot(const Extended& re, const Extended& im, Extended a, Extended b,
                                                     Extended d)
{
    Extended nr, ni;
    PivotQuotientOf(re, im, a, b, d, nr, ni);
}

// Entry (re, im) minus (fr + i fi)(xr + i xi), tested once; returns the
// product's imaginary part.
[[gnu::always_inline]] inline long double SubtractProduct(Extended& re, Extended& im, Extended fr, Extended fi,
                                                          Extended xr, Extended xi)
{
    long double nr, ni, pi;
    DifferenceOf(re.v, im.v, fr.v, fi.v, xr.v, xi.v, nr, ni, pi);
    if (!IsFinite(nr + ni)) [[unlikely]]
        CheckSubtractProduct(re, im, fr, fi, xr, xi);
    re = nr;
    im = ni;
    return pi;
}

// Entry (re, im) divided by the pivot, tested once.
[[gnu::always_inline]] inline void DivideByPivot(Extended& re, Extended& im, Extended a, Extended b, Extended d)
{
    long double nr, ni;
    PivotQuotientOf(re.v, im.v, a.v, b.v, d.v, nr, ni);
    if (!IsFinite(nr + ni)) [[unlikely]]
        CheckDivideByPivot(re, im, a, b, d);
    re = nr;
    im = ni;
}

void LayOutTable(std::vector<Extended>& storage, std::vector<Extended*>& table, int rows, int columns)
{
    const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    if (storage.size() < size)
        storage.resize(size);
    table.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        table[r] = storage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
}

}  // namespace

Extended CheckedCMul(Extended ar, Extended ai, Extended br, Extended bi)
{
    Extended re, im;
    ProductOf(ar, ai, br, bi, re, im);
    ImagResult = im;
    return re;
}

Extended CheckedCDiv(Extended ar, Extended ai, Extended br, Extended bi)
{
    Extended d, re, im;
    QuotientOf(ar, ai, br, bi, d, re, im);
    ImagResult = im;
    return re;
}

bool AllocSystem(int n, int m)
{
    if (Allocated)
        ReleaseSystem();
    RowCount = n;
    LastColumn = n + m;
    LayOutTable(ReStorage, ReTable, n + 1, n + m + 1);
    LayOutTable(ImStorage, ImTable, n + 1, n + m + 1);
    ReRows = ReTable.data();
    ImRows = ImTable.data();
    Allocated = true;
    return true;
}

void ReleaseSystem()
{
    if (!Allocated)
        return;
    ReRows = nullptr;
    ImRows = nullptr;
    Allocated = false;
}

bool SystemAllocated() { return Allocated; }

bool SolveSystem()
{
    const int n = RowCount;
    if (n <= 0)
        return true;
    if (PivotRows.size() < static_cast<std::size_t>(n + 1))
        PivotRows.resize(static_cast<std::size_t>(n + 1));
    // ImagResult is left as the last product's CMul would leave it.
    bool formed = false;
    long double lastImag = 0;
    for (int i = 1; i <= n; ++i) {
        int p = i;
        Extended a = 0;
        Extended b = 0;
        for (int j = i; j <= n; ++j) {
            if (Abs(ReRows[j][i]) + Abs(ImRows[j][i]) > Abs(a) + Abs(b)) {
                p = j;
                a = ReRows[j][i];
                b = ImRows[j][i];
            }
        }
        if (p != i) {
            std::swap(ReRows[i], ReRows[p]);
            std::swap(ImRows[i], ImRows[p]);
        }
        PivotRows[i] = p;
        const Extended d = a * a + b * b;
        if (LastColumn > i && !(d > PivotTolerance * PivotTolerance)) {
            if (formed)
                ImagResult = lastImag;
            return false;
        }
        Extended* pivotRe = ReRows[i];
        Extended* pivotIm = ImRows[i];
        for (int k = LastColumn; k > i; --k) {
            DivideByPivot(pivotRe[k], pivotIm[k], a, b, d);
            for (int l = 1; l <= n; ++l) {
                if (l == i)
                    continue;
                lastImag = SubtractProduct(ReRows[l][k], ImRows[l][k], ReRows[l][i], ImRows[l][i], pivotRe[k],
                                           pivotIm[k]);
                formed = true;
            }
        }
    }
    if (formed)
        ImagResult = lastImag;
    return true;
}

void RecordSolve(TSolveRecord& record)
{
    const int n = RowCount;
    if (!Allocated || n > MaxRecordedUnknowns)
        throw std::logic_error("RecordSolve: no solved system of at most MaxRecordedUnknowns unknowns");
    record.Unknowns = n;
    // Walk the steps backwards, undoing each row exchange, so that at step i
    // the table holds the rows in the places they had during that step; their
    // column i has not changed since.
    Extended* re[MaxRecordedUnknowns + 1];
    Extended* im[MaxRecordedUnknowns + 1];
    for (int r = 0; r <= n; ++r) {
        re[r] = ReRows[r];
        im[r] = ImRows[r];
    }
    for (int i = n; i >= 1; --i) {
        const int p = PivotRows[i];
        record.PivotRow[i] = p;
        CopyExtended(&record.PivotRe[i], &re[i][i], 1);
        CopyExtended(&record.PivotIm[i], &im[i][i], 1);
        record.PivotModulus[i] = record.PivotRe[i] * record.PivotRe[i] + record.PivotIm[i] * record.PivotIm[i];
        for (int l = 1; l <= n; ++l) {
            CopyExtended(&record.FactorRe[i][l], &re[l][i], 1);
            CopyExtended(&record.FactorIm[i][l], &im[l][i], 1);
        }
        std::swap(re[i], re[p]);
        std::swap(im[i], im[p]);
    }
    for (int i = 1; i <= n; ++i) {
        int row = i;
        for (int t = i; t >= 1; --t) {
            const int p = record.PivotRow[t];
            if (row == t)
                row = p;
            else if (row == p)
                row = t;
            if (t > 1)
                record.Place[t - 1][i] = row;
        }
        record.Source[i] = row;
    }
}

namespace {

// The recorded elimination applied step by step, as SolveSystem applies it to
// a right-hand-side column, each operation tested. It stays beside the
// grouped form below, which is not the same formula on another scalar but the
// same operations in another order (the order that keeps each value in
// registers).
[[gnu::cold, gnu::noinline]] void SolveRecordedStepwise(const TSolveRecord& record, Extended* re, Extended* im)
{
    const int n = record.Unknowns;
    bool formed = false;
    long double lastImag = 0;
    for (int i = 1; i <= n; ++i) {
        const int p = record.PivotRow[i];
        if (p != i) {
            std::swap(re[i], re[p]);
            std::swap(im[i], im[p]);
        }
        DivideByPivot(re[i], im[i], record.PivotRe[i], record.PivotIm[i], record.PivotModulus[i]);
        // Row i is not written again in this step.
        const Extended xr = re[i];
        const Extended xi = im[i];
        for (int l = 1; l <= n; ++l) {
            if (l == i)
                continue;
            lastImag = SubtractProduct(re[l], im[l], record.FactorRe[i][l], record.FactorIm[i][l], xr, xi);
            formed = true;
        }
    }
    if (formed)
        ImagResult = lastImag;
}

}  // namespace

// The same operations grouped by the value they build: each value that a step
// normalizes takes the earlier steps' products in step order, then each
// solution component takes the later steps' products in step order. Every
// value sees the same operations in the same order as in the stepwise form,
// so the bits are the same, but each is kept in registers while it is built.
// An infinity or NaN in any operation reaches a component, and so the one
// test of their sum; then the stepwise form raises the fault at the operation
// that causes it, on a copy of the right-hand side.
void SolveRecorded(const TSolveRecord& record, const Extended* re, const Extended* im, Extended* solutionRe,
                   Extended* solutionIm)
{
    const int n = record.Unknowns;
    long double headRe[MaxRecordedUnknowns + 1];
    long double headIm[MaxRecordedUnknowns + 1];
    for (int i = 1; i <= n; ++i) {
        long double ar = re[record.Source[i]].v;
        long double ai = im[record.Source[i]].v;
        for (int s = 1; s < i; ++s) {
            const int l = record.Place[s][i];
            const long double fr = record.FactorRe[s][l].v;
            const long double fi = record.FactorIm[s][l].v;
            const long double pr = fr * headRe[s] - fi * headIm[s];
            const long double pi = fr * headIm[s] + fi * headRe[s];
            ar = ar - pr;
            ai = ai - pi;
        }
        const long double a = record.PivotRe[i].v;
        const long double b = record.PivotIm[i].v;
        const long double d = record.PivotModulus[i].v;
        headRe[i] = (ar * a + ai * b) / d;
        headIm[i] = (ai * a - ar * b) / d;
    }
    // The components are stored once, here, and reach the caller's arrays as
    // bytes (an 80-bit load and store apiece saved) once the test has passed.
    long double componentRe[MaxRecordedUnknowns + 1];
    long double componentIm[MaxRecordedUnknowns + 1];
    long double lastImag = 0;
    long double sum = 0;
    for (int l = 1; l <= n; ++l) {
        long double xr = headRe[l];
        long double xi = headIm[l];
        for (int s = l + 1; s <= n; ++s) {
            const long double fr = record.FactorRe[s][l].v;
            const long double fi = record.FactorIm[s][l].v;
            const long double pr = fr * headRe[s] - fi * headIm[s];
            const long double pi = fr * headIm[s] + fi * headRe[s];
            xr = xr - pr;
            xi = xi - pi;
            lastImag = pi;
        }
        componentRe[l] = xr;
        componentIm[l] = xi;
        sum = sum + (xr + xi);
    }
    if (!IsFinite(sum)) [[unlikely]] {
        Extended copyRe[MaxRecordedUnknowns + 1];
        Extended copyIm[MaxRecordedUnknowns + 1];
        CopyExtended(&copyRe[1], &re[1], n);
        CopyExtended(&copyIm[1], &im[1], n);
        SolveRecordedStepwise(record, copyRe, copyIm);
        CopyExtended(&solutionRe[1], &copyRe[1], n);
        CopyExtended(&solutionIm[1], &copyIm[1], n);
        return;
    }
    static_assert(sizeof(long double) == sizeof(Extended));
    std::memcpy(static_cast<void*>(&solutionRe[1]), &componentRe[1], sizeof(Extended) * static_cast<std::size_t>(n));
    std::memcpy(static_cast<void*>(&solutionIm[1]), &componentIm[1], sizeof(Extended) * static_cast<std::size_t>(n));
    // The stepwise form's last product is step n's for row n - 1.
    if (n >= 2)
        ImagResult = lastImag;
}
