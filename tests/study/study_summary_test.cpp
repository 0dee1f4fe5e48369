// The summary's figures against a direct computation over the same cases:
// the spread of each quantity with its standard deviation, the yield of each
// condition and of all together against counting the rows, Wilson's
// interval against its formula, a sweep's best cases and a worst-case
// study's extremes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "study/study_options.h"
#include "study/study_summary.h"
#include "study_test_support.h"
#include "tests/support/numbers.h"

namespace {

// The quantiles of linear interpolation between closest ranks, as numpy's
// default gives them.
TEST(StudySummary, QuantilesInterpolateBetweenClosestRanks)
{
    // The ten values equal their ranks, so an expected quantile follows from its position q*(n-1),
    // counted from zero: 0.05*9 = 0.45 lies 0.45 of the way from 1 to 2 and gives 1.45, and 0.95*9
    // = 8.55 gives 9.55.
    std::vector<Extended> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(i);
    const struct {
        long double Q, Expected;
    } cases[] = {{0, 1}, {0.05L, 1.45L}, {0.5L, 5.5L}, {0.95L, 9.55L}, {1, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(Quantile(ten, c.Q).v, c.Expected) << static_cast<double>(c.Q);
    // A single value has no upper neighbour to interpolate with, so its quantile must be the value
    // itself.
    EXPECT_EQ(Quantile({Extended(3)}, 0.95L).v, 3.0L);
    // The values come out of order, so DescribeValues has to rank them itself: -2, 1, 4, 7. The
    // mean is 10/4 = 2.5, and the median at position 1.5 is halfway between 1 and 4, also 2.5.
    const TValueSpread spread = DescribeValues({Extended(4), Extended(-2), Extended(7), Extended(1)});
    EXPECT_EQ(spread.Count, 4);
    EXPECT_EQ(spread.Min.v, -2.0L);
    EXPECT_EQ(spread.Max.v, 7.0L);
    EXPECT_EQ(spread.Mean.v, 2.5L);
    EXPECT_EQ(spread.Median.v, 2.5L);
    // Position 0.05*3 = 0.15 falls between -2 and 1, which are 3 apart, hence -1.55.
    EXPECT_EQ(spread.P5.v, -2.0L + 0.15L * 3);
    // (1.5^2 + 4.5^2 + 4.5^2 + 1.5^2)/3 = 15
    EXPECT_EQ(spread.Deviation.v, std::sqrt(15.0L));
    // With one value the divisor n-1 is zero; the deviation is expected to be 0, not the NaN that
    // 0/0 would give.
    EXPECT_EQ(DescribeValues({Extended(5)}).Deviation.v, 0.0L);
}

// Wilson's 95 % interval of k in n, against the formula computed with
// mpmath in 40 digits (z = sqrt(2)*erfinv(0.95)): the ends, 1e-18 apart at most.
TEST(StudySummary, WilsonIntervalFollowsItsFormula)
{
    // The cases include k = 0 and k = n, where one end is exactly 0 or 1, and one in a million,
    // where both ends are tiny.
    const struct {
        std::int64_t K, N;
        long double Low, High;
    } cases[] = {
        {0, 1, 0.0L, 0.7934506856227626120325L},
        {1, 1, 0.2065493143772373879675L, 1.0L},
        {0, 10, 0.0L, 0.2775327998628892527153L},
        {3, 10, 0.1077912674063010209681L, 0.603221852538854680118L},
        {10, 10, 0.7224672001371107472847L, 1.0L},
        {9598, 10000, 0.9557702113589040749138L, 0.9634766637394217275723L},
        {1, 1000000, 1.765245767453714657436e-7L, 0.000005664911804311442958344L},
        {500, 1000, 0.469069600368104180718L, 0.530930399631895819282L},
        {23, 23, 0.8568833815495731316431L, 1.0L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.K) + " of " + std::to_string(c.N));
        const TShareInterval interval = WilsonInterval(c.K, c.N);
        // EXPECT_NEAR works in double. Near 0.8 neighbouring doubles are about 1.1e-16 apart, so
        // there the bound of 1e-18 admits only the same double; near 1.8e-7 they are about 2.6e-23
        // apart and the bound leaves room for a difference.
        EXPECT_NEAR(static_cast<double>(interval.Low.v), static_cast<double>(c.Low), 1e-18);
        EXPECT_NEAR(static_cast<double>(interval.High.v), static_cast<double>(c.High), 1e-18);
        // The ends are compared here without the cast to double, so even a rounding error in the
        // last place that leaves the range 0 to 1 shows.
        EXPECT_GE(interval.Low.v, 0.0L);
        EXPECT_LE(interval.High.v, 1.0L);
        const long double share = static_cast<long double>(c.K) / static_cast<long double>(c.N);
        // The interval must contain the observed share. Together with the range above this fixes
        // the outer ends: at k = 0 the low end can only be 0, and at k = n the high end can only
        // be 1.
        EXPECT_LE(interval.Low.v, share);
        EXPECT_GE(interval.High.v, share);
    }
}

// The values of a column of the rows with values, and the rows' counts.
struct TRowValues {
    std::vector<std::vector<std::string>> Rows;  // every row's fields
    int Failed = 0;
    int Flagged = 0;
};

// A row's error, before its warning at the end.
const std::string& ErrorOf(const std::vector<std::string>& fields) { return fields[fields.size() - 2]; }

// Splits a study's output into rows and skips the first line, the header. The fields stay text, so
// a test can compare printed digits as well as numbers. Empty output gives no rows and zero
// counts.
TRowValues RowsOf(const std::string& output)
{
    TRowValues values;
    const std::vector<std::string> lines = Lines(output);
    for (std::size_t r = 1; r < lines.size(); ++r) {
        values.Rows.push_back(Fields(lines[r]));
        // Each row needs at least two fields, since the error is read from the last but one. The
        // bool adds 0 or 1, and the warning is counted on its own, whether or not the row has an
        // error.
        values.Failed += !ErrorOf(values.Rows.back()).empty();
        values.Flagged += !values.Rows.back().back().empty();
    }
    return values;
}

// Reads a printed field back as long double, so that the expected figures come from the rows a
// user sees and not from the study's own records.
long double Number(const std::string& field) { return ReadMachineNumber(field); }

// The figures of a small tolerance study with failed cases, computed here
// from its rows: min, 5th percentile, median, mean, 95th percentile, max and
// standard deviation of |vc3_V|, energy_C3_percent and t_peak_s over the
// cases with values, and the failed and flagged counts.
TEST(StudySummary, FiguresOfASmallStudy)
{
    // The spread of k12 is wide enough for some of the 23 cases to fail; the fixed seed keeps the
    // draw the same, and the assertions after the loop make sure that the mix is there.
    TStudy study = Tolerance({{ElK12, 60}, {ElC2, 5}}, 23, 11);
    const TStudyRun run = RunToText(study, Texts(), 2);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done);
    const TRowValues rows = RowsOf(run.Output);
    ASSERT_EQ(rows.Rows.size(), 23u);
    std::vector<long double> vc3, energy, peak;
    // A row starts with the case's index and one column for each element; the record's columns
    // follow, so a Record place is an offset from here.
    const std::size_t first = 1 + ElementCount;
    for (const std::vector<std::string>& f : rows.Rows) {
        // A failed case has no values to read, and the summary must leave it out of the figures
        // too.
        if (!ErrorOf(f).empty())
            continue;
        peak.push_back(Number(f[first + RecordPeakTime]));
        // The summary describes the magnitude of this voltage, so the sign goes before ranking and
        // averaging; dropping it afterwards would give another minimum and mean.
        vc3.push_back(std::fabs(Number(f[first + RecordVC3])));
        energy.push_back(Number(f[first + RecordEnergyC3]));
    }
    ASSERT_GT(rows.Failed, 0);
    ASSERT_GT(vc3.size(), 10u);

    // Against 17-digit rows, so each figure within a few units of the 17th digit.
    auto check = [](const std::string& line, const char* name, std::vector<long double> values) {
        SCOPED_TRACE(name);
        const std::vector<std::string> f = Fields(line);
        // The name and seven figures. A failed ASSERT returns from this lambda only, so the other
        // quantities are still checked.
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(f[0], name);
        long double sum = 0;
        for (long double v : values)
            sum += v;
        const long double mean = sum / values.size();
        // The deviation takes a second pass, as it needs the finished mean, and divides by n-1
        // below: it is that of a sample.
        long double squares = 0;
        for (long double v : values)
            squares += (v - mean) * (v - mean);
        // The quantiles and the two extremes below need ascending order. The values were passed by
        // copy, so the caller's vector keeps the order of the rows.
        std::sort(values.begin(), values.end());
        auto quantile = [&](long double q) {
            const long double h = q * static_cast<long double>(values.size() - 1);
            // The cast drops the fraction, which is the floor because h is never negative. With 11
            // values q = 0.05 gives h = 0.5, so i = 0 and the result is halfway between the first
            // two; the test for i + 1 keeps the top rank inside the vector.
            const auto i = static_cast<std::size_t>(h);
            return i + 1 < values.size() ? values[i] + (h - i) * (values[i + 1] - values[i]) : values[i];
        };
        // The order is that of the summary's header, with the median before the mean; the loop
        // below pairs the figures by position.
        const long double expected[] = {values.front(),
                                        quantile(0.05L),
                                        quantile(0.5L),
                                        mean,
                                        quantile(0.95L),
                                        values.back(),
                                        std::sqrt(squares / (values.size() - 1))};
        for (int k = 0; k < 7; ++k) {
            // The tolerance is relative, since the quantities differ by many powers of ten: a peak
            // time in seconds is tiny beside an energy in percent.
            EXPECT_NEAR(static_cast<double>(Number(f[1 + k])), static_cast<double>(expected[k]),
                        std::fabs(static_cast<double>(expected[k])) * 1e-14)
                << k;
        }
    };
    const std::vector<std::string> summary = Lines(FormatSummary(study, run.Figures));
    // The header, three quantities and three counts; this study has no yield conditions, so no
    // further lines follow.
    ASSERT_EQ(summary.size(), 7u);
    EXPECT_EQ(summary[0], "quantity,min,p5,median,mean,p95,max,sd");
    check(summary[1], "|vc3_V|", vc3);
    check(summary[2], "energy_C3_percent", energy);
    check(summary[3], "t_peak_s", peak);
    EXPECT_EQ(summary[4], "cases,23");
    EXPECT_EQ(summary[5], "failed," + std::to_string(rows.Failed));
    EXPECT_EQ(summary[6], "flagged," + std::to_string(rows.Flagged));
}

// Each condition of the yield, and all together, meets what counting the
// rows finds: a case meets a condition when the column's value (or its
// magnitude) lies within the bounds, and a failed case meets none.
TEST(StudySummary, YieldCountsTheRowsThatMeetEachConditionAndAll)
{
    TStudyTexts texts;
    texts.Words = {"tolerance", "400"};
    texts.Spread = "C1=3,L1=3,C2=3,k12=8";
    texts.Seed = "4";
    texts.Summary = true;
    // Four conditions of different form: a bare number, which is a lower bound on
    // energy_C3_percent as its label below shows, a range, a bound on a magnitude, and a bound on
    // an element's value instead of a result.
    texts.Yield = "99,6.2e-6<=t_peak_s<=6.35e-6,|vc3_V|>=9.9,C1<=1e-9";
    TStudy study;
    ASSERT_EQ(ParseStudy(texts, study), "");
    ASSERT_EQ(study.Yield.size(), 4u);
    const TStudyRun run = RunToText(study, Texts(), 3);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done);
    const TRowValues rows = RowsOf(run.Output);
    ASSERT_EQ(rows.Rows.size(), 400u);

    const std::size_t first = 1 + ElementCount;
    // One test for each condition, in the order of the Yield text, because counts, labels and
    // summary lines are matched by position. The bounds are read from text by ReadNumber; plain
    // literals would first be rounded to double.
    const std::vector<std::function<bool(const std::vector<std::string>&)>> tests = {
        [&](const std::vector<std::string>& f) { return Number(f[first + RecordEnergyC3]) >= ReadNumber("99").v; },
        [&](const std::vector<std::string>& f) {
            const long double t = Number(f[first + RecordPeakTime]);
            return t >= ReadNumber("6.2e-6").v && t <= ReadNumber("6.35e-6").v;
        },
        [&](const std::vector<std::string>& f) {
            return std::fabs(Number(f[first + RecordVC3])) >= ReadNumber("9.9").v;
        },
        [&](const std::vector<std::string>& f) { return Number(f[1 + ElC1]) <= ReadNumber("1e-9").v; },
    };
    // The extra last place counts the cases that meet all conditions together. It can't be derived
    // from the single counts, as the conditions may hold in different cases.
    std::vector<int> meeting(tests.size() + 1, 0);
    for (const std::vector<std::string>& f : rows.Rows) {
        // A failed case is skipped here but stays among the 400 that the shares are divided by, so
        // it lowers the yield.
        if (!ErrorOf(f).empty())
            continue;
        bool all = true;
        for (std::size_t t = 0; t < tests.size(); ++t) {
            const bool meets = tests[t](f);
            meeting[t] += meets;
            all = all && meets;
        }
        meeting.back() += all;
    }
    const std::vector<std::string> summary = Lines(FormatSummary(study, run.Figures));
    // Seven lines as for a study without conditions, then one for each of the four conditions and
    // one for all together.
    ASSERT_EQ(summary.size(), 12u);
    // The labels carry the bounds as the summary prints them, not as they were typed: 6.2e-6 comes
    // back as 6.2e-06, and the bare 99 with its column and sign.
    const char* const labels[] = {"energy_C3_percent>=99", "6.2e-06<=t_peak_s<=6.35e-06", "|vc3_V|>=9.9", "C1<=1e-09",
                                  "energy_C3_percent>=99 and 6.2e-06<=t_peak_s<=6.35e-06 and |vc3_V|>=9.9 and "
                                  "C1<=1e-09"};
    for (std::size_t t = 0; t < meeting.size(); ++t) {
        SCOPED_TRACE(labels[t]);
        // Some cases meet each, some do not: the conditions test something.
        EXPECT_GT(meeting[t], 0);
        EXPECT_LT(meeting[t], 400);
        const TShareInterval interval = WilsonInterval(meeting[t], 400);
        // The share, the two ends of its interval and the count, compared as text. With 300 cases
        // meeting a condition the share would be 300/400 = 0.75.
        EXPECT_EQ(summary[7 + t], "yield(" + std::string(labels[t]) + "),"
                                      + FormatSignificant(Extended(meeting[t]) / Extended(400)) + ","
                                      + FormatSignificant(interval.Low) + "," + FormatSignificant(interval.High) + ","
                                      + std::to_string(meeting[t]));
    }
}

// A study whose every case failed has no figures to show.
TEST(StudySummary, AllFailedLeavesTheFiguresEmpty)
{
    // A sweep of k12 from 1 to 2, in which each of the three cases fails.
    TStudy study = Sweep(ElK12, 1, 2, 3);
    TYieldCondition condition;
    condition.Column = RecordEnergyC3;
    condition.HasLow = true;
    condition.Low = 50;
    study.Yield = {condition};
    // Without rows not even the header is written, but the figures are still collected, and the
    // summary needs only those.
    const TStudyRun run = RunToText(study, Texts(), 1, false);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done);
    EXPECT_EQ(run.Output, "");
    // Empty fields stand for figures that don't exist, and the sweep's lines of best cases are
    // missing as well. The yield is still defined, as failed cases count: 0 of 3, with an upper
    // end of z^2/(3 + z^2), about 0.56.
    EXPECT_EQ(FormatSummary(study, run.Figures), "quantity,min,p5,median,mean,p95,max,sd\n"
                                                 "|vc3_V|,,,,,,,\n"
                                                 "energy_C3_percent,,,,,,,\n"
                                                 "t_peak_s,,,,,,,\n"
                                                 "cases,3\n"
                                                 "failed,3\n"
                                                 "flagged,0\n"
                                                 "yield(energy_C3_percent>=50),0,0,"
                                                     + FormatSignificant(WilsonInterval(0, 3).High) + ",0\n");
}

// A sweep's summary names the case of the largest energy in C3 and of the
// largest |VC3|, the first of equal ones, and gives its swept values back as
// the options of that circuit, also for a shard.
TEST(StudySummary, SweepsGiveTheirBestCasesAsOptions)
{
    const struct {
        const char* Why;
        TStudy Study;
    } sweeps[] = {
        {"a lossy sweep of C2", Sweep(ElC2, 15e-12L, 25e-12L, 9)},
        {"a grid of C2 and R1",
         [] {
             // Grid multiplies the first axis's count by the second's, so this study has 3*4 = 12
             // cases.
             TStudy grid = Grid(Sweep(ElC2, 15e-12L, 25e-12L, 3), ElR1, 1, 8, 4);
             // Grid takes no argument for this, so it is set afterwards. Four values from 1 to 8
             // in a constant ratio double at each step.
             grid.Geometric2 = true;
             return grid;
         }()},
    };
    for (const auto& c : sweeps)
        for (std::int64_t shards : {1, 2}) {
            SCOPED_TRACE(std::string(c.Why) + ", shards " + std::to_string(shards));
            TStudy study = c.Study;
            // This takes the last shard: 0 of 1 is the whole study, 1 of 2 its second part.
            study.Shard = shards - 1;
            study.Shards = shards;
            const TStudyRun run = RunToText(study, LossyTexts(), 2);
            ASSERT_EQ(run.Outcome.End, TStudyEnd::Done);
            const TRowValues rows = RowsOf(run.Output);
            // The record's columns start after the index and the swept values, of which a grid has
            // two.
            const std::size_t first = c.Study.Kind == TStudyKind::Sweep2 ? 3 : 2;
            std::size_t bestEnergy = 0, bestVc3 = 0;
            // Only a strictly larger value replaces the best one, which keeps the first of equal
            // cases. No row is skipped, so each case must have values, which the lossy circuit
            // provides.
            for (std::size_t r = 1; r < rows.Rows.size(); ++r) {
                if (Number(rows.Rows[r][first + RecordEnergyC3])
                    > Number(rows.Rows[bestEnergy][first + RecordEnergyC3]))
                    bestEnergy = r;
                if (std::fabs(Number(rows.Rows[r][first + RecordVC3]))
                    > std::fabs(Number(rows.Rows[bestVc3][first + RecordVC3])))
                    bestVc3 = r;
            }
            // Builds the expected line from the row's own text: the value, the case's printed
            // index and the swept values as options. The index comes from the row and not from r,
            // because r counts within the shard.
            auto expected = [&](const char* name, std::size_t r, const std::string& value) {
                const std::vector<std::string>& f = rows.Rows[r];
                std::string options = std::string("--") + ElementOptionName(study.Element) + " " + f[1];
                if (study.Kind == TStudyKind::Sweep2)
                    options += std::string(" --") + ElementOptionName(study.Element2) + " " + f[2];
                return "max(" + std::string(name) + ")," + value + "," + f[0] + "," + options;
            };
            const std::vector<std::string> summary = Lines(FormatSummary(study, run.Figures));
            ASSERT_EQ(summary.size(), 9u);
            EXPECT_EQ(summary[7],
                      expected("energy_C3_percent", bestEnergy, rows.Rows[bestEnergy][first + RecordEnergyC3]));
            // The minus sign is cut from the text instead of formatting the number again, so the
            // digits must match the row's exactly.
            const std::string vc3 = rows.Rows[bestVc3][first + RecordVC3];
            EXPECT_EQ(summary[8], expected("|vc3_V|", bestVc3, vc3[0] == '-' ? vc3.substr(1) : vc3));
        }
}

// The worst case's extremes are the smallest and largest value over the
// corners, each with its corner, beside the nominal circuit's value.
TEST(StudySummary, WorstCaseNamesTheCornerOfEachExtreme)
{
    // Three elements with a low and a high end each make 2^3 = 8 corners.
    const TStudy study = Corners({{ElC1, 5}, {ElL2, 3}, {ElK12, 2}});
    const TStudyRun run = RunToText(study, LossyTexts(), 2);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done);
    const TRowValues rows = RowsOf(run.Output);
    ASSERT_EQ(rows.Rows.size(), 8u);
    const TCaseRecord nominal = RunNominal(LossyTexts());
    // The values are dereferenced below, which needs a nominal case that did not fail.
    ASSERT_TRUE(nominal.HasValues);
    const std::vector<std::string> summary = Lines(
        FormatWorstCaseSummary(study, run.Figures, FiguresOf(study, nominal)));
    ASSERT_EQ(summary.size(), 7u);
    EXPECT_EQ(summary[0], "quantity,nominal,min,min_corner,max,max_corner");
    const std::size_t first = 2 + ElementCount;  // index, corner, the elements
    const struct {
        const char* Name;
        int Column;
        bool Magnitude;
    } quantities[] = {{"|vc3_V|", RecordVC3, true},
                      {"energy_C3_percent", RecordEnergyC3, false},
                      {"t_peak_s", RecordPeakTime, false}};
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(quantities[q].Name);
        // Returns the printed text without its sign where the magnitude counts. The extremes are
        // then those of the magnitude: of -9 and -10 the minimum is 9 and the maximum 10.
        auto value = [&](const std::vector<std::string>& f) {
            const std::string text = f[first + static_cast<std::size_t>(quantities[q].Column)];
            return quantities[q].Magnitude && text[0] == '-' ? text.substr(1) : text;
        };
        // Both searches start at the first corner and move only on a strict difference, so of
        // equal corners the first is named.
        std::size_t low = 0, high = 0;
        for (std::size_t r = 1; r < rows.Rows.size(); ++r) {
            if (Number(value(rows.Rows[r])) < Number(value(rows.Rows[low])))
                low = r;
            if (Number(value(rows.Rows[r])) > Number(value(rows.Rows[high])))
                high = r;
        }
        Extended nominalValue = *nominal.Values[quantities[q].Column];
        if (quantities[q].Magnitude)
            nominalValue = Abs(nominalValue);
        // Field 1 of a row is its corner. The extremes are compared in the row's own digits, while
        // the nominal value, which has no row, is formatted here.
        EXPECT_EQ(summary[1 + static_cast<std::size_t>(q)],
                  std::string(quantities[q].Name) + "," + FormatSignificant(nominalValue) + "," + value(rows.Rows[low])
                      + "," + rows.Rows[low][1] + "," + value(rows.Rows[high]) + "," + rows.Rows[high][1]);
    }
    EXPECT_EQ(summary[4], "cases,8");
    EXPECT_EQ(summary[5], "failed,0");
    EXPECT_EQ(summary[6], "flagged,0");
}

}  // namespace
