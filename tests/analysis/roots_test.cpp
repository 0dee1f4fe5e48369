#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "analysis/root_finder.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "tests/support/near.h"
#include "tests/support/same_bits.h"

namespace {

class FindRootsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        InstallWindow(&Window);
        for (int i = 0; i <= 8; ++i) {
            RootRe[i] = 99;
            RootIm[i] = 99;
        }
    }

    void Find(int n, std::array<Extended, 8> coefficients) { FindRoots(n, coefficients, RootRe, RootIm); }

    // |p(root)| for the polynomial with the given coefficients.
    static long double Residual(int n, const std::array<Extended, 8>& c, Extended re, Extended im)
    {
        long double pr = c[n].v, pi = 0;
        for (int k = n - 1; k >= 0; --k) {
            const long double r = pr * re.v - pi * im.v + c[k].v;
            pi = pr * im.v + pi * re.v;
            pr = r;
        }
        return std::hypot(pr, pi);
    }

    THeadlessWindow Window;
    Extended RootRe[9];
    Extended RootIm[9];
};

TEST_F(FindRootsTest, ZeroDegreeLogsAndTouchesNothing)
{
    Find(0, {5, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Window.Log, std::vector<std::string>{"No finite roots"});
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(RootRe[i], Extended(99));
        EXPECT_EQ(RootIm[i], Extended(99));
    }
}

// Roots expected slot by slot, from slot 1 up.
struct TRootCase {
    const char* Name;
    int Degree;
    std::array<Extended, 8> Coefficients;
    std::vector<std::pair<long double, long double>> Roots;
    long double Accuracy;
};

void PrintTo(const TRootCase& row, std::ostream* os) { *os << row.Name; }

class RootSlots : public FindRootsTest, public ::testing::WithParamInterface<TRootCase> {};

TEST_P(RootSlots, FillsTheSlotsFromTheTopDown)
{
    const TRootCase& c = GetParam();
    Find(c.Degree, c.Coefficients);
    EXPECT_TRUE(Window.Log.empty()) << "no relaxation";
    for (int slot = 1; slot <= c.Degree; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        EXPECT_EXTENDED_NEAR(RootRe[slot].v, c.Roots[slot - 1].first, c.Accuracy);
        EXPECT_EXTENDED_NEAR(RootIm[slot].v, c.Roots[slot - 1].second, c.Accuracy);
    }
    EXPECT_EQ(RootRe[c.Degree + 1], Extended(99)) << "slots above n are left alone";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FindRoots, RootSlots,
    ::testing::Values(
        // (s^2 + 0.25)(s^2 + 1)(s^2 + 2.25): i, -i, 1.5i, -1.5i, 0.5i, -0.5i in slots 6 down to 1
        TRootCase{"ThreePairs", 6, {0.5625L, 0, 3.0625L, 0, 3.5L, 0, 1, 0},
                  {{0, -0.5L}, {0, 0.5L}, {0, -1.5L}, {0, 1.5L}, {0, -1}, {0, 1}}, 1e-15L},
        TRootCase{"Linear", 1, {3, 2, 0, 0, 0, 0, 0, 0}, {{-1.5L, 0}}, 0},
        // (s + 1)(s + 3): the second root comes from the linear case of the deflated polynomial
        TRootCase{"Quadratic", 2, {3, 4, 1, 0, 0, 0, 0, 0}, {{-3, 0}, {-1, 0}}, 1e-17L},
        // s(s + 1)(s + 2): the root at the origin takes the top slot before any iteration
        TRootCase{"RootAtOrigin", 3, {0, 2, 3, 1, 0, 0, 0, 0}, {{-2, 0}, {-1, 0}, {0, 0}}, 1e-17L},
        TRootCase{"PowerOfS", 4, {0, 0, 0, 0, 1, 0, 0, 0}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0}),
    [](const auto& row) { return std::string(row.param.Name); });
// clang-format on

TEST_F(FindRootsTest, OriginRootsAreExactZeros)
{
    Find(3, {0, 2, 3, 1, 0, 0, 0, 0});
    EXPECT_TRUE(SameBits(RootRe[3], RootIm[3]));
    EXPECT_FALSE(std::signbit(RootRe[3].v));
    EXPECT_EQ(RootRe[3], Extended(0));
}

TEST_F(FindRootsTest, MultipleRootTakesAdjacentIdenticalSlots)
{
    // (s + 1)^4: the iteration on the derivative finds one root for two slots.
    const std::array<Extended, 8> c = {1, 4, 6, 4, 1, 0, 0, 0};
    Find(4, c);
    EXPECT_TRUE(SameBits(RootRe[4], RootRe[3]));
    EXPECT_TRUE(SameBits(RootIm[4], RootIm[3]));
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        EXPECT_EXTENDED_NEAR(RootRe[slot].v, -1.0L, 1e-6L);
        EXPECT_EXTENDED_NEAR(RootIm[slot].v, 0.0L, 1e-6L);
    }
}

TEST_F(FindRootsTest, ConjugatePairsTakeAdjacentSlots)
{
    // (s^2 + 2s + 5)(s^2 + 4s + 13): -1 +- 2i and -2 +- 3i.
    const std::array<Extended, 8> c = {65, 46, 27, 6, 1, 0, 0, 0};
    Find(4, c);
    for (int slot = 1; slot <= 4; slot += 2) {
        SCOPED_TRACE(testing::Message() << "slots " << slot << ", " << slot + 1);
        EXPECT_EXTENDED_NEAR(RootRe[slot].v - RootRe[slot + 1].v, 0.0L, 1e-15L);
        EXPECT_EXTENDED_NEAR(RootIm[slot].v + RootIm[slot + 1].v, 0.0L, 1e-15L);
        EXPECT_LT(Residual(4, c, RootRe[slot], RootIm[slot]), 1e-14L);
    }
}

TEST_F(FindRootsTest, RelaxesTheToleranceTenfoldAfterEachRunOfUnconvergedSteps)
{
    // Roots at +-1e45 i: from the start near 1 Newton needs about 150
    // doubling steps before it gets there.
    const std::array<Extended, 8> c = {1e90L, 0, 1, 0, 0, 0, 0, 0};
    Find(2, c);
    ASSERT_GE(Window.Log.size(), 2u);
    Extended tolerance = 1e-14L;
    for (const std::string& line : Window.Log) {
        tolerance = tolerance * 10;
        EXPECT_EQ(line, "*  Tolerance increased to " + FormatFixed(10, -1, tolerance));
    }
    EXPECT_EQ(Window.Log[0], "*  Tolerance increased to  1.0E-0013");
    EXPECT_EQ(Window.Log[1], "*  Tolerance increased to  1.0E-0012");
    EXPECT_EXTENDED_NEAR(std::fabs(RootIm[1].v) / 1e45L, 1.0L, 1e-15L);
    EXPECT_EXTENDED_NEAR(std::fabs(RootIm[2].v) / 1e45L, 1.0L, 1e-15L);
}

TEST_F(FindRootsTest, LeavesTheCallersCoefficientsAlone)
{
    std::array<Extended, 8> c = {65, 46, 27, 6, 1, 0, 0, 0};
    const std::array<Extended, 8> copy = c;
    FindRoots(4, c, RootRe, RootIm);
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(SameBits(c[k], copy[k])) << "coefficient " << k;
}

TEST_F(FindRootsTest, OverflowInTheIterationIsATrappedFault)
{
    // The first Horner step leaves the extended range: the call stops there
    // instead of carrying an infinity on.
    EXPECT_THROW(Find(2, {1e4900L, 1e4900L, 1e4900L, 0, 0, 0, 0, 0}), TArithmeticFault);
}

}  // namespace
