// A case is the Plot button on the case's texts: every value of its CSV row,
// to the digits that the report prints, is what Plot logs for the same
// circuit (but the resonance ratios, which are the oscillation frequencies
// over the lowest), and a case whose Plot shows an error box has that box's
// text and no values; the study goes on after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "plot/handlers.h"
#include "study/study.h"
#include "study_test_support.h"
#include "tests/support/log_lines.h"
#include "tests/support/numbers.h"
#include "tests/support/same_bits.h"

namespace {

struct TPlotCase {
    const char* Why;
    TStudy Study;
    TEditTexts Base;
    int Faults;  // how many of the cases fault
};

Extended Number(const std::string& field) { return Extended(ReadMachineNumber(field)); }

TEST(StudyCase, RowsSayWhatThePlotButtonReports)
{
    const TPlotCase cases[] = {
        // Two faults, three good cases, two faults.
        {"k12 through the faults at -1 and 1 and beyond", Sweep(ElK12, -1.5L, 1.5L, 7), Texts(), 4},
        {"C1 down from a failed expansion", Sweep(ElC1, 1e-3L, 1e-9L, 4, true), Texts(), 1},
        {"C2 of a lossy circuit", Sweep(ElC2, 10e-12L, 30e-12L, 5), LossyTexts(), 0},
        {"R1 geometric over six decades", Sweep(ElR1, 0.1L, 1e5L, 4, true), Texts(), 0},
        {"uniform tolerances", Tolerance({{ElC1, 5}, {ElL1, 2}, {ElK12, 1}}, 5, 7), Texts(), 0},
        {"normal tolerances of a lossy circuit",
         Tolerance({{ElC2, 10}, {ElL2, 10}, {ElR3, 20}}, 4, 3, TDistribution::Normal), LossyTexts(), 0},
        // Cases 3 and 4 pass k12 = 1, between good cases.
        {"k12 so loose that some cases pass 1", Tolerance({{ElK12, 60}}, 12, 11), Texts(), 2},
        {"a grid of C2 and k12 through the fault at k12 = 1", Grid(Sweep(ElC2, 15e-12L, 25e-12L, 3), ElK12, 0.5L, 1, 3),
         LossyTexts(), 3},
        {"the corners of a box with a loss at 0", Corners({{ElC1, 5}, {ElR2, 0.5L}, {ElK12, 2}}, {ElR2}), Texts(), 0},
        {"truncated normal tolerances", Truncated(Tolerance({{ElC1, 30}, {ElL3, 30}}, 6, 2, TDistribution::Normal)),
         Texts(), 0},
    };
    for (const TPlotCase& c : cases) {
        SCOPED_TRACE(c.Why);
        int faults = 0;
        for (std::int64_t i = 0; i < c.Study.Count; ++i) {
            SCOPED_TRACE("case " + std::to_string(i));
            const TCaseRecord record = RunCase(c.Study, c.Base, i);
            const std::vector<std::string> row = Fields(FormatStudyRow(c.Study, record));
            const TEditTexts texts = CaseTexts(c.Study, c.Base, i);
            const THeadlessWindow plot = PlotOf(texts);

            const bool sweep = c.Study.Kind == TStudyKind::Sweep || c.Study.Kind == TStudyKind::Sweep2;
            const bool grid = c.Study.Kind == TStudyKind::Sweep2;
            // The elements' columns: after index (and the corner of a worst case).
            const std::size_t elements = c.Study.Kind == TStudyKind::WorstCase ? 2 : 1;
            const std::size_t first = sweep ? (grid ? 3 : 2) : elements + ElementCount;  // of the record's values
            const auto columns = static_cast<std::size_t>(RecordColumns(c.Study));
            ASSERT_EQ(row.size(), first + columns + 2);
            const std::string& error = row[row.size() - 2];
            EXPECT_EQ(row[0], std::to_string(i));
            // The element texts of the row are those the case was run on.
            for (int e = 0; e < ElementCount; ++e) {
                const bool varied = sweep ? e == c.Study.Element || (grid && e == c.Study.Element2)
                                          : c.Study.Spread[e] != Extended(0);
                if (varied) {
                    const std::size_t column = sweep ? (e == c.Study.Element ? 1 : 2) : elements + e;
                    EXPECT_EQ(row[column], texts[e]) << ElementOptionName(e);
                }
                EXPECT_TRUE(SameBits(record.Elements[e], Element(State, e))) << ElementOptionName(e);
            }
            if (!record.Error.empty()) {
                ++faults;
                EXPECT_EQ(plot.ErrorBoxes, std::vector<std::string>{record.Error});
                for (std::size_t f = first; f < first + columns; ++f)
                    EXPECT_EQ(row[f], "") << f;
                EXPECT_EQ(error, record.Error);
                EXPECT_EQ(row.back(), "");
                continue;
            }
            ASSERT_TRUE(plot.ErrorBoxes.empty()) << plot.ErrorBoxes[0];
            EXPECT_EQ(error, "");
            EXPECT_EQ(row.back(), record.Warning);
            const std::vector<std::string> lines = ShownLines(plot.Log);
            ASSERT_GE(lines.size(), 18u);
            const std::vector<std::string> report(lines.end() - 18, lines.end());
            auto value = [&](int field) { return Number(row[first + static_cast<std::size_t>(field)]); };
            auto head = [](const std::string& line, std::size_t n) { return line.substr(0, n); };
            const Extended milli = 1000;
            EXPECT_EQ(report[0], "At t=" + FormatFixed(12, 8, value(RecordPeakTime) / 1e-6L) + " us:");
            EXPECT_EQ(report[1], "VC3: " + FormatFixed(12, 8, value(RecordVC3)) + " V");
            EXPECT_EQ(head(report[2], 17), "VC2: " + FormatFixed(12, 8, value(RecordVC2)));
            EXPECT_EQ(head(report[3], 17), "VC1: " + FormatFixed(12, 8, value(RecordVC1)));
            EXPECT_EQ(head(report[4], 17), "IL3: " + FormatFixed(12, 8, value(RecordIL3) * milli));
            EXPECT_EQ(head(report[5], 17), "IL2: " + FormatFixed(12, 8, value(RecordIL2) * milli));
            EXPECT_EQ(head(report[6], 17), "IL1: " + FormatFixed(12, 8, value(RecordIL1) * milli));
            EXPECT_EQ(report[15], "Energy in C3: " + FormatFixed(8, 4, value(RecordEnergyC3)) + " %");
            EXPECT_EQ(report[16], "Energy remaining: " + FormatFixed(8, 4, value(RecordEnergyRemaining)) + " %");
            // The ratios: Plot's oscillation frequencies (a pair of roots
            // each, as its expansion classes them) in order, over the lowest.
            std::vector<Extended> omegas;
            for (int j = 1; j <= State.DenDegree; ++j)
                if (State.Outputs[VC3].Kind[j] == PairHead)
                    omegas.push_back(Abs(State.RootIm[j] * State.TimeScale));
            std::sort(omegas.begin(), omegas.end(), [](Extended a, Extended b) { return a < b; });
            for (std::size_t k = 1; k < 3; ++k) {
                const std::string& ratio = row[first + static_cast<std::size_t>(RecordRatio2) + k - 1];
                EXPECT_EQ(ratio, k < omegas.size() ? FormatSignificant(omegas[k] / omegas[0]) : "") << k;
            }
            // The row holds the record's values to 17 digits, and the record
            // holds what the Plot left in the state.
            for (int f = 0; f < RecordColumns(c.Study); ++f) {
                const std::optional<Extended>& v = record.Values[f];
                EXPECT_EQ(row[first + static_cast<std::size_t>(f)], v ? FormatSignificant(*v) : "") << f;
            }
            EXPECT_TRUE(SameBits(*record.Values[RecordPeakTime], State.PeakTime));
            EXPECT_TRUE(SameBits(*record.Values[RecordVC3], State.Outputs[VC3].PeakValue));
        }
        EXPECT_EQ(faults, c.Faults);
    }
}

// The header names the columns in the order of the rows.
TEST(StudyCase, HeaderNamesTheColumns)
{
    EXPECT_EQ(FormatStudyHeader(Sweep(ElK12, 0, 1, 2)),
              "index,k12,t_peak_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A,energy_C3_percent,"
              "energy_remaining_percent,ratio2,ratio3,error,warning\n");
    EXPECT_EQ(FormatStudyHeader(Tolerance({{ElC1, 1}}, 1)),
              "index,C1,L1,R1,C2,L2,R2,C3,L3,R3,k12,t_peak_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A,"
              "energy_C3_percent,energy_remaining_percent,ratio2,ratio3,error,warning\n");
    TStudy refined = Sweep(ElK12, 0, 1, 2);
    refined.Refine = true;
    EXPECT_EQ(FormatStudyHeader(refined),
              "index,k12,t_peak_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A,energy_C3_percent,"
              "energy_remaining_percent,ratio2,ratio3,t_refined_s,vc3_refined_V,energy_C3_refined_percent,"
              "error,warning\n");
}

// 17 significant digits, as short as %g writes them, and each text read back
// by the edit boxes' conversion gives the value it was written from.
TEST(StudyCase, SeventeenDigitTextsReadBackExactly)
{
    const struct {
        long double Value;
        const char* Text;
    } cases[] = {
        {1e-11L, "1e-11"},
        {0.6741998625L, "0.6741998625"},
        {-5, "-5"},
        {2.0L / 3.0L, "0.66666666666666667"},
        {1.0L / 3.0L * 1e-9L, "3.3333333333333333e-10"},
        {123456789012345678.0L, "1.2345678901234568e+17"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSignificant(c.Value), c.Text);
    // Values the sweeps and tolerance draws make: their text is a fixed point.
    const TStudy study = Tolerance({{ElC1, 5}, {ElL1, 7}, {ElC2, 3}, {ElK12, 2}}, 200, 5, TDistribution::Normal);
    const TEditTexts base = Texts();
    for (std::int64_t i = 0; i < study.Count; ++i) {
        const TEditTexts texts = CaseTexts(study, base, i);
        for (int e : {ElC1, ElL1, ElC2, ElK12})
            ASSERT_EQ(FormatSignificant(ReadNumber(texts[e])), texts[e]) << i;
    }
}

// The sweep's values: FROM + i*(TO - FROM)/(COUNT - 1), or in a constant
// ratio, both ends included.
TEST(StudyCase, SweepValuesRunFromFromToTo)
{
    const TStudy linear = Sweep(ElC2, 10e-12L, 30e-12L, 5);
    const char* const linearTexts[] = {"1e-11", "1.5e-11", "2e-11", "2.5e-11", "3e-11"};
    const TStudy geometric = Sweep(ElR1, 0.1L, 1000, 5, true);
    const char* const geometricTexts[] = {"0.1", "1", "10", "100", "1000"};
    const TEditTexts base = Texts();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CaseTexts(linear, base, i)[ElC2], linearTexts[i]);
        EXPECT_EQ(CaseTexts(geometric, base, i)[ElR1], geometricTexts[i]);
        // Nothing else moves.
        const TEditTexts texts = CaseTexts(linear, base, i);
        for (int box = 0; box < EditBoxCount; ++box)
            if (box != ElC2) {
                EXPECT_EQ(texts[box], base[box]);
            }
    }
}

}  // namespace
