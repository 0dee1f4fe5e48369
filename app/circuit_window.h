// Circuit files in the windows: the controls that a circuit file fills (the
// main window's twenty edit boxes, element list and criterion group, the
// design dialog's six boxes), read into a TCircuit and written back from one,
// and circuit files read into them and written from them.
#pragma once

#include <array>

#include <QString>

#include "app/shell/control_names.h"
#include "circuit/circuit_file.h"

class QLineEdit;
class QListWidget;
class QRadioButton;

struct TCircuitControls {
    std::array<QLineEdit*, EditBoxCount> Edits{};
    QListWidget* Elements = nullptr;
    std::array<QRadioButton*, 4> Criteria{};
    std::array<QLineEdit*, DesignBoxCount> DesignEdits{};
};

// The controls' settings, their texts exactly as they stand (in UTF-8).
TCircuit CaptureCircuit(const TCircuitControls& controls);
// Writes a circuit into the controls, each text shown from its first character.
void ShowCircuit(const TCircuitControls& controls, const TCircuit& circuit);

// Writes a file's setting lines into the controls, each over what they hold.
void ApplyCircuitLines(const TCircuitControls& controls, const std::vector<TCircuitLine>& lines);

// Reads the circuit file at path into the controls. Returns "" or the reason
// it was refused ("…/my.zelvar:7: unknown setting 'C4'"), and then nothing
// has changed.
QString OpenCircuitFile(const TCircuitControls& controls, const QString& path);
// Writes the controls' circuit to path, replacing a file whole. Returns ""
// or the reason it was not written ("The circuit could not be written to
// …: No space left on device.").
QString SaveCircuitFile(const TCircuitControls& controls, const QString& path);
