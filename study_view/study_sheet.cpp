/*
 * Lays out the columns of a study's table, turns CSV lines into rows with sort keys and
 * uncertainties, and shows and orders those rows. The CSV line stays the source of each cell's
 * text and is split again when a cell is asked for; the numeric keys are parsed once, when the row
 * is made. Rows stay in the order they came in, and sorting only permutes the indices in Order.
 * Rows must be built with the same columns as the sheet that holds them, since keys and
 * uncertainties are found by column number.
 */
#include "study_view/study_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "study/study_options.h"
#include "study_view/study_numbers.h"

namespace {

// Marks a number that is not there. NaN differs even from itself, so test for it with isnan, not
// with ==.
constexpr double Empty = std::numeric_limits<double>::quiet_NaN();

struct TRecordTitle {
    const char* Title;
    const char* Unit;
};

// In the record order of RecordNames.
constexpr TRecordTitle RecordTitles[RecordValueCount] = {
    {"t peak", "s"},
    {"VC1", "V"},
    {"VC2", "V"},
    {"VC3", "V"},
    {"IL1", "A"},
    {"IL2", "A"},
    {"IL3", "A"},
    {"Energy in C3", "%"},
    {"Energy remaining", "%"},
    {"Ratio 2", ""},
    {"Ratio 3", ""},
    {"t refined", "s"},
    {"VC3 refined", "V"},
    {"Energy in C3 refined", "%"},
};

// In the order of SensitivityQuantityNames.
constexpr TRecordTitle QuantityTitles[SensitivityQuantityCount] = {
    {"|VC3|", "V"},       {"Energy in C3", "%"}, {"t peak", "s"},
    {"\u03c91", "rad/s"}, {"\u03c92", "rad/s"},  {"\u03c93", "rad/s"},
};

// The sensitivity's fields: index, element, value, kind, each quantity and its error, error.
enum { RankField, ElementField, ValueField, KindField, FirstQuantityField };

// The whole field must be one number within the range of a double: "12" gives 12, while "12x", an
// empty field and an overflowing number give NaN.
double NumberKey(const std::string& field)
{
    double value = Empty;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() ? value : Empty;
}

// The result runs parallel to the columns, not to the fields; text columns and fields beyond the
// end of a short line stay NaN.
std::vector<double> RowKeys(const std::vector<TSheetColumn>& columns, const std::vector<std::string>& fields)
{
    std::vector<double> keys(columns.size(), Empty);
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].Kind != TCellKind::Text && columns[c].Field < static_cast<int>(fields.size()))
            keys[c] = NumberKey(fields[static_cast<std::size_t>(columns[c].Field)]);
    return keys;
}

// CsvFields treats a line end as ordinary text, so without this the last field would carry it.
std::string_view WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

}  // namespace

// Inside quotes a comma is text and a doubled quote stands for one, so "a,""b""" in quotes reads
// as a,"b". There is at least one field, even for an empty line, and a comma at the end adds an
// empty last field.
std::vector<std::string> CsvFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"')
                fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<TSheetColumn> CaseColumns(const TStudy& study)
{
    std::vector<TSheetColumn> columns;
    columns.push_back({"Case", "", TCellKind::Index, 0});
    // Counts up with each column added, so the order of the calls below must be the order of the
    // fields in the line. A sweep has its element at 1 and its records from 2, a two-parameter
    // sweep its records from 3, and a worst case its corner at 1 and its elements from 2.
    int field = 1;
    auto element = [&](int e) {
        columns.push_back({ElementOptionName(e), ElementUnits[e], TCellKind::Exact, field++});
    };
    if (study.Kind == TStudyKind::Sweep || study.Kind == TStudyKind::Sweep2) {
        element(study.Element);
        if (study.Kind == TStudyKind::Sweep2)
            element(study.Element2);
    } else {
        if (study.Kind == TStudyKind::WorstCase)
            columns.push_back({"Corner", "", TCellKind::Text, field++});
        for (int e = 0; e < ElementCount; ++e)
            element(e);
    }
    for (int r = 0; r < RecordColumns(study); ++r) {
        TSheetColumn column{RecordTitles[r].Title, RecordTitles[r].Unit, TCellKind::Measured, field++};
        column.Record = r;
        columns.push_back(column);
    }
    columns.push_back({"Error", "", TCellKind::Text, field++});
    columns.push_back({"Warning", "", TCellKind::Text, field});
    return columns;
}

std::vector<TSheetColumn> SensitivityColumns()
{
    std::vector<TSheetColumn> columns = {
        {"Rank", "", TCellKind::Index, RankField},
        {"Element", "", TCellKind::Text, ElementField},
        {"Value", "", TCellKind::Exact, ValueField, TUnitRule::Element},
        {"Kind", "", TCellKind::Text, KindField},
    };
    // Each quantity takes two fields, its value and then its error: the third, the peak time, has
    // its value in field 8 and its error in field 9. The error gets no column and is reached
    // through UncertaintyField.
    for (int q = 0; q < SensitivityQuantityCount; ++q) {
        TSheetColumn column{QuantityTitles[q].Title, QuantityTitles[q].Unit, TCellKind::Measured,
                            FirstQuantityField + 2 * q, TUnitRule::PerElement};
        column.UncertaintyField = FirstQuantityField + 2 * q + 1;
        columns.push_back(column);
    }
    columns.push_back({"Error", "", TCellKind::Text, FirstQuantityField + 2 * SensitivityQuantityCount});
    return columns;
}

TSheetRow CaseRow(const TStudy& study, const TEditTexts& base, const std::vector<TSheetColumn>& columns,
                  std::string csv, const TCaseFigures& figures)
{
    TSheetRow row;
    const std::vector<std::string> fields = CsvFields(WithoutLineEnd(csv));
    row.Keys = RowKeys(columns, fields);
    // The first column must be the index and its field a number, as a NaN cannot be converted to
    // an integer.
    row.Index = static_cast<std::int64_t>(row.Keys[0]);
    row.Uncertainties.assign(columns.size(), Empty);
    // Brings the keys from column order into record order; a record that has no column in this
    // study stays NaN.
    std::array<double, RecordValueCount> values;
    values.fill(Empty);
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].Record >= 0)
            values[static_cast<std::size_t>(columns[c].Record)] = row.Keys[c];
    try {
        const std::array<double, RecordValueCount> u = RecordUncertainties(CaseTexts(study, base, row.Index), values);
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].Record >= 0)
                row.Uncertainties[c] = u[static_cast<std::size_t>(columns[c].Record)];
    } catch (const TFault&) {
        // The case's texts fault (a value beyond the range): its values are empty anyway.
    }
    row.Csv = std::move(csv);
    row.Figures = figures;
    return row;
}

std::vector<TSheetRow> SensitivityRows(const std::vector<TElementSensitivity>& results,
                                       const std::vector<TSheetColumn>& columns)
{
    // Maps each rank to a place in results, so results itself is left unsorted. Ranks count from
    // 0.
    const std::vector<std::size_t> order = RankSensitivities(results);
    std::vector<TSheetRow> rows;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        TSheetRow row;
        row.Index = static_cast<std::int64_t>(rank);
        row.Element = results[order[rank]].Element;
        row.Csv = FormatSensitivityRow(row.Index, results[order[rank]]);
        const std::vector<std::string> fields = CsvFields(WithoutLineEnd(row.Csv));
        row.Keys = RowKeys(columns, fields);
        row.Uncertainties.assign(columns.size(), Empty);
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].UncertaintyField >= 0)
                row.Uncertainties[c] = NumberKey(fields[static_cast<std::size_t>(columns[c].UncertaintyField)]);
        rows.push_back(std::move(row));
    }
    return rows;
}

TStudySheet::TStudySheet(std::vector<TSheetColumn> columns, std::string header)
    : SheetColumns(std::move(columns)), Header(std::move(header))
{
}

int TStudySheet::RecordColumn(int record) const
{
    for (std::size_t c = 0; c < SheetColumns.size(); ++c)
        if (SheetColumns[c].Record == record)
            return static_cast<int>(c);
    return -1;
}

void TStudySheet::Append(std::vector<TSheetRow> rows)
{
    const std::size_t first = Rows.size();
    for (TSheetRow& row : rows)
        Rows.push_back(std::move(row));
    // Order gains the indices of the new rows only: with 5 rows held and 3 added it gets 5, 6 and
    // 7 at its end, and the places before them stay as sorted.
    Order.resize(Rows.size());
    std::iota(Order.begin() + static_cast<std::ptrdiff_t>(first), Order.end(), first);
    if (SortedBy < 0)
        return;
    // SortTexts is indexed like Rows, so it must hold the new rows' texts before the first
    // comparison below.
    if (SheetColumns[static_cast<std::size_t>(SortedBy)].Kind == TCellKind::Text)
        for (std::size_t k = first; k < Rows.size(); ++k)
            SortTexts.push_back(CsvFields(WithoutLineEnd(
                Rows[k].Csv))[static_cast<std::size_t>(SheetColumns[static_cast<std::size_t>(SortedBy)].Field)]);
    const auto middle = Order.begin() + static_cast<std::ptrdiff_t>(first);
    const auto before = [this](std::size_t a, std::size_t b) { return Before(a, b); };
    // The held part is already in the order of Before, so sorting the new tail and merging the two
    // gives the same result as a full sort. Both steps must use the same comparison.
    std::stable_sort(middle, Order.end(), before);
    std::inplace_merge(Order.begin(), middle, Order.end(), before);
}

// Searches Order from the start, so the time grows with the number of rows; an index that is not
// held gives Size().
std::size_t TStudySheet::PositionOf(std::size_t k) const
{
    return static_cast<std::size_t>(std::find(Order.begin(), Order.end(), k) - Order.begin());
}

std::string TStudySheet::CellField(std::size_t position, int column) const
{
    const std::vector<std::string> fields = CsvFields(WithoutLineEnd(Shown(position).Csv));
    const auto field = static_cast<std::size_t>(SheetColumns[static_cast<std::size_t>(column)].Field);
    return field < fields.size() ? fields[field] : std::string();
}

std::string TStudySheet::CellText(std::size_t position, int column) const
{
    const TSheetColumn& c = SheetColumns[static_cast<std::size_t>(column)];
    const TSheetRow& row = Shown(position);
    const std::string field = CellField(position, column);
    if (field.empty() || c.Kind == TCellKind::Text || c.Kind == TCellKind::Index)
        return field;
    std::string unit = c.Unit;
    // Rows of cases have no element and keep the column's unit. For a sensitivity, "V" becomes
    // "V/H" where the element's unit is "H", stays "V" where the element has none, and is dropped
    // when the row's kind is normalized.
    if (c.UnitRule != TUnitRule::Fixed && row.Element >= 0) {
        const std::string elementUnit = ElementUnits[row.Element];
        if (c.UnitRule == TUnitRule::Element)
            unit = elementUnit;
        else if (CsvFields(WithoutLineEnd(row.Csv))[KindField] == "normalized")
            unit.clear();
        else
            unit += elementUnit.empty() ? std::string() : "/" + elementUnit;
    }
    if (c.Kind == TCellKind::Exact)
        return FormatExactText(field, unit);
    const std::optional<Extended> value = ParseNumberText(field);
    if (!value)
        return field;
    // An uncertainty that is NaN is allowed here: FormatKnown then writes the value to its limit
    // of 15 digits.
    return FormatKnown(*value, unit, row.Uncertainties[static_cast<std::size_t>(column)]);
}

// Takes indices into Rows, not places shown, and needs a column to be sorted by. The tests for
// empty values come before the direction is looked at, so keys 3, NaN and 7 in descending order
// give 7, 3, NaN. Falling back on the indices means that two different rows never compare as
// equal.
bool TStudySheet::Before(std::size_t a, std::size_t b) const
{
    const auto column = static_cast<std::size_t>(SortedBy);
    if (SheetColumns[column].Kind == TCellKind::Text) {
        const std::string& x = SortTexts[a];
        const std::string& y = SortTexts[b];
        if (x.empty() != y.empty())
            return y.empty();
        if (x != y)
            return Ascending ? x < y : y < x;
        return a < b;
    }
    const double x = Rows[a].Keys[column];
    const double y = Rows[b].Keys[column];
    if (std::isnan(x) != std::isnan(y))
        return std::isnan(y);
    // Here either both keys are NaN or neither is. Two NaNs also count as different, so the second
    // test is what sends them on to the indices.
    if (x != y && !std::isnan(x))
        return Ascending ? x < y : y < x;
    return a < b;
}

// Before reads SortedBy, Ascending and SortTexts, so all three must be set before the sort starts.
// Resetting Order first gives column -1 its result and drops any earlier sorting.
void TStudySheet::Sort(int column, bool ascending)
{
    SortedBy = column;
    Ascending = ascending;
    SortTexts.clear();
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    if (column < 0)
        return;
    // The texts are taken out once per row, so that comparisons need not split CSV lines again and
    // again.
    if (SheetColumns[static_cast<std::size_t>(column)].Kind == TCellKind::Text)
        for (const TSheetRow& row : Rows)
            SortTexts.push_back(CsvFields(WithoutLineEnd(
                row.Csv))[static_cast<std::size_t>(SheetColumns[static_cast<std::size_t>(column)].Field)]);
    std::stable_sort(Order.begin(), Order.end(), [this](std::size_t a, std::size_t b) { return Before(a, b); });
}

// Header and rows are joined with nothing between them, so each must bring its own line end. The
// sorting shown has no effect here.
std::string TStudySheet::Csv() const
{
    std::string text = Header;
    for (const TSheetRow& row : Rows)
        text += row.Csv;
    return text;
}

// Entry k belongs to Arrived(k), not to Shown(k); PositionOf leads from one to the other.
std::vector<TCaseFigures> TStudySheet::Figures() const
{
    std::vector<TCaseFigures> figures;
    figures.reserve(Rows.size());
    for (const TSheetRow& row : Rows)
        figures.push_back(row.Figures);
    return figures;
}
