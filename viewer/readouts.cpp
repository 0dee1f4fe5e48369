/*
 * Turns evaluated readouts into display strings, without touching a widget. A time goes through
 * ReadOutputs, or a pair of times through CompareCursors, and the values come back with
 * uncertainties that FormatMeasured uses to choose the digits. The view's resolution is passed
 * along on each path, so the same time can show different digits at another zoom. Outputs are
 * numbered from 1 but stored from 0 in a readout, hence the a - 1 throughout.
 */
#include "viewer/readouts.h"

#include "analysis/analysis_state.h"
#include "viewer/measured_number.h"
#include "viewer/waveforms.h"

namespace {

constexpr std::string_view None = "\u2014";
constexpr std::string_view NoBreakSpace = "\u00a0";

// Fills the time and the six outputs of one column. An output's number is also its row, since row
// 0 holds the time; the 1/Δt row is left as it was.
void FillColumn(TCursorTable& table, int column, const TReadout& readout)
{
    table.Cells[TimeRow][column] = FormatMeasured(readout.Time, readout.TimeUncertainty, "s");
    for (int a = VC1; a <= IL3; ++a) {
        const std::size_t i = static_cast<std::size_t>(a - 1);
        table.Cells[a][column] = FormatMeasured(readout.Values[i], readout.Uncertainties[i], OutputUnit(a));
    }
}

}  // namespace

std::string_view OutputUnit(int a) { return IsCurrent(a) ? "A" : "V"; }

// Works in three stages: names and dashes, which need no model; then both cursors together; then a
// single cursor. The early returns rely on the table being complete after the first stage.
TCursorTable CursorTable(const TAnalysisState* model, const TEvaluationPrecision& precision,
                         const std::array<std::optional<Extended>, 2>& cursors, Extended resolution)
{
    TCursorTable table;
    table.ColumnNames = {"Cursor 1", "Cursor 2", "\u0394 (2 \u2212 1)"};
    for (int a = VC1; a <= IL3; ++a)
        table.RowNames[a] = model != nullptr ? model->Outputs[a].Name : std::string(OutputLooks[a].Name);
    table.RowNames[TimeRow] = std::string("t");
    table.RowNames[InverseRow] = std::string("1/\u0394t");
    // Every cell starts as a dash, so the later steps write just what they know. With cursor 2
    // alone, the first and the difference columns keep their dashes.
    for (auto& row : table.Cells)
        row.fill(std::string(None));
    if (model == nullptr)
        return table;
    // One comparison supplies both cursors' columns as well as the differences, whose
    // uncertainties come from it and are not derived here from the formatted columns.
    if (cursors[0] && cursors[1]) {
        const TCursorComparison c = CompareCursors(*model, precision, *cursors[0], *cursors[1], resolution);
        FillColumn(table, FirstColumn, c.First);
        FillColumn(table, SecondColumn, c.Second);
        table.Cells[TimeRow][DifferenceColumn] = FormatMeasured(c.DeltaT, c.DeltaTUncertainty, "s");
        for (int a = VC1; a <= IL3; ++a) {
            const std::size_t i = static_cast<std::size_t>(a - 1);
            table.Cells[a][DifferenceColumn] = FormatMeasured(c.Differences[i], c.DifferenceUncertainties[i],
                                                              OutputUnit(a));
        }
        // A reciprocal of a time difference has a meaning in the difference column alone, so the
        // other two cells of this row stay dashes.
        table.Cells[InverseRow][DifferenceColumn] = FormatMeasured(c.InverseDeltaT, c.InverseDeltaTUncertainty, "Hz");
        return table;
    }
    // At most one cursor is placed by now, because the case of both has returned above.
    for (int column = 0; column < 2; ++column)
        if (const std::optional<Extended>& t = cursors[static_cast<std::size_t>(column)])
            FillColumn(table, column, ReadOutputs(*model, precision, *t, resolution));
    return table;
}

// Gives nine lines of four fields: the header's leading tab leaves its first field empty, so the
// column names stand above the values and not above the row names.
std::string TabSeparated(const TCursorTable& table)
{
    std::string text;
    for (const std::string& name : table.ColumnNames)
        text.append("\t").append(name);
    text += '\n';
    for (int row = 0; row < TCursorTable::Rows; ++row) {
        text += table.RowNames[row];
        for (const std::string& cell : table.Cells[row])
            text.append("\t").append(cell);
        text += '\n';
    }
    return text;
}

std::string PointerText(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t,
                        Extended resolution)
{
    const TReadout readout = ReadOutputs(model, precision, t, resolution);
    // A field's own spaces do not break.
    auto field = [](std::string_view name, const std::string& value) {
        std::string text(name);
        text.append(NoBreakSpace).append("=").append(NoBreakSpace);
        // Going byte by byte is sound in UTF-8: a space's byte does not occur inside a longer
        // character, so "µ" passes through whole.
        for (const char c : value)
            if (c == ' ')
                text.append(NoBreakSpace);
            else
                text += c;
        return text;
    };
    std::string text = field("t", FormatMeasured(readout.Time, readout.TimeUncertainty, "s"));
    for (int a = VC1; a <= IL3; ++a) {
        const std::size_t i = static_cast<std::size_t>(a - 1);
        text.append("    ").append(
            field(model.Outputs[a].Name, FormatMeasured(readout.Values[i], readout.Uncertainties[i], OutputUnit(a))));
    }
    return text;
}

// The outputs are evaluated anew at the peak's time, so the label's digits follow the resolution
// as those of the other readouts do. The line feed splits the label into two lines.
std::string PeakText(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended resolution)
{
    const TReadout readout = ReadOutputs(model, precision, model.PeakTime, resolution);
    return "VC3 peak\n" + FormatMeasured(readout.Time, readout.TimeUncertainty, "s") + ", "
           + FormatMeasured(readout.Values[VC3 - 1], readout.Uncertainties[VC3 - 1], "V");
}
