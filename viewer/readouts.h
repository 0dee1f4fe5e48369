// The texts of the viewer's readouts: the cursor table, as the window shows
// it, copies it as tab-separated text and draws it into an exported picture;
// the line of values under the pointer; the label of the VC3 peak. Every
// number is in its unit with the SI prefix of its value and the digits that
// its readout carries at the view's resolution (viewer/measured_number.h,
// ReadOutputs in viewer/waveforms.h).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/extended.h"
#include "viewer/evaluation_precision.h"

struct TAnalysisState;

// The unit of output a (1..6): "V" for the voltages, "A" for the currents.
std::string_view OutputUnit(int a);

// Rows: the time, the six outputs, 1/Δt. Columns: cursor 1, cursor 2, and
// the second minus the first.
struct TCursorTable {
    static constexpr int Rows = 8;
    static constexpr int Columns = 3;
    std::array<std::string, Columns> ColumnNames;
    std::array<std::string, Rows> RowNames;
    // "—" where there is nothing to show.
    std::array<std::array<std::string, Columns>, Rows> Cells;
};
enum { TimeRow = 0, InverseRow = 7 };
enum { FirstColumn = 0, SecondColumn = 1, DifferenceColumn = 2 };

// The table of the cursors placed (either may be absent) on a model, or of
// none before the first model (null), whose rows carry the outputs' names
// from OutputLooks. The differences and 1/Δt need both cursors.
TCursorTable CursorTable(const TAnalysisState* model, const TEvaluationPrecision& precision,
                         const std::array<std::optional<Extended>, 2>& cursors, Extended resolution);

// The table as tab-separated lines, each ending in a line feed: the column
// names after an empty first field, then one line per row, its name first.
std::string TabSeparated(const TCursorTable& table);

// The time and the six values at t: "t = 5.5332 µs    VC1 = -5.78 mV    …",
// four spaces between the fields, and non-breaking spaces within each, so
// that a line too long for its place wraps between the fields only.
std::string PointerText(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended t,
                        Extended resolution);

// The VC3 peak that the main plot found: "VC3 peak\n6.2832 µs, -10.000 V".
std::string PeakText(const TAnalysisState& model, const TEvaluationPrecision& precision, Extended resolution);
