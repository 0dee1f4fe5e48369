// The read-back of the main window's edit boxes: each box's tooltip says
// what it holds, its unit and the value its text is read as in full, and a
// box whose text is not read as written is tinted and says why (EditBoxTip).
#pragma once

#include <array>

#include <QColor>

#include "app/shell/control_names.h"

class QLineEdit;

// The background of a box whose text is misread: a light amber.
inline const QColor MisreadTint{255, 224, 140};

// Keeps the read-back of every box current as its text changes, typed or
// written by the program.
void InstallReadBackTips(const std::array<QLineEdit*, EditBoxCount>& edits);
