// The summary's figures against a direct computation over the same cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/shell/formats.h"
#include "study/study_summary.h"
#include "study_test_support.h"
#include "tests/support/numbers.h"

namespace {

// The quantiles of linear interpolation between closest ranks, as numpy's
// default gives them.
TEST(StudySummary, QuantilesInterpolateBetweenClosestRanks)
{
    std::vector<Extended> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(i);
    const struct {
        long double Q, Expected;
    } cases[] = {{0, 1}, {0.05L, 1.45L}, {0.5L, 5.5L}, {0.95L, 9.55L}, {1, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(Quantile(ten, c.Q).v, c.Expected) << static_cast<double>(c.Q);
    EXPECT_EQ(Quantile({Extended(3)}, 0.95L).v, 3.0L);
    const TValueSpread spread = DescribeValues({Extended(4), Extended(-2), Extended(7), Extended(1)});
    EXPECT_EQ(spread.Count, 4);
    EXPECT_EQ(spread.Min.v, -2.0L);
    EXPECT_EQ(spread.Max.v, 7.0L);
    EXPECT_EQ(spread.Mean.v, 2.5L);
    EXPECT_EQ(spread.Median.v, 2.5L);
    EXPECT_EQ(spread.P5.v, -2.0L + 0.15L * 3);
}

// The figures of a small tolerance study with failed cases, computed here
// from its rows: min, 5th percentile, median, mean, 95th percentile and max of
// |vc3_V|, energy_C3_percent and t_peak_s over the cases with values, the
// failed and flagged counts and the yield over all cases.
TEST(StudySummary, FiguresOfASmallStudy)
{
    const TStudy study = Tolerance({{ElK12, 60}, {ElC2, 5}}, 23, 11);
    const TStudyRun run = RunToText(study, Texts(), 2);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done);
    const std::vector<std::string> rows = Lines(run.Output);
    ASSERT_EQ(rows.size(), 24u);

    std::vector<long double> vc3, energy, peak;
    int failed = 0;
    int flagged = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> f = Fields(rows[r]);
        flagged += f.back().empty() ? 0 : 1;
        if (!f[f.size() - 2].empty()) {
            ++failed;
            continue;
        }
        const std::size_t first = 1 + ElementCount;
        peak.push_back(ReadMachineNumber(f[first + RecordPeakTime]));
        vc3.push_back(std::fabs(ReadMachineNumber(f[first + RecordVC3])));
        energy.push_back(ReadMachineNumber(f[first + RecordEnergyC3]));
    }
    ASSERT_GT(failed, 0);
    ASSERT_GT(vc3.size(), 10u);

    // Against 17-digit rows, so each figure within a few units of the 17th digit.
    auto check = [](const std::string& line, const char* name, std::vector<long double> values) {
        SCOPED_TRACE(name);
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[0], name);
        long double sum = 0;
        for (long double v : values)
            sum += v;
        std::sort(values.begin(), values.end());
        auto quantile = [&](long double q) {
            const long double h = q * static_cast<long double>(values.size() - 1);
            const auto i = static_cast<std::size_t>(h);
            return i + 1 < values.size() ? values[i] + (h - i) * (values[i + 1] - values[i]) : values[i];
        };
        const long double expected[] = {values.front(),      quantile(0.05L), quantile(0.5L),
                                        sum / values.size(), quantile(0.95L), values.back()};
        for (int k = 0; k < 6; ++k) {
            const long double shown = ReadMachineNumber(f[1 + k]);
            EXPECT_NEAR(static_cast<double>(shown), static_cast<double>(expected[k]),
                        std::fabs(static_cast<double>(expected[k])) * 1e-15)
                << k;
        }
    };
    const Extended bound = 99;
    const std::vector<std::string> summary = Lines(FormatSummary(run.Figures, &bound));
    ASSERT_EQ(summary.size(), 8u);
    EXPECT_EQ(summary[0], "quantity,min,p5,median,mean,p95,max");
    check(summary[1], "|vc3_V|", vc3);
    check(summary[2], "energy_C3_percent", energy);
    check(summary[3], "t_peak_s", peak);
    EXPECT_EQ(summary[4], "cases,23");
    EXPECT_EQ(summary[5], "failed," + std::to_string(failed));
    EXPECT_EQ(summary[6], "flagged," + std::to_string(flagged));
    const auto meeting = std::count_if(energy.begin(), energy.end(), [](long double e) { return e >= 99; });
    EXPECT_EQ(summary[7], "yield(energy_C3_percent>=99)," + FormatSignificant(Extended(meeting) / Extended(23)));

    // Without a bound there is no yield line.
    EXPECT_EQ(Lines(FormatSummary(run.Figures, nullptr)).size(), 7u);
}

// A study whose every case failed has no figures to show.
TEST(StudySummary, AllFailedLeavesTheFiguresEmpty)
{
    const TStudyRun run = RunToText(Sweep(ElK12, 1, 2, 3), Texts(), 1, false);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done);
    EXPECT_EQ(run.Output, "");
    const Extended bound = 50;
    EXPECT_EQ(FormatSummary(run.Figures, &bound), "quantity,min,p5,median,mean,p95,max\n"
                                                  "|vc3_V|,,,,,,\n"
                                                  "energy_C3_percent,,,,,,\n"
                                                  "t_peak_s,,,,,,\n"
                                                  "cases,3\n"
                                                  "failed,3\n"
                                                  "flagged,0\n"
                                                  "yield(energy_C3_percent>=50),0\n");
}

}  // namespace
