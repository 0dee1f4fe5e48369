// The outline of a level on a grid: where each piece crosses the cells'
// edges, a saddle cell split by its mean, cells with an unknown corner left
// out, and the pieces of a circle forming one closed ring near the circle.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "study/contour.h"

namespace {

// The samples f(i, j) of a rows x columns grid, row by row.
template <class F> std::vector<long double> Sample(int rows, int columns, F f)
{
    std::vector<long double> values;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            values.push_back(f(i, j));
    return values;
}

// A plane i + 2j crosses the level 2.5 on straight edges: each end is where
// linear interpolation along its edge gives 2.5.
TEST(Contour, PiecesEndWhereTheEdgesCrossTheLevel)
{
    const std::vector<long double> plane = Sample(3, 3, [](int i, int j) { return i + 2.0L * j; });
    const std::vector<TContourPiece> pieces = ContourPieces(plane, std::vector<bool>(9, true), 3, 3, 2.5L);
    ASSERT_FALSE(pieces.empty());
    for (const TContourPiece& p : pieces) {
        EXPECT_NEAR(static_cast<double>(p.I1 + 2 * p.J1), 2.5, 1e-15);
        EXPECT_NEAR(static_cast<double>(p.I2 + 2 * p.J2), 2.5, 1e-15);
        // Each end on an edge: one coordinate whole.
        for (long double a : {p.I1, p.J1, p.I2, p.J2})
            EXPECT_GE(a, 0.0L);
        EXPECT_TRUE(p.I1 == std::floor(p.I1) || p.J1 == std::floor(p.J1));
    }
    // 2.5 crosses the cells (0,0)-(1,1) [i + 2j from 0 to 3], (0,1)-(1,2) [2 to 5] and (1,0)-(2,1) [1 to 4];
    // (1,1)-(2,2) runs from 3 to 6: three pieces.
    EXPECT_EQ(pieces.size(), 3u);
    // Nothing where the level is beyond the values, or every cell unknown.
    EXPECT_TRUE(ContourPieces(plane, std::vector<bool>(9, true), 3, 3, 7.0L).empty());
    EXPECT_TRUE(ContourPieces(plane, std::vector<bool>(9, false), 3, 3, 2.5L).empty());
}

// A cell with a corner unknown is left out, the others kept.
TEST(Contour, CellsWithAnUnknownCornerAreLeftOut)
{
    const std::vector<long double> plane = Sample(2, 3, [](int, int j) { return static_cast<long double>(j); });
    std::vector<bool> known(6, true);
    EXPECT_EQ(ContourPieces(plane, known, 2, 3, 0.5L).size(), 1u);
    EXPECT_EQ(ContourPieces(plane, known, 2, 3, 1.5L).size(), 1u);
    known[2] = false;  // row 0, column 2: a corner of the second cell only
    EXPECT_EQ(ContourPieces(plane, known, 2, 3, 0.5L).size(), 1u);
    EXPECT_TRUE(ContourPieces(plane, known, 2, 3, 1.5L).empty());
}

// A saddle (corners 0 and 2 above, 1 and 3 below) gives two pieces, which
// cut off the corners on the side that the mean is not on.
TEST(Contour, ASaddleIsSplitByItsMean)
{
    const std::vector<bool> known(4, true);
    // Row 0: (0,0) = 1, (0,1) = 0; row 1: (1,0) = 0, (1,1) = high.
    for (long double high : {1.0L, 3.0L}) {
        SCOPED_TRACE(static_cast<double>(high));
        const std::vector<long double> values = {1, 0, 0, high};
        const std::vector<TContourPiece> pieces = ContourPieces(values, known, 2, 2, 0.5L);
        ASSERT_EQ(pieces.size(), 2u);
        // Mean 0.5 or 1 is above: the above corners (0,0) and (1,1) are joined
        // through the middle, and each piece cuts off a corner below, so each
        // piece's ends are near (0,1) or near (1,0).
        for (const TContourPiece& p : pieces) {
            const bool nearCorner01 = p.I1 < 0.6L && p.J1 > 0.4L && p.I2 < 0.6L && p.J2 > 0.4L;
            const bool nearCorner10 = p.I1 > 0.4L && p.J1 < 0.6L && p.I2 > 0.4L && p.J2 < 0.6L;
            EXPECT_TRUE(nearCorner01 || nearCorner10) << p.I1 << "," << p.J1 << " " << p.I2 << "," << p.J2;
        }
    }
    // Mean below: the below corners are joined, the above ones cut off.
    const std::vector<long double> low = {1, 0, 0, 0.1L};
    for (const TContourPiece& p : ContourPieces(low, known, 2, 2, 0.5L)) {
        const bool nearCorner00 = p.I1 < 0.6L && p.J1 < 0.6L && p.I2 < 0.6L && p.J2 < 0.6L;
        const bool nearCorner11 = p.I1 > 0.4L && p.J1 > 0.4L && p.I2 > 0.4L && p.J2 > 0.4L;
        EXPECT_TRUE(nearCorner00 || nearCorner11);
    }
}

// The level 0 of r - 7 on a grid about a circle of radius 7: every end lies
// within a cell's reach of the circle, and the pieces join end to end into
// rings (each end point shared by two pieces).
TEST(Contour, ACircleIsOneClosedRing)
{
    constexpr int N = 21;
    const std::vector<long double> field = Sample(N, N, [](int i, int j) {
        return std::hypot(static_cast<long double>(i - 10), static_cast<long double>(j - 10)) - 7;
    });
    const std::vector<TContourPiece> pieces = ContourPieces(field, std::vector<bool>(N * N, true), N, N, 0.0L);
    ASSERT_GT(pieces.size(), 30u);
    std::map<std::pair<long double, long double>, int> ends;
    for (const TContourPiece& p : pieces) {
        for (const auto& [i, j] : {std::pair{p.I1, p.J1}, std::pair{p.I2, p.J2}}) {
            EXPECT_NEAR(static_cast<double>(std::hypot(i - 10, j - 10)), 7.0, 0.1);
            ++ends[{i, j}];
        }
    }
    for (const auto& [point, count] : ends)
        EXPECT_EQ(count, 2) << point.first << "," << point.second;
}

}  // namespace
