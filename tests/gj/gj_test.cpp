/*
 * Exercises a complex linear solver whose state is global: the tables ReRows and ImRows,
 * PivotTolerance, and ImagResult, which takes the imaginary part while CMul and CDiv return the
 * real one. A solve runs AllocSystem, the filling of the rows and SolveSystem, after which the
 * solutions stand in the right-hand-side columns until ReleaseSystem. The replay tests call
 * RecordSolve between solve and release, then check that SolveRecorded gives the same bits or the
 * same kind of fault for one right-hand side.
 */
#include <vector>

#include <gtest/gtest.h>

#include "gj/gj.h"
#include "tests/support/near.h"
#include "tests/support/same_bits.h"

namespace {

struct TEntry {
    long double Re;
    long double Im;
};

// Allocates an n x n system with m right-hand sides from rows of entries
// (coefficients, then right-hand sides), columns 1..n+m.
void LoadSystem(int n, int m, const std::vector<std::vector<TEntry>>& rows)
{
    // The solver counts rows and columns from 1, the vectors from 0: with n = 2 and m = 1,
    // rows[1][2] is the right-hand side stored at ReRows[2][3]. Each row must hold n + m entries,
    // as the indexing below is unchecked.
    AllocSystem(n, m);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n + m; ++c) {
            ReRows[r][c] = rows[r - 1][c - 1].Re;
            ImRows[r][c] = rows[r - 1][c - 1].Im;
        }
}

// The solver's globals outlive a test, so each one starts with no system and a zero tolerance;
// otherwise a tolerance set by one test would decide the pivots of the next.
class GJTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReleaseSystem();
        PivotTolerance = 0;
    }
    void TearDown() override { ReleaseSystem(); }
};

TEST(ComplexArithmetic, ProductAndQuotientOfTheUnitImaginary)
{
    // i * i = -1 and 1 / i = -i. ImagResult has to be read before the next CMul or CDiv overwrites
    // it.
    EXPECT_EQ(CMul(0, 1, 0, 1), Extended(-1));
    EXPECT_EQ(ImagResult, Extended(0));
    EXPECT_EQ(CDiv(1, 0, 0, 1), Extended(0));
    EXPECT_EQ(ImagResult, Extended(-1));
    // (3 + 4i) / (1 - 2i) = -1 + 2i
    EXPECT_EQ(CDiv(3, 4, 1, -2), Extended(-1));
    EXPECT_EQ(ImagResult, Extended(2));
}

TEST(ComplexArithmetic, QuotientByZeroIsATrappedFault)
{
    // The conjugate product of any dividend with 0 is 0, so the quotient is 0/0.
    try {
        CDiv(1, 2, 0, 0);
        FAIL() << "no fault";
    } catch (const TArithmeticFault& fault) {
        EXPECT_EQ(fault.Kind(), TFaultKind::InvalidOperation);
        EXPECT_STREQ(fault.what(), "Invalid floating point operation.");
    }
    EXPECT_THROW(CMul(1e4000L, 0, 1e4000L, 0), TArithmeticFault);
}

// The products are formed unchecked and tested once; a failed test repeats
// the checked operations, which raise the fault of the first failing one or,
// when the test's own sum overflowed, return the same result.
TEST(ComplexArithmetic, FaultsComeFromTheFirstFailingOperation)
{
    // QuotientOverflow gets through its products, 1e4000 * 1e-1000 = 1e3000 and the squared
    // divisor 1e-2000, and overflows in the division, at 1e5000. ImaginaryProductOverflow has
    // harmless real products of 1e3000 and fails at 1e3000 * 1e3000 in the imaginary part.
    // DivisorSquareUnderflow divides 1e-3000 by a square, 1e-6000, that became 0: a nonzero value
    // over zero, so not the 0/0 of ZeroDivisor.
    struct {
        const char* Name;
        bool Quotient;
        long double Ar, Ai, Br, Bi;
        TFaultKind Kind;
    } const cases[] = {
        {"ProductOverflow", false, 1e3000L, 0, 1e3000L, 0, TFaultKind::Overflow},
        {"ImaginaryProductOverflow", false, 1e3000L, 1, 1, 1e3000L, TFaultKind::Overflow},
        {"DivisorSquareOverflow", true, 1, 0, 1e3000L, 0, TFaultKind::Overflow},
        {"QuotientOverflow", true, 1e4000L, 0, 1e-1000L, 0, TFaultKind::Overflow},
        {"ZeroDivisor", true, 0, 0, 0, 0, TFaultKind::InvalidOperation},
        // d underflows to 0 while the conjugate product does not
        {"DivisorSquareUnderflow", true, 1, 0, 1e-3000L, 0, TFaultKind::DivisionByZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            if (c.Quotient)
                CDiv(c.Ar, c.Ai, c.Br, c.Bi);
            else
                CMul(c.Ar, c.Ai, c.Br, c.Bi);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no fault";
        } catch (const TArithmeticFault& fault) {
            EXPECT_EQ(fault.Kind(), c.Kind);
        }
    }
}

// The largest finite value is about 1.19e4932, so 1e4932 fits and 2e4932 does not.
TEST(ComplexArithmetic, LargeButFinitePartsPassTheTest)
{
    // Each part is finite, their sum in the fast test is not.
    EXPECT_EQ(CMul(1e4932L, 1e4932L, 1, 0), Extended(1e4932L));
    EXPECT_EQ(ImagResult, Extended(1e4932L));
    EXPECT_EQ(CDiv(1e4932L, 1e4932L, 1, 0), Extended(1e4932L));
    EXPECT_EQ(ImagResult, Extended(1e4932L));
}

TEST_F(GJTest, EmptySystemSolvesAtOnce)
{
    AllocSystem(0, 1);
    EXPECT_TRUE(SolveSystem());
}

TEST_F(GJTest, OneUnknownWithTwoRightHandSides)
{
    // 2x = 4 gives 2 in column 2, and 2x = 2i gives i in column 3: each solution takes the place
    // of its right-hand side, from column n + 1 on.
    LoadSystem(1, 2, {{{2, 0}, {4, 0}, {0, 2}}});
    ASSERT_TRUE(SolveSystem());
    EXPECT_EQ(ReRows[1][2], Extended(2));
    EXPECT_EQ(ImRows[1][2], Extended(0));
    EXPECT_EQ(ReRows[1][3], Extended(0));
    EXPECT_EQ(ImRows[1][3], Extended(1));
}

TEST_F(GJTest, ExchangesRowsByTheirReferences)
{
    // The equations are x2 = 1 and x1 = 2. The first row has 0 in column 1, so the second must
    // become the pivot row.
    LoadSystem(2, 1, {{{0, 0}, {1, 0}, {1, 0}}, {{1, 0}, {0, 0}, {2, 0}}});
    Extended* first = ReRows[1];
    Extended* second = ReRows[2];
    Extended* firstIm = ImRows[1];
    ASSERT_TRUE(SolveSystem());
    // The row pointers changed places, not the entries, and the real and imaginary tables were
    // exchanged together. A row pointer taken before a solve may thus belong to another index
    // after it.
    EXPECT_EQ(ReRows[1], second);
    EXPECT_EQ(ReRows[2], first);
    EXPECT_EQ(ImRows[2], firstIm);
    EXPECT_EQ(ReRows[1][3], Extended(2));
    EXPECT_EQ(ReRows[2][3], Extended(1));
}

// Pivot choice by |re| + |im|, ties to the smaller row index.
struct TPivotCase {
    const char* Name;
    std::vector<TEntry> Column;  // column 1 of rows 1..3
    int PivotRow;
};

void PrintTo(const TPivotCase& row, std::ostream* os) { *os << row.Name; }

class PivotChoice : public GJTest, public ::testing::WithParamInterface<TPivotCase> {};

TEST_P(PivotChoice, TakesTheLargestMeasureAndTheFirstOfEqualOnes)
{
    const TPivotCase& c = GetParam();
    std::vector<std::vector<TEntry>> rows;
    // Columns 2 and 3 hold unit vectors in rows 2 and 3, which makes the determinant equal to the
    // first entry of the column under test. That entry is nonzero in each case, so the system can
    // be solved whichever row is chosen.
    for (int r = 0; r < 3; ++r)
        rows.push_back({c.Column[r], {r == 1 ? 1.0L : 0.0L, 0}, {r == 2 ? 1.0L : 0.0L, 0}, {1, 0}});
    LoadSystem(3, 1, rows);
    // Taken before the solve: the exchange moves row pointers, so the address tells which row
    // became the pivot.
    Extended* expected = ReRows[c.PivotRow];
    ASSERT_TRUE(SolveSystem());
    EXPECT_EQ(ReRows[1], expected);
}

// The measures are 1, 0, 3 in the first case, 2, 2, 0 in the second and 1, 3, 3 in the third. In
// MeasureNotModulus row 1 wins with 1.6 against 1.5, although its modulus, about 1.13, is the
// smaller one.
INSTANTIATE_TEST_SUITE_P(GJ, PivotChoice,
                         ::testing::Values(TPivotCase{"LargestLast", {{1, 0}, {0, 0}, {0, -3}}, 3},
                                           TPivotCase{"TieWithFirstKeepsFirst", {{1, 1}, {-2, 0}, {0, 0}}, 1},
                                           TPivotCase{"TieBelowTakesUpper", {{1, 0}, {0, 3}, {-2, -1}}, 2},
                                           TPivotCase{"MeasureNotModulus", {{0.8L, 0.8L}, {1.5L, 0}, {0, 0}}, 1}),
                         [](const auto& row) { return std::string(row.param.Name); });

// The pivot passes when its squared modulus exceeds the squared tolerance.
struct TToleranceCase {
    const char* Name;
    long double Tolerance;
    TEntry Pivot;
    bool Solves;
};

void PrintTo(const TToleranceCase& row, std::ostream* os) { *os << row.Name; }

class PivotTest : public GJTest, public ::testing::WithParamInterface<TToleranceCase> {};

TEST_P(PivotTest, ComparesTheSquaredModulus)
{
    const TToleranceCase& c = GetParam();
    PivotTolerance = c.Tolerance;
    // With one unknown the coefficient is the pivot, so the result depends on the tolerance test
    // alone.
    LoadSystem(1, 1, {{c.Pivot, {1, 0}}});
    EXPECT_EQ(SolveSystem(), c.Solves);
}

// A pivot of 0.5 at tolerance 0.5 compares 0.25 with 0.25, and equality fails. Two parts of 0.7e-6
// measure 1.4e-6, but their squared modulus 0.98e-12 is below 1e-12; 0.71e-6 gives 1.0082e-12 and
// passes. At zero tolerance 1e-2000 squares to 1e-4000, still above 0, while the square of 1e-4000
// underflows to 0 and fails although the pivot is not zero.
INSTANTIATE_TEST_SUITE_P(
    GJ, PivotTest,
    ::testing::Values(TToleranceCase{"HalfAtHalfFails", 0.5L, {0.5L, 0}, false},
                      TToleranceCase{"AboveHalfPasses", 0.5L, {0.5000001L, 0}, true},
                      TToleranceCase{"MeasureAboveModulusBelowFails", 1e-6L, {0.7e-6L, 0.7e-6L}, false},
                      TToleranceCase{"ModulusAbovePasses", 1e-6L, {0.71e-6L, 0.71e-6L}, true},
                      TToleranceCase{"ZeroToleranceZeroPivotFails", 0, {0, 0}, false},
                      TToleranceCase{"ZeroToleranceTinyPivotPasses", 0, {1e-2000L, 0}, true},
                      TToleranceCase{"ZeroToleranceUnderflowingSquareFails", 0, {1e-4000L, 0}, false}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(GJTest, ZeroColumnIsSingularWhateverTheTolerance)
{
    for (long double tolerance : {0.0L, 1e-6L}) {
        PivotTolerance = tolerance;
        // Column 2 is twice column 1, so eliminating with the first pivot, the 2 in row 2, leaves
        // exact zeros in column 2 of the other rows: 2 - (1/2) * 4 = 0 and 2i - (i/2) * 4 = 0. No
        // rounding error remains that a zero tolerance could accept as a pivot.
        LoadSystem(
            3, 1,
            {{{1, 0}, {2, 0}, {3, 0}, {1, 0}}, {{2, 0}, {4, 0}, {0, 1}, {1, 0}}, {{0, 1}, {0, 2}, {5, 0}, {0, 0}}});
        EXPECT_FALSE(SolveSystem()) << "tolerance " << AllDigits(tolerance);
        EXPECT_TRUE(SystemAllocated()) << "a failed system stays allocated";
    }
}

TEST_F(GJTest, SolvesAComplexSystemToASmallResidual)
{
    const int n = 5;
    std::vector<std::vector<TEntry>> rows(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n + 2; ++c)
            rows[r].push_back({static_cast<long double>((r * 7 + c * 3) % 11) - 5.0L,
                               static_cast<long double>((r * 5 + c * 2) % 7) - 3.0L + (r == c ? 20.0L : 0.0L)});
    // The vectors stay as the reference for the residual, since solving overwrites the loaded
    // system.
    LoadSystem(n, 2, rows);
    ASSERT_TRUE(SolveSystem());
    for (int k = 1; k <= 2; ++k)
        for (int r = 0; r < n; ++r) {
            // The residual starts at -b and gains A * x term by term, so an exact solution would
            // bring both parts to 0. Column n + k of the solved system holds the solution for
            // right-hand side k.
            long double re = -rows[r][n + k - 1].Re;
            long double im = -rows[r][n + k - 1].Im;
            for (int c = 0; c < n; ++c) {
                const long double xr = ReRows[c + 1][n + k].v;
                const long double xi = ImRows[c + 1][n + k].v;
                re += rows[r][c].Re * xr - rows[r][c].Im * xi;
                im += rows[r][c].Re * xi + rows[r][c].Im * xr;
            }
            SCOPED_TRACE(testing::Message() << "row " << r << " rhs " << k);
            EXPECT_LT(std::fabs(re) + std::fabs(im), 1e-15L);
        }
}

TEST_F(GJTest, AllocatingAgainReleasesAndReleasingTwiceDoesNothing)
{
    EXPECT_FALSE(SystemAllocated());
    EXPECT_TRUE(AllocSystem(3, 1));
    EXPECT_TRUE(AllocSystem(2, 2));
    EXPECT_TRUE(SystemAllocated());
    ReRows[2][4] = 7;  // the second shape: rows 0..2, columns 0..4
    ReleaseSystem();
    EXPECT_FALSE(SystemAllocated());
    EXPECT_EQ(ReRows, nullptr);
    EXPECT_EQ(ImRows, nullptr);
    // The fixture depends on this too: its SetUp and TearDown release without asking whether a
    // system exists.
    ReleaseSystem();
    EXPECT_FALSE(SystemAllocated());
}

TEST_F(GJTest, RecordedEliminationGivesTheBitsOfAFullSolve)
{
    // Four right-hand sides solved together, then each solved alone with the
    // recorded elimination of the first solve.
    const int n = 6;
    const int m = 4;
    std::vector<std::vector<TEntry>> rows(n);
    // The 3 added to the first column of the third row raises its measure to about 4.07, against
    // about 2.02 for the next largest. The first pivot therefore needs a row exchange, which the
    // replay has to reproduce.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n + m; ++c)
            rows[r].push_back({1.0L / (r + c + 1) + (r == 2 && c == 0 ? 3.0L : 0.0L), (r - c) * 0.37L});
    PivotTolerance = 1e-6L;
    LoadSystem(n, m, rows);
    ASSERT_TRUE(SolveSystem());
    TSolveRecord record;
    RecordSolve(record);
    // Slot 0 stays unused so that k and r keep the solver's counting from 1.
    std::vector<std::vector<Extended>> fullRe(m + 1, std::vector<Extended>(n + 1));
    std::vector<std::vector<Extended>> fullIm = fullRe;
    for (int k = 1; k <= m; ++k)
        for (int r = 1; r <= n; ++r) {
            fullRe[k][r] = ReRows[r][n + k];
            fullIm[k][r] = ImRows[r][n + k];
        }
    const Extended lastImag = ImagResult;
    // With the system gone, SolveRecorded has to work from the record and its arguments alone.
    ReleaseSystem();
    // In the order the solver treats the columns, so that the last product
    // formed is the solver's last one too.
    for (int k = m; k >= 1; --k) {
        Extended re[MaxRecordedUnknowns + 1];
        Extended im[MaxRecordedUnknowns + 1];
        for (int r = 1; r <= n; ++r) {
            re[r] = rows[r - 1][n + k - 1].Re;
            im[r] = rows[r - 1][n + k - 1].Im;
        }
        Extended solutionRe[MaxRecordedUnknowns + 1];
        Extended solutionIm[MaxRecordedUnknowns + 1];
        SolveRecorded(record, re, im, solutionRe, solutionIm);
        for (int r = 1; r <= n; ++r) {
            EXPECT_TRUE(SameBits(solutionRe[r], fullRe[k][r])) << "rhs " << k << " row " << r;
            EXPECT_TRUE(SameBits(solutionIm[r], fullIm[k][r])) << "rhs " << k << " row " << r;
        }
    }
    EXPECT_TRUE(SameBits(ImagResult, lastImag)) << "the last product of the last right-hand side";
}

}  // namespace

// A right-hand side that the recorded elimination cannot solve in registers
// is solved step by step on a copy: a fault comes from the operation that
// causes it, as in the full solve, and leaves the solution and the
// right-hand side as they were; a sum that overflows in the one test although
// no operation does gives the full solve's bits.
TEST_F(GJTest, RecordedEliminationFaultsAsTheFullSolve)
{
    // The pivot 1e-2000 passes a zero tolerance because its square, 1e-4000, is above 0. Dividing
    // 1e3000 by it gives 1e5000 and overflows; dividing 1e2000 gives 1e4000, which fits.
    const std::vector<std::vector<TEntry>> coefficients = {{{1e-2000L, 0}, {0, 0}}, {{0, 0}, {1, 0}}};
    struct {
        const char* Name;
        TEntry Rhs[2];
        bool Faults;
    } const cases[] = {
        {"QuotientOverflow", {{1e3000L, 0}, {1, 0}}, true},
        {"SumOfLargeComponents", {{1e2000L, 0}, {1e4932L, 1e4932L}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::vector<TEntry>> rows = coefficients;
        for (int r = 0; r < 2; ++r)
            rows[r].push_back(c.Rhs[r]);
        LoadSystem(2, 1, rows);
        bool fullFaults = false;
        try {
            EXPECT_TRUE(SolveSystem());
        } catch (const TArithmeticFault& fault) {
            EXPECT_EQ(fault.Kind(), TFaultKind::Overflow);
            fullFaults = true;
        }
        EXPECT_EQ(fullFaults, c.Faults);
        // After a fault these hold whatever the solve left behind; they are compared just for the
        // case that does not fault.
        const Extended fullRe[3] = {0, ReRows[1][3], ReRows[2][3]};
        const Extended fullIm[3] = {0, ImRows[1][3], ImRows[2][3]};
        // The elimination of the same coefficients with a harmless right-hand side.
        rows = coefficients;
        // Ones give the solutions 1e2000 and 1, so the record is made without a fault and any
        // fault in the replay comes from the case's own right-hand side.
        rows[0].push_back({1, 0});
        rows[1].push_back({1, 0});
        LoadSystem(2, 1, rows);
        ASSERT_TRUE(SolveSystem());
        TSolveRecord record;
        RecordSolve(record);
        ReleaseSystem();
        const Extended re[3] = {0, c.Rhs[0].Re, c.Rhs[1].Re};
        const Extended im[3] = {0, c.Rhs[0].Im, c.Rhs[1].Im};
        // The 7 marks a slot as unwritten: after a fault it must still be there.
        Extended solutionRe[3] = {0, 7, 7};
        Extended solutionIm[3] = {0, 7, 7};
        try {
            SolveRecorded(record, re, im, solutionRe, solutionIm);
            EXPECT_FALSE(c.Faults) << "no fault";
            for (int r = 1; r <= 2; ++r) {
                EXPECT_TRUE(SameBits(solutionRe[r], fullRe[r])) << "row " << r;
                EXPECT_TRUE(SameBits(solutionIm[r], fullIm[r])) << "row " << r;
            }
        } catch (const TArithmeticFault& fault) {
            EXPECT_TRUE(c.Faults);
            EXPECT_EQ(fault.Kind(), TFaultKind::Overflow);
            for (int r = 1; r <= 2; ++r) {
                EXPECT_EQ(solutionRe[r], Extended(7));
                EXPECT_EQ(solutionIm[r], Extended(7));
            }
        }
        for (int r = 1; r <= 2; ++r) {
            EXPECT_TRUE(SameBits(re[r], Extended(c.Rhs[r - 1].Re)));
            EXPECT_TRUE(SameBits(im[r], Extended(c.Rhs[r - 1].Im)));
        }
    }
}
