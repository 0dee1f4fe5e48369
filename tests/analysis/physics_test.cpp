// The six outputs against a direct integration of the network's equations in
// seconds, which shares nothing with the engine's polynomials, roots or
// partial fractions.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "tests/support/near.h"

namespace {

using TVector = std::array<long double, 6>;  // VC1, IL1, IL2, VC2, IL3, VC3

struct TCircuit {
    long double C1, L1, R1, C2, L2, R2, C3, L3, R3, k12;
};

// C1 v1' = -i1
// L1 i1' - M i2' = v1 - R1 i1
// L2 i2' - M i1' = -R2 i2 - v2
// C2 v2' = i2 - i3
// L3 i3' = v2 - R3 i3 - v3
// C3 v3' = i3
TVector Derivative(const TCircuit& c, const TVector& x)
{
    const long double m = c.k12 * std::sqrt(c.L1 * c.L2);
    const long double a = x[0] - c.R1 * x[1];
    const long double b = -c.R2 * x[2] - x[3];
    const long double det = c.L1 * c.L2 - m * m;
    // clang-format off
    return {-x[1] / c.C1, (c.L2 * a + m * b) / det, (m * a + c.L1 * b) / det,
            (x[2] - x[4]) / c.C2, (x[3] - c.R3 * x[4] - x[5]) / c.L3, x[4] / c.C3};
    // clang-format on
}

TVector Step(const TCircuit& c, const TVector& x, long double h)
{
    auto add = [](const TVector& u, const TVector& v, long double f) {
        TVector w;
        for (int i = 0; i < 6; ++i)
            w[i] = u[i] + f * v[i];
        return w;
    };
    const TVector k1 = Derivative(c, x);
    const TVector k2 = Derivative(c, add(x, k1, h / 2));
    const TVector k3 = Derivative(c, add(x, k2, h / 2));
    const TVector k4 = Derivative(c, add(x, k3, h));
    TVector next;
    for (int i = 0; i < 6; ++i)
        next[i] = x[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    return next;
}

struct TPhysicsCase {
    const char* Name;
    TCircuit Circuit;
    long double Tmax;
};

void PrintTo(const TPhysicsCase& row, std::ostream* os) { *os << row.Name; }

class NetworkPhysics : public ::testing::TestWithParam<TPhysicsCase> {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        InstallWindow(&Window);
        ReadInputs();
    }
    THeadlessWindow Window;
};

TEST_P(NetworkPhysics, OutputsFollowTheNetworkEquations)
{
    const TPhysicsCase& p = GetParam();
    const TCircuit& c = p.Circuit;
    State.C1 = c.C1;
    State.L1 = c.L1;
    State.R1 = c.R1;
    State.C2 = c.C2;
    State.L2 = c.L2;
    State.R2 = c.R2;
    State.C3 = c.C3;
    State.L3 = c.L3;
    State.R3 = c.R3;
    State.k12 = c.k12;
    State.InitialVC1 = 2.5L;
    State.RFactor = 700;
    BuildModel();

    // Classic Runge-Kutta, 400 steps between compared samples; its error is
    // far below the tolerance at these step sizes.
    const int samples = 120;
    const int stepsPerSample = 400;
    const long double h = p.Tmax / (samples * stepsPerSample);
    TVector x = {2.5L, 0, 0, 0, 0, 0};
    const int outputOf[7] = {0, 0, 3, 5, 1, 2, 4};  // state index of output a
    const long double scaleOf[7] = {0, 1, 1, 1, 700, 700, 700};
    std::array<std::array<long double, samples + 1>, 7> reference{};
    std::array<std::array<long double, samples + 1>, 7> engine{};
    for (int s = 0; s <= samples; ++s) {
        const long double t = p.Tmax * s / samples;
        for (int a = 1; a <= 6; ++a) {
            reference[a][s] = x[outputOf[a]] * scaleOf[a];
            engine[a][s] = EvalOutput(a, t).v;
        }
        for (int k = 0; k < stepsPerSample; ++k)
            x = Step(c, x, h);
    }
    for (int a = 1; a <= 6; ++a) {
        long double peak = 0, worst = 0;
        for (int s = 0; s <= samples; ++s) {
            peak = std::max(peak, std::fabs(reference[a][s]));
            worst = std::max(worst, std::fabs(reference[a][s] - engine[a][s]));
        }
        SCOPED_TRACE(testing::Message() << State.Outputs[a].Name << " peak " << AllDigits(peak) << " worst difference "
                                        << AllDigits(worst));
        EXPECT_GT(peak, 0);
        EXPECT_LE(worst, 1e-9L * peak);
    }
}

// clang-format off
constexpr TCircuit Default{1e-9L, 1833.3333333333e-6L, 0, 21.3333333333e-12L, 83.3333333333e-3L, 0,
                           10e-12L, 100e-3L, 0, 0.6741998625L};
// clang-format on

constexpr TCircuit With(TCircuit c, long double r1, long double r2, long double r3)
{
    c.R1 = r1;
    c.R2 = r2;
    c.R3 = r3;
    return c;
}

constexpr TCircuit Mistuned()
{
    TCircuit c = Default;
    c.C2 = 30e-12L;
    c.L3 = 80e-3L;
    c.L1 = 1.2e-3L;
    return c;
}

constexpr TCircuit Coupled(long double k)
{
    TCircuit c = Default;
    c.k12 = k;
    return c;
}

// The default circuit a thousand times slower: another power of ten of time scale.
constexpr TCircuit Slow()
{
    TCircuit c = With(Default, 15, 40, 25);
    c.C1 *= 1000;
    c.C2 *= 1000;
    c.C3 *= 1000;
    return c;
}

INSTANTIATE_TEST_SUITE_P(BuildModel, NetworkPhysics,
                         ::testing::Values(TPhysicsCase{"Default", Default, 15e-6L},
                                           TPhysicsCase{"Lossy", With(Default, 30, 200, 100), 15e-6L},
                                           TPhysicsCase{"HeavilyDamped", With(Default, 5000, 3000, 2000), 15e-6L},
                                           TPhysicsCase{"Mistuned", Mistuned(), 20e-6L},
                                           TPhysicsCase{"StronglyCoupled", Coupled(0.95L), 15e-6L},
                                           TPhysicsCase{"NegativelyCoupled", Coupled(-0.4L), 15e-6L},
                                           TPhysicsCase{"NegativeResistance", With(Default, -20, -50, 10), 15e-6L},
                                           TPhysicsCase{"Slow", Slow(), 15e-6L * 31.6227766L}),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
