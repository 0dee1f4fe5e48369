// The viewer's readouts on the window: the table of the two cursors (each
// one's time and six values, with both placed their differences, Δt and
// 1/Δt) and the line of the six values under the pointer, with the texts of
// viewer/readouts.h.
#pragma once

#include <optional>

#include <QPoint>
#include <QString>

#include "core/extended.h"
#include "viewer/evaluation_precision.h"
#include "viewer/readouts.h"

class QLabel;
class QTableWidget;
class QWidget;
struct TAnalysisState;

// The table "Readouts": rows t, the six outputs and 1/Δt; columns cursor 1,
// cursor 2 and the difference, right-aligned, as high as its rows; a
// right-click on a cell asks for its menu (the window copies the value).
QTableWidget* CreateReadoutTable(QWidget* parent);
// Fills the table's headers and cells.
void ShowReadouts(QTableWidget* table, const TCursorTable& readouts);

// The clipboard: the whole table as tab-separated text (TabSeparated), or
// the value of the cell at a point of the table, which a tooltip confirms.
void CopyReadouts(const TCursorTable& readouts);
void CopyReadout(QTableWidget* table, QPoint at);

// The label "Hover" of the line under the pointer: two lines high always,
// so that its text, which changes with every move of the pointer, never
// moves the plot; a line too long for its width wraps between its fields.
QLabel* CreateHoverLabel(QWidget* parent);

// The line under the curves at time t at the view's resolution, or the hint
// to point at them.
QString HoverText(const TAnalysisState* model, const TEvaluationPrecision& precision, std::optional<Extended> t,
                  Extended resolution);
