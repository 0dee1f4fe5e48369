// The study window's table: its columns name the CSV's fields, its cells
// write them in real units, and its order by any column keeps empty fields
// last and ties in the order the rows came, also as rows keep coming.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "study/study_options.h"
#include "study/study_run.h"
#include "study/study_summary.h"
#include "study_view/study_sheet.h"
#include "study_view/summary_table.h"
#include "tests/study/study_test_support.h"
#include "viewer/measured_number.h"

namespace {

// A line always splits into one more field than it has separating commas, so an empty line is one
// empty field and a trailing comma adds an empty last one. The tests below index fields by column
// number: a dropped empty field would shift every later column.
TEST(CsvFields, QuotedFieldsAndEmptyOnes)
{
    EXPECT_EQ(CsvFields("a,,b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(CsvFields(""), (std::vector<std::string>{""}));
    // Without the C++ escapes the line is 1,"x, ""y""",2. The comma inside the quotes does not
    // separate, and each doubled quote stands for one, which leaves x, "y" as the middle field.
    EXPECT_EQ(CsvFields("1,\"x, \"\"y\"\"\",2"), (std::vector<std::string>{"1", "x, \"y\"", "2"}));
    EXPECT_EQ(CsvFields("1,"), (std::vector<std::string>{"1", ""}));
}

// A study's rows as the sheet takes them from its run.
TStudySheet SheetOf(const TStudy& study, const TEditTexts& base)
{
    const TStudyRun run = RunToText(study, base, 1);
    EXPECT_EQ(run.Outcome.End, TStudyEnd::Done);
    // The first line is the header and the cases follow, so line k belongs to the figures at k -
    // 1. The lines come without their line ends, which are put back below for the header and for
    // each row.
    const std::vector<std::string> lines = Lines(run.Output);
    TStudySheet sheet(CaseColumns(study), lines[0] + "\n");
    std::vector<TSheetRow> rows;
    for (std::size_t k = 1; k < lines.size(); ++k)
        rows.push_back(CaseRow(study, base, sheet.Columns(), lines[k] + "\n", run.Figures[k - 1]));
    sheet.Append(std::move(rows));
    // The sheet must give back the run's output byte for byte; a lost line end or a row out of
    // place shows here, for each test that builds its sheet this way.
    EXPECT_EQ(sheet.Csv(), run.Output);
    return sheet;
}

// Every kind's columns are its header's fields, one to one.
TEST(StudySheet, ColumnsAreTheHeadersFields)
{
    TStudy sweep2 = Sweep(ElC2, 15e-12L, 25e-12L, 6);
    sweep2.Kind = TStudyKind::Sweep2;
    sweep2.Element2 = ElL2;
    sweep2.From2 = 70e-3L;
    sweep2.To2 = 100e-3L;
    sweep2.Count2 = 3;
    TStudy worst = Tolerance({{ElC1, 5}, {ElL1, 2}}, 4);
    worst.Kind = TStudyKind::WorstCase;
    // Only headers and columns are formed here; none of these studies is run.
    for (const TStudy& study : {Sweep(ElC2, 1e-11L, 3e-11L, 3), sweep2, Tolerance({{ElC1, 5}}, 3), worst}) {
        const std::vector<std::string> names = CsvFields(Lines(FormatStudyHeader(study))[0]);
        const std::vector<TSheetColumn> columns = CaseColumns(study);
        ASSERT_EQ(columns.size(), names.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(columns[c].Field, static_cast<int>(c));
            // Only exact columns must carry the CSV's name as their title; the others may be
            // titled in words for the reader.
            if (columns[c].Kind == TCellKind::Exact) {
                EXPECT_EQ(columns[c].Title, names[c]);
            }
            if (columns[c].Record >= 0) {
                EXPECT_EQ(RecordNames[static_cast<std::size_t>(columns[c].Record)], names[c]);
            }
        }
    }
    // A sensitivity column can take in two fields, a value and its "_error" partner, so columns
    // and fields need not be equal in number and only their indices and pairing are checked.
    const std::vector<std::string> names = CsvFields(Lines(FormatSensitivityHeader())[0]);
    for (const TSheetColumn& column : SensitivityColumns()) {
        ASSERT_LT(column.Field, static_cast<int>(names.size()));
        if (column.UncertaintyField >= 0) {
            EXPECT_EQ(names[static_cast<std::size_t>(column.UncertaintyField)],
                      names[static_cast<std::size_t>(column.Field)] + "_error");
        }
    }
}

TEST(StudySheet, CellsInRealUnitsAndTheirFieldsExactly)
{
    // Thirteen points from -1.5 to 1.5 are 0.25 apart: case 0 has k12 = -1.5, case 3 has -1.5 + 3
    // * 0.25 = -0.75, and case 6 has exactly 0.
    const TStudySheet sheet = SheetOf(Sweep(ElK12, -1.5L, 1.5L, 13), LossyTexts());
    // Case 6: k12 = 0, which couples nothing: VC1 rings alone.
    const std::vector<std::string> row6 = CsvFields(Lines(sheet.Arrived(6).Csv)[0]);
    const int columnOf[] = {sheet.RecordColumn(RecordPeakTime), sheet.RecordColumn(RecordVC3),
                            sheet.RecordColumn(RecordEnergyC3)};
    EXPECT_EQ(sheet.CellText(6, 0), "6");
    EXPECT_EQ(sheet.CellText(6, 1), "0");
    EXPECT_EQ(sheet.CellField(6, columnOf[1]), row6[static_cast<std::size_t>(columnOf[1])]);
    EXPECT_EQ(sheet.CellText(6, columnOf[1]), "0 mV");
    // Case 0 failed: empty values, the fault's text.
    EXPECT_EQ(sheet.CellText(0, columnOf[0]), "");
    // The last two columns are texts: the fault, then the warning. Case 6 has a warning and still
    // has values.
    EXPECT_EQ(sheet.CellText(0, static_cast<int>(sheet.Columns().size()) - 2), "Invalid floating point operation.");
    EXPECT_EQ(sheet.CellText(6, static_cast<int>(sheet.Columns().size()) - 1),
              "VC3 is 0 at every sample: there is no peak");
    EXPECT_EQ(sheet.CellText(3, 1), "-0.75");
    EXPECT_EQ(sheet.CellText(3, columnOf[2]), "90.145642291 %");
}

// Sorted by a column, ascending or not: empty fields last either way, ties
// in arrival order; rows that come later are merged into the order.
TEST(StudySheet, SortsByAnyColumnAlsoAsRowsCome)
{
    // The sweep starts at k12 = -1.5, which the test above expects to fail with these texts, so
    // the value columns hold empty fields to be sorted.
    const TStudy study = Sweep(ElK12, -1.5L, 1.5L, 25);
    TStudySheet whole = SheetOf(study, LossyTexts());
    for (int column : {whole.RecordColumn(RecordEnergyC3), whole.RecordColumn(RecordVC3),
                       static_cast<int>(whole.Columns().size()) - 1, 1}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(std::to_string(column) + (ascending ? " ascending" : " descending"));
            // The same rows in batches of 1 to 6, sorted before the first.
            TStudySheet growing(whole.Columns(), {});
            // Sorting the empty sheet only sets the order; each Append must then keep to it
            // without another Sort.
            growing.Sort(column, ascending);
            // The fixed seed gives the same batch sizes on every run, so a failure can be
            // repeated.
            std::mt19937 random(5);
            std::size_t k = 0;
            while (k < whole.Size()) {
                const std::size_t n = std::min<std::size_t>(whole.Size() - k, 1 + random() % 6);
                std::vector<TSheetRow> rows(n);
                // Arrived goes by arrival, whatever order the previous pass left whole sorted in;
                // Shown would feed the rows in already sorted.
                for (std::size_t i = 0; i < n; ++i)
                    rows[i] = whole.Arrived(k + i);
                growing.Append(std::move(rows));
                k += n;
            }
            whole.Sort(column, ascending);
            for (std::size_t p = 0; p < whole.Size(); ++p) {
                EXPECT_EQ(growing.Shown(p).Index, whole.Shown(p).Index) << p;
                // PositionOf is the inverse of Shown. A case's index serves as its arrival number
                // because the run's rows came in case order.
                EXPECT_EQ(whole.PositionOf(static_cast<std::size_t>(whole.Shown(p).Index)), p);
            }
            for (std::size_t p = 1; p < whole.Size(); ++p) {
                const std::string a = whole.CellField(p - 1, column);
                const std::string b = whole.CellField(p, column);
                // An empty field may follow anything. Once one has come, a full field after it
                // fails the assertion below, which also keeps std::stold from an empty text, on
                // which it would throw.
                if (b.empty())
                    continue;
                ASSERT_FALSE(a.empty()) << "an empty field before a full one at " << p;
                const bool text = whole.Columns()[static_cast<std::size_t>(column)].Kind == TCellKind::Text;
                const bool ordered = text ? (ascending ? a <= b : a >= b)
                                          : (ascending ? std::stold(a) <= std::stold(b)
                                                       : std::stold(a) >= std::stold(b));
                EXPECT_TRUE(ordered) << a << " then " << b;
                // Equal fields keep rising case indices in descending order too, so descending is
                // not simply the ascending order reversed.
                if (a == b) {
                    EXPECT_LT(whole.Shown(p - 1).Index, whole.Shown(p).Index);
                }
            }
        }
    }
    // Column -1 stands for no sorting and brings back the order of arrival.
    whole.Sort(-1, true);
    for (std::size_t p = 0; p < whole.Size(); ++p)
        EXPECT_EQ(whole.Shown(p).Index, static_cast<std::int64_t>(p));
}

// The summary of zelvar-cli's --summary, shown: each figure to the largest
// uncertainty of its quantity, the yield with its interval and count.
TEST(SummaryTable, FiguresToTheirDigitsAndTheYield)
{
    TStudy study = Tolerance({{ElC1, 5}, {ElL1, 2}}, 200, 3);
    TYieldCondition condition;
    condition.Column = RecordEnergyC3;
    condition.HasLow = true;
    condition.Low = 99.5L;
    study.Yield = {condition};
    const TStudySheet sheet = SheetOf(study, Texts());
    const TSummaryTable table = ShowSummary(FormatSummary(study, sheet.Figures()), sheet);
    EXPECT_EQ(table.Figures, (std::vector<std::string>{"min", "p5", "median", "mean", "p95", "max", "sd"}));
    ASSERT_EQ(table.Quantities.size(), 3u);
    EXPECT_EQ(table.Quantities[0].Title, "|VC3|");
    EXPECT_EQ(table.Quantities[1].Title, "Energy in C3");
    EXPECT_EQ(table.Quantities[2].Title, "t peak");
    for (const TSummaryLine& line : table.Quantities)
        EXPECT_EQ(line.Cells.size(), 7u);
    // In UTF-8 the micro sign takes two bytes, so the unit is the last three bytes of the cell.
    EXPECT_EQ(table.Quantities[2].Cells[0].substr(table.Quantities[2].Cells[0].size() - 3), "\u00b5s");
    ASSERT_EQ(table.Counts.size(), 4u);
    EXPECT_EQ(table.Counts[0].Title, "Cases");
    EXPECT_EQ(table.Counts[0].Cells[0], "200");
    EXPECT_EQ(table.Counts[1].Title, "Failed");
    EXPECT_EQ(table.Counts[2].Title, "With a warning");
    EXPECT_EQ(table.Counts[3].Title, "Yield (energy_C3_percent>=99.5)");
    const std::vector<std::string> yield = CsvFields(Lines(FormatSummary(study, sheet.Figures()))[7]);
    ASSERT_EQ(yield.size(), 5u);
    EXPECT_EQ(table.Counts[3].Cells,
              std::vector<std::string>{FormatQuantity(ParseNumberText(yield[1]).value() * Extended(100), "%", 2) + " ("
                                       + yield[4] + " of 200), 95 % interval "
                                       + FormatQuantity(ParseNumberText(yield[2]).value() * Extended(100), "%", 2)
                                       + " to "
                                       + FormatQuantity(ParseNumberText(yield[3]).value() * Extended(100), "%", 2)});

    // A sweep's best cases.
    const TStudy sweep = Sweep(ElC2, 10e-12L, 30e-12L, 41);
    const TStudySheet swept = SheetOf(sweep, LossyTexts());
    const TSummaryTable best = ShowSummary(FormatSummary(sweep, swept.Figures()), swept);
    // Without a yield condition the three counts are followed directly by the two best cases.
    ASSERT_EQ(best.Counts.size(), 5u);
    EXPECT_EQ(best.Counts[3].Title, "Largest energy in C3");
    // The 41 points are 0.5e-12 apart, so case 23 is 10e-12 + 23 * 0.5e-12 = 2.15e-11, written as
    // the option that would set it.
    EXPECT_EQ(best.Counts[3].Cells, std::vector<std::string>{"99.306096335 % at case 23 (--C2 2.15e-11)"});
    EXPECT_EQ(best.Counts[4].Title, "Largest |VC3|");
}

}  // namespace
