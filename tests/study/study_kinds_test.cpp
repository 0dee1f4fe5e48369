// The grid, the corners of a box and the draws beyond the plain tolerance
// study: a 3 x 4 grid's rows are twelve single runs, a 3-element box's
// corners are listed exactly, truncated normal draws stay within the spread
// and keep the draws that were within it, absolute spreads vary an element
// at 0, and a relative spread of one says that it varies nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "study/study.h"
#include "study_test_support.h"

namespace {

// The fields of a row after its index, its case's columns and its elements:
// the record's values, the error and the warning.
std::vector<std::string> ValuesOfRow(const std::string& row, std::size_t first)
{
    const std::vector<std::string> fields = Fields(row);
    return {fields.begin() + static_cast<std::ptrdiff_t>(first), fields.end()};
}

// Each row of a 3 x 4 grid holds both values, the second varying fastest,
// and the values that one run of that circuit alone gives.
TEST(StudyKinds, GridRowsAreTheirSingleRuns)
{
    const TStudy grid = Grid(Sweep(ElC2, 15e-12L, 25e-12L, 3), ElR1, 1, 8, 4);
    TStudy geometric = grid;
    geometric.Geometric2 = true;
    const TStudyRun run = RunToText(geometric, LossyTexts(), 3);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done) << run.Outcome.Message;
    const std::vector<std::string> lines = Lines(run.Output);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "index,C2,R1,t_peak_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A,energy_C3_percent,"
                        "energy_remaining_percent,ratio2,ratio3,error,warning");
    const char* const c2[] = {"1.5e-11", "2e-11", "2.5e-11"};
    const char* const r1[] = {"1", "2", "4", "8"};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(std::string(c2[i]) + " " + r1[j]);
            const std::vector<std::string> row = Fields(lines[static_cast<std::size_t>(1 + 4 * i + j)]);
            EXPECT_EQ(row[0], std::to_string(4 * i + j));
            EXPECT_EQ(row[1], c2[i]);
            EXPECT_EQ(row[2], r1[j]);
            TEditTexts texts = LossyTexts();
            texts[static_cast<int>(TEditBox::Ec2)] = c2[i];
            texts[static_cast<int>(TEditBox::Er1)] = r1[j];
            const TCaseRecord single = RunNominal(texts);
            ASSERT_TRUE(single.HasValues) << single.Error;
            TStudy nothing;
            nothing.Kind = TStudyKind::Tolerance;
            EXPECT_EQ(ValuesOfRow(lines[static_cast<std::size_t>(1 + 4 * i + j)], 3),
                      ValuesOfRow(FormatStudyRow(nothing, single), 1 + ElementCount));
        }
    // Evenly spaced on the linear second axis.
    EXPECT_EQ(FormatSignificant(SweepValue(grid, 5, 1)), FormatSignificant(Extended(1) + Extended(7) / Extended(3)));
}

// Every corner of a box of C1 5 %, L1 2 % and R3 0.5 ohm (at 0), listed in
// index order: the first element changes slowest; every other element keeps
// its text; each corner's values are those of a single run of that circuit.
TEST(StudyKinds, CornersOfABoxAreListedExactly)
{
    const TStudy box = Corners({{ElC1, 5}, {ElL1, 2}, {ElR3, 0.5L}}, {ElR3});
    ASSERT_EQ(box.Count, 8);
    const TStudyRun run = RunToText(box, Texts(), 2);
    ASSERT_EQ(run.Outcome.End, TStudyEnd::Done) << run.Outcome.Message;
    const std::vector<std::string> lines = Lines(run.Output);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "index,corner,C1,L1,R1,C2,L2,R2,C3,L3,R3,k12,t_peak_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A,"
                        "energy_C3_percent,energy_remaining_percent,ratio2,ratio3,error,warning");
    const struct {
        const char *Corner, *C1, *L1, *R3;
    } corners[] = {
        {"C1- L1- R3-", "9.5e-10", "0.001796666666666634", "-0.5"},
        {"C1- L1- R3+", "9.5e-10", "0.001796666666666634", "0.5"},
        {"C1- L1+ R3-", "9.5e-10", "0.001869999999999966", "-0.5"},
        {"C1- L1+ R3+", "9.5e-10", "0.001869999999999966", "0.5"},
        {"C1+ L1- R3-", "1.05e-09", "0.001796666666666634", "-0.5"},
        {"C1+ L1- R3+", "1.05e-09", "0.001796666666666634", "0.5"},
        {"C1+ L1+ R3-", "1.05e-09", "0.001869999999999966", "-0.5"},
        {"C1+ L1+ R3+", "1.05e-09", "0.001869999999999966", "0.5"},
    };
    const char* const others[ElementCount] = {nullptr, nullptr, "0",     "2.13333333333e-11", "0.0833333333333", "0",
                                              "1e-11", "0.1",   nullptr, "0.6741998625"};
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(corners[k].Corner);
        const std::vector<std::string> row = Fields(lines[k + 1]);
        EXPECT_EQ(row[0], std::to_string(k));
        EXPECT_EQ(row[1], corners[k].Corner);
        EXPECT_EQ(CornerLabel(box, static_cast<std::int64_t>(k)), corners[k].Corner);
        EXPECT_EQ(row[2 + ElC1], corners[k].C1);
        EXPECT_EQ(row[2 + ElL1], corners[k].L1);
        EXPECT_EQ(row[2 + ElR3], corners[k].R3);
        for (int e = 0; e < ElementCount; ++e)
            if (others[e] != nullptr) {
                EXPECT_EQ(row[2 + static_cast<std::size_t>(e)], others[e]) << ElementOptionName(e);
            }
        TEditTexts texts = Texts();
        texts[static_cast<int>(TEditBox::Ec1)] = corners[k].C1;
        texts[static_cast<int>(TEditBox::El1)] = corners[k].L1;
        texts[static_cast<int>(TEditBox::Er3)] = corners[k].R3;
        TStudy nothing;
        nothing.Kind = TStudyKind::Tolerance;
        EXPECT_EQ(ValuesOfRow(lines[k + 1], 2 + ElementCount),
                  ValuesOfRow(FormatStudyRow(nothing, RunNominal(texts)), 1 + ElementCount));
    }
}

// Truncated normal draws lie within +-spread, are the plain normal draws
// where those lie within it, and have the truncated normal's deviation:
// sigma*sqrt(1 - 2*3*phi(3)/(2*Phi(3) - 1)) = 0.98659*sigma for sigma = 1/3.
TEST(StudyKinds, TruncatedDrawsStayWithinTheSpread)
{
    constexpr int Cases = 20000;
    long double squares = 0;
    int same = 0, kept = 0;
    for (int i = 0; i < Cases; ++i) {
        const auto truncated = ToleranceDeviations(TDistribution::Normal, 12, i, true);
        const auto plain = ToleranceDeviations(TDistribution::Normal, 12, i, false);
        bool within = true;
        for (int e = 0; e < ElementCount; ++e) {
            ASSERT_LE(std::fabs(truncated[e].v), 1.0L) << i;
            squares += truncated[e].v * truncated[e].v;
            within = within && std::fabs(plain[e].v) <= 1.0L;
        }
        // A draw again changes the draws after it, so only a case without any keeps them all.
        if (within) {
            ++kept;
            same += truncated == plain;
        }
    }
    EXPECT_EQ(same, kept);
    EXPECT_GT(kept, Cases * 9 / 10);
    const long double sigma = std::sqrt(squares / (Cases * ElementCount));
    EXPECT_NEAR(static_cast<double>(sigma * 3), 0.98659, 0.004);  // 1 would be 8 of its deviations away
    // Uniform draws do not change.
    EXPECT_EQ(ToleranceDeviations(TDistribution::Uniform, 5, 3, true),
              ToleranceDeviations(TDistribution::Uniform, 5, 3));
}

// An absolute spread varies an element by its amount, also one at 0; a
// relative spread of an element at 0 varies nothing, and says so.
TEST(StudyKinds, AbsoluteSpreadsVaryAnElementAtZero)
{
    TStudy study = Tolerance({{ElR1, 0.5L}, {ElL1, 1e-4L}, {ElR2, 5}, {ElC2, 3}}, 200, 4);
    study.AbsoluteSpread[ElR1] = study.AbsoluteSpread[ElL1] = true;
    const TEditTexts base = Texts();
    const long double l1 = ReadNumber(base[ElL1]).v;
    long double lowest = 1, highest = -1;
    for (std::int64_t i = 0; i < study.Count; ++i) {
        const TEditTexts texts = CaseTexts(study, base, i);
        const long double r1 = ReadNumber(texts[ElR1]).v;
        ASSERT_GE(r1, -0.5L);
        ASSERT_LT(r1, 0.5L);
        lowest = std::min(lowest, r1);
        highest = std::max(highest, r1);
        ASSERT_LE(std::fabs(ReadNumber(texts[ElL1]).v - l1), 1e-4L * (1 + 1e-15L));
        EXPECT_EQ(texts[ElR2], "0");  // 5 % of 0
    }
    EXPECT_LT(lowest, -0.45L);
    EXPECT_GT(highest, 0.45L);
    EXPECT_EQ(IdleSpreads(study, base),
              std::vector<std::string>{"--spread: R2 is 0, so 5 % of it varies nothing; an absolute spread such as "
                                       "R2=0.5ohm varies it"});
    study.Kind = TStudyKind::WorstCase;
    EXPECT_EQ(IdleSpreads(study, base).size(), 1u);
    EXPECT_EQ(IdleSpreads(study, LossyTexts()), std::vector<std::string>{});
}

}  // namespace
