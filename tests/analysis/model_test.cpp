/*
 * Checks BuildModel, which turns the circuit values in the global State into a time scale, a
 * denominator with its roots, and a gain and numerator for each of six outputs. The tests start
 * from the default circuit, change fields of State, call BuildModel and inspect what it wrote
 * there. Changes must come after ReadInputs, which would overwrite them. Expected values come from
 * closed forms of special circuits, and the fault tests plant marker values to show how far the
 * calculation got.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "gj/gj.h"
#include "tests/support/near.h"

namespace {

class BuildModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        InstallWindow(&Window);
        // Reads its texts from the installed window, so it must come after InstallWindow.
        ReadInputs();
    }

    THeadlessWindow Window;
};

TEST_F(BuildModelTest, DefaultCircuitIsTheLosslessOneTwoThreeMagnifier)
{
    BuildModel();
    // 10^5, formed as e^(5 ln 10): a few units in the last place off.
    EXPECT_EXTENDED_NEAR(State.TimeScale.v, 1e5L, 1e5L * 1e-18L);
    EXPECT_EQ(State.DenDegree, 6);
    EXPECT_EXTENDED_NEAR(State.NormProduct.v, 8.33333333333e9L, 8.33333333333e9L * 1e-9L);
    EXPECT_EQ(State.Den[6], Extended(1));
    // With all resistances zero there is no damping, so the odd coefficients must vanish exactly,
    // not just nearly.
    EXPECT_EQ(State.Den[5], Extended(0));
    EXPECT_EQ(State.Den[3], Extended(0));
    EXPECT_EQ(State.Den[1], Extended(0));
    EXPECT_EQ(State.Den[7], Extended(0));
    // (s^2 + 25)(s^2 + 100)(s^2 + 225)
    EXPECT_EXTENDED_NEAR(State.Den[4].v, 350, 350 * 1e-9L);
    // The sum of the pairwise products: 25*100 + 25*225 + 100*225 = 30625. Likewise 350 is the sum
    // of the three squares and 562500 their product.
    EXPECT_EXTENDED_NEAR(State.Den[2].v, 30625, 30625 * 1e-9L);
    EXPECT_EXTENDED_NEAR(State.Den[0].v, 562500, 562500 * 1e-9L);

    // Gains and numerators belong together: VC1's gain of 1.2e-10 times its leading coefficient of
    // 8.33e9 gives the starting voltage of 1.
    const struct {
        const char* Name;
        int Degree;
        long double Gain;
        TColour Colour;
        int PenWidth;
    } outputs[] = {
        {"VC1", 5, 1.2e-10L, {255, 255, 0}, 2}, {"VC2", 3, 1.0e-7L, {0, 255, 0}, 2},
        {"VC3", 1, 1.0e-7L, {255, 0, 0}, 2},    {"IL1", 4, 1.2e-7L, {255, 255, 0}, 1},
        {"IL2", 4, 1.0e-4L, {0, 255, 0}, 1},    {"IL3", 2, 46.875L, {255, 0, 0}, 1},
    };
    for (int a = 1; a <= 6; ++a) {
        // Outputs are numbered from 1, the table from 0.
        const auto& expected = outputs[a - 1];
        const TOutputRecord& out = State.Outputs[a];
        SCOPED_TRACE(expected.Name);
        EXPECT_EQ(out.Name, expected.Name);
        EXPECT_EQ(out.NumDegree, expected.Degree);
        EXPECT_EXTENDED_NEAR(out.Gain.v, expected.Gain, expected.Gain * 1e-9L);
        EXPECT_EQ(out.Colour, expected.Colour);
        EXPECT_EQ(out.PenWidth, expected.PenWidth);
        EXPECT_EQ(out.TermCount, 6);
        // Num has eight slots, and those above the degree must be zero: slots 2 to 7 for VC3,
        // whose degree is 1.
        for (int k = out.NumDegree + 1; k < 8; ++k)
            EXPECT_EQ(out.Num[k], Extended(0)) << "slot " << k;
    }
    // VC1 starts at V0: its leading numerator coefficient is NP.
    EXPECT_EXTENDED_NEAR(State.Outputs[VC1].Num[5].v, State.NormProduct.v, State.NormProduct.v * 1e-15L);
    // Natural frequencies 5, 10 and 15 in normalized units, one of each pair
    // in slots 1, 3 and 5.
    EXPECT_EXTENDED_NEAR(std::fabs(State.RootIm[1].v), 15, 15 * 1e-5L);
    // Either root of a conjugate pair may sit in the slot, so only the size of the imaginary part
    // is compared.
    EXPECT_EXTENDED_NEAR(std::fabs(State.RootIm[3].v), 10, 10 * 1e-5L);
    EXPECT_EXTENDED_NEAR(std::fabs(State.RootIm[5].v), 5, 5 * 1e-5L);
    EXPECT_FALSE(SystemAllocated());
    EXPECT_TRUE(Window.Log.empty()) << "no expansion log without Verbose";
}

TEST_F(BuildModelTest, UncoupledSecondaryGivesZeroSecondaryGainsAndAProductDenominator)
{
    // Without coupling nothing reaches the secondary, and the denominator splits into two factors
    // that can be worked out separately. Nonzero resistances bring the odd coefficients into the
    // check.
    State.k12 = 0;
    State.R1 = 20;
    State.R2 = 7;
    State.R3 = 3;
    BuildModel();
    for (int a : {VC2, VC3, IL2, IL3})
        EXPECT_EQ(State.Outputs[a].Gain, Extended(0)) << State.Outputs[a].Name;
    const long double ts = State.TimeScale.v;
    // Scaling time multiplies L and C by the time scale. Resistances stay as they are, because s
    // shrinks by the same factor and s*L is unchanged.
    const long double c1 = State.C1.v * ts, l1 = State.L1.v * ts;
    const long double c2 = State.C2.v * ts, l2 = State.L2.v * ts, c3 = State.C3.v * ts, l3 = State.L3.v * ts;
    const long double r1 = 20, r2 = 7, r3 = 3;
    // Den is the primary's s^2 + (R1/l1)s + 1/(l1 c1) times the secondary's
    // quartic: it vanishes at the primary's roots, and at real s it is the
    // primary times the secondary's loop impedance in ladder form.
    const long double primary[2] = {1 / (l1 * c1), r1 / l1};
    // Evaluates Den at the complex point sr + i*si by Horner's rule, from Den[6] down.
    auto den = [&](long double sr, long double si, long double& outRe, long double& outIm) {
        long double pr = 0, pi = 0;
        for (int k = 6; k >= 0; --k) {
            // The new real part waits in r because the next line still needs the old one.
            const long double r = pr * sr - pi * si + State.Den[k].v;
            pi = pr * si + pi * sr;
            pr = r;
        }
        outRe = pr;
        outIm = pi;
    };
    const long double disc = primary[1] * primary[1] - 4 * primary[0];
    // A negative discriminant makes the primary's roots a complex pair. Without it the square root
    // below would have no real value.
    ASSERT_LT(disc, 0);
    long double re, im;
    den(-primary[1] / 2, std::sqrt(-disc) / 2, re, im);
    // The exact result is 0, which allows no relative error, so the bound is taken from the
    // constant term.
    EXPECT_LT(std::hypot(re, im), 1e-12L * State.Den[0].v);
    // The root check alone would accept any quartic beside the primary's factor. These points test
    // the secondary's factor too.
    for (long double s : {0.3L, 1.7L, 4.0L}) {
        const long double z2 = l2 * s + r2, y2 = c2 * s, z3 = l3 * s + r3 + 1 / (c3 * s);
        // Z2 + 1/(Y2 + 1/Z3) with Z2 = l2 s + R2, Y2 = c2 s, Z3 = l3 s + R3 + 1/(c3 s),
        // times (Y2 Z3 + 1) c3 s and normalized to a monic quartic.
        const long double loop = (z2 * (y2 * z3 + 1) + z3) * c3 * s / (l2 * l3 * c2 * c3);
        const long double prim = s * s + primary[1] * s + primary[0];
        den(s, 0, re, im);
        SCOPED_TRACE(testing::Message() << "s = " << AllDigits(s));
        EXPECT_EXTENDED_NEAR(re / (prim * loop), 1.0L, 1e-12L);
    }
}

// The time scale is the power of ten of the integer part of log10(omega0),
// formed as e^(n ln 10): 10^n to within the rounding of ln 10, of the product
// and of the exponential, a few units in the last place.
struct TScaleCase {
    const char* Name;
    long double Capacitance;  // of all three, with inductances 1 and k12 = 0: omega0 = C^(-1/2)
    long double Scale;        // 10^n
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// bytes.
void PrintTo(const TScaleCase& row, std::ostream* os) { *os << row.Name; }

class TimeScale : public BuildModelTest, public ::testing::WithParamInterface<TScaleCase> {};

// Truncation goes towards zero: a capacitance of 400 gives omega0 = 0.05 with logarithm -1.30, so
// n is -1 and the scale 0.1. Rounding down would give 0.01.
TEST_P(TimeScale, IsTenToTheTruncatedDecade)
{
    const TScaleCase& c = GetParam();
    State.L1 = State.L2 = State.L3 = Extended(1);
    State.R1 = State.R2 = State.R3 = State.k12 = Extended(0);
    State.C1 = State.C2 = State.C3 = c.Capacitance;
    BuildModel();
    EXPECT_EXTENDED_NEAR(State.TimeScale.v, c.Scale, c.Scale * 1e-18L);
}

// omega0 = 0.5 (log10 -0.30, n = 0), 0.05 (-1.30, n = -1), 500 (2.70, n = 2)
// and 1 (0, n = 0).
INSTANTIATE_TEST_SUITE_P(BuildModel, TimeScale,
                         ::testing::Values(TScaleCase{"HalfRadianPerSecond", 4, 1},
                                           TScaleCase{"TwentiethRadianPerSecond", 400, 0.1L},
                                           TScaleCase{"FiveHundredRadiansPerSecond", 4e-6L, 100},
                                           TScaleCase{"OneRadianPerSecond", 1, 1}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(BuildModelTest, ScalingEveryStoreByTenMovesOnlyTheTimeScale)
{
    BuildModel();
    // The second BuildModel overwrites State, so the first results are copied out.
    Extended den[8];
    for (int k = 0; k < 8; ++k)
        den[k] = State.Den[k];
    const Extended scale = State.TimeScale;
    // Ten times every L and C makes each frequency ten times lower. The time scale falls with
    // them, so L and C times the scale, and with them Den, stay the same.
    for (Extended* e : {&State.C1, &State.L1, &State.C2, &State.L2, &State.C3, &State.L3})
        *e = *e * 10;
    BuildModel();
    EXPECT_EXTENDED_NEAR(State.TimeScale.v, scale.v / 10, scale.v / 10 * 1e-17L);
    for (int k : {0, 2, 4, 6})
        EXPECT_EXTENDED_NEAR(State.Den[k].v, den[k].v, den[k].v * 1e-15L) << "Den[" << k << "]";
}

// Faults end the handler with the error box; the fields written before the
// faulting operation keep their new values.
struct TFaultCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*Change)(TAnalysisState&);
    const char* Message;
    bool TimeScaleWritten;
    bool NormProductWritten;
};

void PrintTo(const TFaultCase& row, std::ostream* os) { *os << row.Name; }

class BuildModelFault : public BuildModelTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(BuildModelFault, StopsTheHandlerAtTheFaultingOperation)
{
    const TFaultCase& c = GetParam();
    c.Change(State);
    // Set after Change and just before the run: a field that still holds 7 was not reached.
    State.TimeScale = 7;
    State.NormProduct = 7;
    for (int k = 0; k < 8; ++k)
        State.Den[k] = 7;
    State.Outputs[VC1].Gain = 7;
    RunHandler([] { BuildModel(); });
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{c.Message});
    EXPECT_EQ(State.TimeScale != Extended(7), c.TimeScaleWritten);
    EXPECT_EQ(State.NormProduct != Extended(7), c.NormProductWritten);
    EXPECT_EQ(State.DenDegree == 6, c.TimeScaleWritten);
    // Even the case that gets furthest stops before any coefficient or gain is stored.
    EXPECT_EQ(State.Den[0], Extended(7));
    EXPECT_EQ(State.Outputs[VC1].Gain, Extended(7));
    EXPECT_FALSE(SystemAllocated());
}

// The coupling enters as 1 - k12^2: at 1 it is zero and causes a division by zero, and at 1.5 it
// is -1.25, which makes the operation invalid.
INSTANTIATE_TEST_SUITE_P(BuildModel, BuildModelFault,
                         ::testing::Values(TFaultCase{"UnitCoupling", [](TAnalysisState& s) { s.k12 = 1; },
                                                      "Floating point division by zero.", false, false},
                                           TFaultCase{"CouplingAboveOne", [](TAnalysisState& s) { s.k12 = 1.5L; },
                                                      "Invalid floating point operation.", false, false},
                                           TFaultCase{"ZeroCapacitor", [](TAnalysisState& s) { s.C2 = 0; },
                                                      "Floating point division by zero.", false, false},
                                           TFaultCase{"ZeroInductor", [](TAnalysisState& s) { s.L3 = 0; },
                                                      "Floating point division by zero.", false, false},
                                           TFaultCase{"NegativeInductor", [](TAnalysisState& s) { s.L1 = -s.L1; },
                                                      "Invalid floating point operation.", false, false},
                                           // P > 0 but l1*l2 < 0: the square root of the mutual inductance fails.
                                           TFaultCase{"NegativePrimary",
                                                      [](TAnalysisState& s) {
                                                          // The two negative signs cancel in the product of
                                                          // all stores, so this case passes the steps where a
                                                          // single negative inductor already fails.
                                                          s.L1 = -s.L1;
                                                          s.C1 = -s.C1;
                                                      },
                                                      "Invalid floating point operation.", true, true},
                                           TFaultCase{"OverflowingProduct",
                                                      [](TAnalysisState& s) {
                                                          // Each value fits the extended range, but their
                                                          // product of 1e6000 does not.
                                                          s.C1 = 1e3000L;
                                                          s.C2 = 1e3000L;
                                                      },
                                                      "Floating point overflow.", false, false}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(BuildModelTest, ZeroRFactorSilencesTheCurrents)
{
    // RFactor scales only the currents: at its default of 1000 it turns 1.2e-10 into IL1's gain of
    // 1.2e-7.
    State.RFactor = 0;
    BuildModel();
    for (int a : {IL1, IL2, IL3})
        EXPECT_EQ(State.Outputs[a].Gain, Extended(0)) << State.Outputs[a].Name;
    EXPECT_NE(State.Outputs[VC3].Gain, Extended(0));
}

}  // namespace
