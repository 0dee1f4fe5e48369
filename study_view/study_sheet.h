// The table of a study's results in the study window: its columns, its rows
// as zelvar-cli writes them, their order by any column, and each cell's text
// in real units with the digits it carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/sensitivity.h"
#include "study/study.h"
#include "study/study_run.h"

// What a column holds and how its cells are written.
enum class TCellKind {
    Index,     // the row's index (a case) or rank (a sensitivity), as written
    Exact,     // an element's value as a case used it: every digit of its field
    Measured,  // a result, to the digits its uncertainty leaves
    Text,      // as written: the sensitivity's kind, a fault's message
};

// Where a column's unit comes from.
enum class TUnitRule {
    Fixed,       // Unit itself
    Element,     // the unit of the row's element (a sensitivity's value)
    PerElement,  // a sensitivity: none when normalized, else Unit per the element's unit ("V/Ω")
};

struct TSheetColumn {
    std::string Title;  // "C2", "t peak", "Energy in C3"
    std::string Unit;   // "F", "s", "%"; "" for none
    TCellKind Kind = TCellKind::Text;
    int Field = 0;  // the CSV field it shows
    TUnitRule UnitRule = TUnitRule::Fixed;
    int Record = -1;            // a case's measured value: its place in the record order
    int UncertaintyField = -1;  // a sensitivity's value: the field of its error estimate
};

// One row: the CSV line as zelvar-cli writes it, with its line end; per
// column the sort key (NaN for an empty or text field) and the uncertainty of
// a measured value; the figures of a case for the plot and the summary.
struct TSheetRow {
    std::int64_t Index = 0;
    std::string Csv;
    std::vector<double> Keys;
    std::vector<double> Uncertainties;
    int Element = -1;  // a sensitivity's element
    TCaseFigures Figures;
};

// The fields of a CSV line (without its line end), unquoted.
std::vector<std::string> CsvFields(std::string_view line);

// The columns of the rows of a study of cases, as FormatStudyHeader names
// them: the index, a worst case's corner, the elements in the rows (each in
// its unit), the peak time, the six outputs, the energies in percent, the
// ratios of the resonances, the refined peak's figures when it has them, the
// fault and the warnings. And those of a
// sensitivity's rows: the rank, the element, its value, the kind, the six
// quantities (each to its error estimate, which has no column of its own)
// and the fault.
std::vector<TSheetColumn> CaseColumns(const TStudy& study);
std::vector<TSheetColumn> SensitivityColumns();

// The row of a case, from its CSV line and figures; the uncertainties from
// RecordUncertainties of the case's texts (CaseTexts of the study and base).
TSheetRow CaseRow(const TStudy& study, const TEditTexts& base, const std::vector<TSheetColumn>& columns,
                  std::string csv, const TCaseFigures& figures);
// The rows of a sensitivity, in the order of RankSensitivities, as
// FormatSensitivityRow writes them.
std::vector<TSheetRow> SensitivityRows(const std::vector<TElementSensitivity>& results,
                                       const std::vector<TSheetColumn>& columns);

class TStudySheet {
public:
    TStudySheet() = default;
    TStudySheet(std::vector<TSheetColumn> columns, std::string header);

    const std::vector<TSheetColumn>& Columns() const { return SheetColumns; }
    // The column of a case's recorded value (RecordEnergyC3...), -1 for none.
    int RecordColumn(int record) const;
    std::size_t Size() const { return Rows.size(); }

    // Adds rows that come after those held (in index order); a sorted sheet
    // keeps its order, the new rows merged in.
    void Append(std::vector<TSheetRow> rows);

    // Rows by their place in the order shown, and by the order they came in.
    const TSheetRow& Shown(std::size_t position) const { return Rows[Order[position]]; }
    const TSheetRow& Arrived(std::size_t k) const { return Rows[k]; }
    // The place at which the row that came k-th is shown.
    std::size_t PositionOf(std::size_t k) const;

    // A cell's text in real units, and its CSV field exactly.
    std::string CellText(std::size_t position, int column) const;
    std::string CellField(std::size_t position, int column) const;

    // Orders the rows by a column, ascending or not; empty fields last
    // either way, ties in the order the rows came in. Column -1 is that order.
    void Sort(int column, bool ascending);
    int SortColumn() const { return SortedBy; }
    bool SortAscending() const { return Ascending; }

    // The CSV of the rows held, as zelvar-cli writes the study: the header,
    // then every row in the order they came in.
    std::string Csv() const;
    // The figures of the cases, in the order they came in.
    std::vector<TCaseFigures> Figures() const;

private:
    bool Before(std::size_t a, std::size_t b) const;

    std::vector<TSheetColumn> SheetColumns;
    std::string Header;
    std::vector<TSheetRow> Rows;
    std::vector<std::size_t> Order;
    int SortedBy = -1;
    bool Ascending = true;
    // The fields of the text column sorted by, per row, while it is.
    std::vector<std::string> SortTexts;
};
