#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/fault_bound.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "gj/gj.h"
#include "tests/support/near.h"
#include "tests/support/same_bits.h"

namespace {

struct TRoot {
    long double Re;
    long double Im;
};

// One output "T" with transform Gain*Num(s)/prod(s - p_j) in normalized time.
class ExpandOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        InstallWindow(&Window);
        State.TimeScale = 1;
        State.Verbose = true;
    }
    void TearDown() override { EXPECT_FALSE(SystemAllocated()) << "an expansion leaves no system allocated"; }

    static void SetModel(const std::vector<TRoot>& roots, const std::vector<long double>& num, long double gain = 1)
    {
        State.DenDegree = static_cast<int>(roots.size());
        for (std::size_t j = 0; j < roots.size(); ++j) {
            State.RootRe[j + 1] = roots[j].Re;
            State.RootIm[j + 1] = roots[j].Im;
        }
        TOutputRecord& out = State.Outputs[1];
        out.Name = "T";
        out.NumDegree = static_cast<int>(num.size()) - 1;
        for (std::size_t k = 0; k < 8; ++k)
            out.Num[k] = k < num.size() ? Extended(num[k]) : Extended(0);
        out.Gain = gain;
    }

    std::vector<std::string> Components() const
    {
        EXPECT_GE(Window.Log.size(), 3u);
        EXPECT_EQ(Window.Log.front(), "Output T:");
        EXPECT_EQ(Window.Log[1], "The time response components are:");
        EXPECT_EQ(Window.Log.back(), "with t multiplied by " + FormatFixed(12, 3, State.TimeScale));
        return {Window.Log.begin() + 2, Window.Log.end() - 1};
    }

    THeadlessWindow Window;
};

// Log lines and the response at a few times, against the inverse transform.
struct TExpansionCase {
    const char* Name;
    std::vector<TRoot> Roots;
    std::vector<long double> Num;
    std::vector<std::string> Lines;
    long double (*Response)(long double tau);
};

void PrintTo(const TExpansionCase& row, std::ostream* os) { *os << row.Name; }

class ExpansionLog : public ExpandOutputTest, public ::testing::WithParamInterface<TExpansionCase> {};

TEST_P(ExpansionLog, WritesEveryComponentAndEvaluatesTheInverseTransform)
{
    const TExpansionCase& c = GetParam();
    SetModel(c.Roots, c.Num);
    ExpandOutput(1);
    EXPECT_EQ(Components(), c.Lines);
    for (long double tau : {0.0L, 0.37L, 1.0L, 2.5L, 7.0L}) {
        SCOPED_TRACE(testing::Message() << "tau = " << AllDigits(tau));
        EXPECT_EXTENDED_NEAR(EvalOutput(1, tau).v, c.Response(tau), 1e-15L);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ExpandOutput, ExpansionLog,
    ::testing::Values(TExpansionCase{"RealPole",
                                     {{-0.5L, 0}},
                                     {1},
                                     {"#1: 1.00000*e^(-0.50000*t)"},
                                     [](long double x) { return expl(-0.5L * x); }},
                      TExpansionCase{"PoleNearTheImaginaryAxisHasNoExponential",
                                     {{-1e-7L, 0}},
                                     {1},
                                     {"#1: 1.00000"},
                                     [](long double x) { return expl(-1e-7L * x); }},
                      // (s + 1)/((s + 0.2)^2 + 9): residue (0.8 + 3i)/(6i) = 0.5 - 0.13333i at -0.2 + 3i
                      TExpansionCase{
                          "ConjugatePair",
                          {{-0.2L, 3}, {-0.2L, -3}},
                          {1, 1},
                          {"#1: (1.00000*cos(3.00000*t)+\r\n     0.26667*sin(3.00000*t))*e^(-0.20000*t)"},
                          [](long double x) { return expl(-0.2L * x) * (cosl(3 * x) + 0.8L / 3 * sinl(3 * x)); }},
                      // (s + 3)/(s + 1)^2 = 1/(s + 1) + 2/(s + 1)^2
                      TExpansionCase{"DoublePole",
                                     {{-1, 0}, {-1, 0}},
                                     {3, 1},
                                     {"#1: 1.00000*e^(-1.00000*t)", "#2: 2.00000*t*e^(-1.00000*t)"},
                                     [](long double x) { return expl(-x) * (1 + 2 * x); }},
                      // (s^2 + s + 1)/(s + 1)^3 = 1/u - 1/u^2 + 1/u^3 with u = s + 1
                      TExpansionCase{"TriplePole",
                                     {{-1, 0}, {-1, 0}, {-1, 0}},
                                     {1, 1, 1},
                                     {"#1: 1.00000*e^(-1.00000*t)", "#2: -1.00000*t*e^(-1.00000*t)",
                                      "#3: 0.50000*t^2*e^(-1.00000*t)"},
                                     [](long double x) { return expl(-x) * (1 - x + x * x / 2); }},
                      // (2s + 3)/(s + 0.5) = 2 + 2/(s + 0.5): the impulse is not evaluated
                      TExpansionCase{"PolynomialTerm",
                                     {{-0.5L, 0}},
                                     {3, 2},
                                     {"#1: 2.00000*e^(-0.50000*t)", "#2: 2.00000i(t)"},
                                     [](long double x) { return 2 * expl(-0.5L * x); }},
                      // (s^2 + 1)/(s + 0.5) = s - 0.5 + 1.25/(s + 0.5)
                      TExpansionCase{"ImpulseAndItsDerivative",
                                     {{-0.5L, 0}},
                                     {1, 0, 1},
                                     {"#1: 1.25000*e^(-0.50000*t)", "#2: -0.50000i(t)", "#3: 1.00000i'(t)"},
                                     [](long double x) { return 1.25L * expl(-0.5L * x); }}),
    [](const auto& row) { return std::string(row.param.Name); });
// clang-format on

TEST_F(ExpandOutputTest, ClassifiesPairsAndRepeatedPoles)
{
    // A repeated pair: two pairs, one with power 1 and one with power 2.
    SetModel({{-1, 2}, {-1, -2}, {-1, 2}, {-1, -2}, {-3, 0}}, {1});
    State.Verbose = false;
    ExpandOutput(1);
    const TOutputRecord& out = State.Outputs[1];
    EXPECT_EQ(out.TermCount, 5);
    const int kinds[] = {PairHead, PairTail, PairHead, PairTail, RealPole};
    const int mults[] = {1, 1, 2, 2, 1};
    const int partners[] = {2, 1, 4, 3, 0};
    for (int j = 1; j <= 5; ++j) {
        SCOPED_TRACE(testing::Message() << "term " << j);
        EXPECT_EQ(out.Kind[j], kinds[j - 1]);
        EXPECT_EQ(out.Mult[j], mults[j - 1]);
        EXPECT_EQ(out.Partner[j], partners[j - 1]);
    }
    EXPECT_TRUE(Window.Log.empty()) << "nothing is logged without Verbose";
}

TEST_F(ExpandOutputTest, TermAtOrBelowTheExponentLimitContributesNothing)
{
    // p = -44: at tau = 2 the exponent is -88 exactly.
    SetModel({{-44, 0}}, {1});
    ExpandOutput(1);
    EXPECT_EQ(EvalOutput(1, 2), Extended(0));
    EXPECT_EQ(EvalOutput(1, 3), Extended(0));
    EXPECT_GT(EvalOutput(1, 1.9999L), Extended(0));
}

TEST_F(ExpandOutputTest, EvaluatesInCallerTimeThroughTheTimeScale)
{
    SetModel({{-0.5L, 0}}, {1});
    State.TimeScale = 1e5L;
    ExpandOutput(1);
    EXPECT_EXTENDED_NEAR(EvalOutput(1, 2e-5L).v, expl(-1.0L), 1e-18L);
}

TEST_F(ExpandOutputTest, PoleOnTheCircleFailsTheRadius)
{
    // The first collocation point is 1.1 + 0i itself.
    SetModel({{1.1L, 0}, {-1, 0}}, {1});
    State.Verbose = false;
    try {
        ExpandOutput(1);
        FAIL() << "no failure";
    } catch (const TExpansionFailure& failure) {
        EXPECT_STREQ(failure.what(), "Please use another interpolation radius.");
    }
    EXPECT_EQ(Window.Log, std::vector<std::string>{"* Please use another interpolation radius"});
}

TEST_F(ExpandOutputTest, NearlyEqualPolesMakeTheSystemSingular)
{
    // Three poles closer than any pivot tolerance lets the solver separate,
    // but not close enough to count as one repeated pole.
    SetModel({{-0.5L, 0}, {-0.5L + 1.5e-6L, 0}, {-0.5L + 3e-6L, 0}}, {1});
    RunHandler([] { ExpandOutput(1); });
    EXPECT_EQ(Window.Log, (std::vector<std::string>{"Output T:", "* Singular system of equations",
                                                    "  Check parameters and normalization"}));
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Singular system of equations."});
}

TEST_F(ExpandOutputTest, ArithmeticFaultMidExpansionReleasesTheSystem)
{
    SetModel({{-0.5L, 0}, {-2, 0}}, {1, 1}, 1e4930L);
    State.Outputs[1].Num[1] = 1e4000L;
    EXPECT_THROW(ExpandOutput(1), TArithmeticFault);
}

// Outputs with the same poles share the collocation system; the coefficients
// must be those of a system solved for the output alone, bit for bit.
TEST_F(ExpandOutputTest, SharedSystemGivesTheBitsOfASolveAlone)
{
    State = TAnalysisState{};
    InstallWindow(&Window);
    ReadInputs();
    State.R1 = 3;
    State.R2 = 5;
    State.R3 = 2;
    BuildModel();
    TAnalysisState shared = State;
    for (int a = VC1; a <= IL3; ++a) {
        // Expand another model first, so that output a is solved afresh.
        const Extended root = State.RootRe[1];
        State.RootRe[1] = root * 1.001L;
        ExpandOutput(a == VC1 ? IL3 : VC1);
        State.RootRe[1] = root;
        ExpandOutput(a);
        const TOutputRecord& alone = State.Outputs[a];
        for (int j = 1; j <= 6; ++j) {
            SCOPED_TRACE(testing::Message() << alone.Name << " term " << j);
            EXPECT_TRUE(SameBits(alone.ResRe[j], shared.Outputs[a].ResRe[j]));
            EXPECT_TRUE(SameBits(alone.ResIm[j], shared.Outputs[a].ResIm[j]));
        }
    }
}

}  // namespace

namespace {

// The bound that lets a rejected optimizer try skip the outputs that its
// criterion does not read: each output in turn is skipped while its gain is
// raised towards the top of the extended range. Whenever the bound clears it,
// its expansion and evaluation raise no fault; when they fault, it does not
// clear it; and an ordinary circuit is cleared.
class OthersCertainlyFiniteTest : public ::testing::TestWithParam<int> {};

TEST_P(OthersCertainlyFiniteTest, ClearsOnlyOutputsThatCannotFault)
{
    const int skipped = GetParam();
    THeadlessWindow window;
    window.Text(TEditBox::Er1) = "4";
    window.Text(TEditBox::Er2) = "3";
    window.Text(TEditBox::Er3) = "2";
    InstallWindow(&window);
    int cleared = 0;
    int faulted = 0;
    for (int exponent = 0; exponent <= 4932; exponent += exponent < 4800 ? 800 : 4) {
        State = TAnalysisState{};
        ReadInputs();
        const TOutputSet expanded = AllOutputs & ~OutputBit(skipped);
        BuildModel(expanded);
        const Extended t = 6.28e-6L;
        for (int a = 1; a <= 6; ++a)
            if ((expanded & OutputBit(a)) != 0)
                static_cast<void>(EvalOutput(a, t));
        // The gain times 10^exponent, or the largest value where that overflows.
        const long double raised = State.Outputs[skipped].Gain.v * powl(10.0L, exponent);
        State.Outputs[skipped].Gain = std::isfinite(raised) ? raised : LDBL_MAX;
        const bool clear = OthersCertainlyFinite(expanded, t);
        bool faults = false;
        try {
            ExpandOutput(skipped);
            static_cast<void>(EvalOutput(skipped, t));
        } catch (const TArithmeticFault&) {
            faults = true;
        }
        if (exponent == 0) {
            EXPECT_TRUE(clear) << "an ordinary circuit";
        }
        EXPECT_FALSE(clear && faults) << "10^" << exponent;
        cleared += clear ? 1 : 0;
        faulted += faults ? 1 : 0;
    }
    InstallWindow(nullptr);
    EXPECT_GT(cleared, 1);
    EXPECT_GT(faulted, 0) << "the largest gains overflow";
}

INSTANTIATE_TEST_SUITE_P(Outputs, OthersCertainlyFiniteTest, ::testing::Range(1, 7));

}  // namespace
