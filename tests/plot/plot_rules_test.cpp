// The pixel and grid rules of the plot, the largest-sample rule of the
// sampling and the bracket with which the peak search starts.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/analysis_state.h"
#include "plot/peak.h"
#include "plot/plot.h"
#include "tests/support/near.h"

namespace {

struct TPixelCase {
    long double Value;
    std::int32_t Expected;
};

TEST(ClampPixel, ClampsFarValuesAndRoundsTiesToEven)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. Values such as
    // 1e30 do not fit into 32 bits, so they must be limited before they become an integer.
    const TPixelCase cases[] = {
        {5000.2L, 5000}, {-5000.2L, -5000}, {4999.7L, 5000}, {-4999.5L, -5000}, {2.5L, 2},         {3.5L, 4},
        {-0.5L, 0},      {1e30L, 5000},     {-1e30L, -5000}, {5000.0L, 5000},   {-5000.0L, -5000},
    };
    for (const TPixelCase& c : cases)
        EXPECT_EQ(ClampPixel(c.Value), c.Expected) << AllDigits(c.Value);
}

struct TGridCase {
    long double Range;
    long double Step;
};

// The step is formed as e^(n ln 10), so it is 10^n to the last bit or two.
TEST(GridStep, LargestPowerOfTenNotAboveTheRangeWithItsMargin)
{
    // The first two cases enclose the margin: 9.99999 is a millionth below 10 and still counts as
    // 10, while 9.9999, a hundred-thousandth below, falls back to 1.
    const TGridCase cases[] = {
        {9.99999L, 10.0L}, {9.9999L, 1.0L}, {10.0L, 10.0L}, {1.0L, 1.0L},       {0.99L, 0.1L},
        {22.0L, 10.0L},    {15e-6L, 1e-5L}, {99.9L, 10.0L}, {1.0000022L, 1.0L}, {0.0999999L, 0.1L},
    };
    for (const TGridCase& c : cases) {
        const long double step = GridStep(c.Range).v;
        // The quotient makes the tolerance relative, so one bound serves steps from 1e-5 to 10.
        EXPECT_EXTENDED_NEAR(step / c.Step, 1.0L, 1e-15L) << "range " << AllDigits(c.Range);
    }
}

struct TLargestCase {
    std::vector<long double> Samples;
    int EarlierIndex;
    long double Largest;
    int Index;
};

// Only a strictly larger magnitude may replace the kept sample. In -1, 1, -1 the first stays with
// its minus sign and index 1.
TEST(NoteLargestSample, KeepsTheFirstSampleOfLargestMagnitudeWithItsSign)
{
    const TLargestCase cases[] = {
        {{3.0L, -3.0L}, 0, 3.0L, 1},
        {{2.0L, -5.0L}, 0, -5.0L, 2},
        {{-1.0L, 1.0L, -1.0L}, 0, -1.0L, 1},
        {{0.5L, -0.25L, 0.75L, -0.75L}, 0, 0.75L, 3},
        // No sample above zero: the index of an earlier call stays.
        {{0.0L, 0.0L}, 42, 0.0L, 42},
    };
    for (const TLargestCase& c : cases) {
        TOutputRecord output;
        output.LargestIndex = c.EarlierIndex;
        // The record starts with a largest sample of 0, and samples are numbered from 1, hence the
        // added 1.
        for (std::size_t i = 0; i < c.Samples.size(); ++i)
            NoteLargestSample(output, static_cast<int>(i) + 1, Extended(c.Samples[i]));
        EXPECT_EQ(output.LargestSample.v, c.Largest);
        EXPECT_EQ(output.LargestIndex, c.Index);
    }
}

struct TBracketCase {
    const char* What;
    std::vector<long double> Samples;  // VC3 samples 1..Points
    int LargestIndex;
    int A, B;  // sample numbers of the bracket's ends
};

class ChoosePeakBracketTest : public ::testing::TestWithParam<TBracketCase> {
protected:
    // State is global, so the samples of one case would otherwise remain for the next.
    void SetUp() override { State = TAnalysisState{}; }
};

TEST_P(ChoosePeakBracketTest, OneSampleStepAtTheLargestSample)
{
    const TBracketCase& c = GetParam();
    State.Points = static_cast<int>(c.Samples.size());
    TOutputRecord& vc3 = State.Outputs[VC3];
    for (int i = 1; i <= State.Points; ++i) {
        // Sample i lies at time 10 * i, so a bracket end of 30 is sample 3.
        State.SampleTimes[i] = Extended(10 * i);
        vc3.Samples[i] = Extended(c.Samples[i - 1]);
    }
    // Times and samples of an earlier, longer call lie beyond Points.
    for (int i = State.Points + 1; i <= MaxSamples; ++i) {
        State.SampleTimes[i] = Extended(-1);
        // At 100 these are larger than any sample of the cases. If the last sample were compared
        // with a right neighbour beyond Points, the bracket would reach out of the call.
        vc3.Samples[i] = Extended(100);
    }
    vc3.LargestIndex = c.LargestIndex;
    const bool inCall = c.LargestIndex >= 1 && c.LargestIndex <= State.Points;
    // An index outside 1 to Points comes from an earlier call or was never set, so the largest
    // sample is 0, as it is when nothing exceeds zero.
    vc3.LargestSample = inCall ? vc3.Samples[c.LargestIndex] : Extended(0);

    const TPeakBracket bracket = ChoosePeakBracket();
    // For 1, 4, 5, 3, 1 with index 3 the left neighbour 4 exceeds 3, so the ends are samples 2 and
    // 3, at times 20 and 30. Neighbours of equal magnitude choose the right side.
    EXPECT_EQ(bracket.A.v, 10.0L * c.A);
    EXPECT_EQ(bracket.B.v, 10.0L * c.B);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChoosePeakBracketTest,
                         ::testing::Values(TBracketCase{"first", {5, 4, 3, 2, 1}, 1, 1, 2},
                                           TBracketCase{"last", {1, 2, 3, 4, 5}, 5, 4, 5},
                                           TBracketCase{"last of two", {1, -2}, 2, 1, 2},
                                           TBracketCase{"first of two", {-2, 1}, 1, 1, 2},
                                           TBracketCase{"larger left", {1, 4, 5, 3, 1}, 3, 2, 3},
                                           TBracketCase{"larger right", {1, 3, 5, 4, 1}, 3, 3, 4},
                                           TBracketCase{"equal neighbours", {1, 4, 5, 4, 1}, 3, 3, 4},
                                           TBracketCase{"equal magnitudes", {1, -4, 5, 4, 1}, 3, 3, 4},
                                           TBracketCase{"negative peak", {0, -5, -6, 3, 0}, 3, 2, 3},
                                           TBracketCase{"all zero, stale index beyond Points", {0, 0, 0, 0}, 599, 1, 2},
                                           TBracketCase{"all zero, stale index inside", {0, 0, 0, 0}, 3, 1, 2},
                                           TBracketCase{"all zero, index never set", {0, 0, 0}, 0, 1, 2}),
                         [](const ::testing::TestParamInfo<TBracketCase>& param) {
                             // Test names may hold only letters, digits and underscores, so "last
                             // of two" becomes last_of_two. Two cases must not become equal this
                             // way, as names have to be unique. The cast is needed because isalnum
                             // is undefined for negative char values.
                             std::string name = param.param.What;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
