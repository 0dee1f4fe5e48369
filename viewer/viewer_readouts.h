// The viewer's readouts in real units: the table of the two cursors (each
// one's time and six values, with both placed their differences, Δt and
// 1/Δt) and the line of the six values under the pointer.
#pragma once

#include <array>
#include <optional>

#include <QString>

#include "core/extended.h"

class QTableWidget;
class QWidget;
struct TAnalysisState;

// The unit of output a (1..6): volts or amperes.
const char* OutputUnit(int a);
// A value with its unit as the readouts write it (FormatReadout).
QString ReadoutText(Extended x, const char* unit);

// The table "Readouts": rows t, the six outputs and 1/Δt; columns cursor 1,
// cursor 2 and the difference, right-aligned, as high as its rows.
QTableWidget* CreateReadoutTable(QWidget* parent);
// Fills the table from model (null: every cell "—") at the placed cursors.
void ShowReadouts(QTableWidget* table, const TAnalysisState* model,
                  const std::array<std::optional<Extended>, 2>& cursors);

// The line under the curves at time t, or the hint to point at them.
QString HoverText(const TAnalysisState* model, std::optional<Extended> t);
