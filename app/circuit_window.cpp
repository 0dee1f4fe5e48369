/*
 * Moves circuit settings between the widgets, a TCircuit and a file. Opening loads the whole file
 * first, then lays its lines over a capture of the present widgets, so a setting the file omits
 * keeps its value. Saving formats a capture in memory before the target is touched. Both report by
 * text, where an empty string means success.
 */
#include "app/circuit_window.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "core/file_replace.h"
#include "qt/file_dialog.h"
#include "qt/qt_convert.h"

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

void SetText(QLineEdit* edit, const std::string& text)
{
    edit->setText(FromUtf8(text));
    // setText leaves the cursor at the end, which would scroll a text longer than the box to its
    // tail.
    edit->setCursorPosition(0);
}

}  // namespace

TCircuit CaptureCircuit(const TCircuitControls& controls)
{
    TCircuit circuit;
    for (int i = 0; i < EditBoxCount; ++i)
        circuit.EditTexts[i] = Utf8(controls.Edits[i]->text());
    for (int i = 0; i < DesignBoxCount; ++i)
        circuit.DesignTexts[i] = Utf8(controls.DesignEdits[i]->text());
    for (int i = 0; i < ElementCount; ++i)
        circuit.Selected[i] = controls.Elements->item(i)->isSelected();
    // With no button checked, Criterion keeps the value a new TCircuit has.
    for (int i = 0; i < static_cast<int>(controls.Criteria.size()); ++i)
        if (controls.Criteria[i]->isChecked())
            circuit.Criterion = i;
    return circuit;
}

void ShowCircuit(const TCircuitControls& controls, const TCircuit& circuit)
{
    for (int i = 0; i < EditBoxCount; ++i)
        SetText(controls.Edits[i], circuit.EditTexts[i]);
    for (int i = 0; i < DesignBoxCount; ++i)
        SetText(controls.DesignEdits[i], circuit.DesignTexts[i]);
    for (int i = 0; i < ElementCount; ++i)
        controls.Elements->item(i)->setSelected(circuit.Selected[i]);
    // Criterion indexes the array directly, so it must lie in 0..3.
    controls.Criteria[circuit.Criterion]->setChecked(true);
}

void ApplyCircuitLines(const TCircuitControls& controls, const std::vector<TCircuitLine>& lines)
{
    TCircuit circuit = CaptureCircuit(controls);
    for (const TCircuitLine& line : lines)
        ApplySetting(circuit, line.Setting, line.Text);
    ShowCircuit(controls, circuit);
}

QString OpenCircuitFile(const TCircuitControls& controls, const QString& path)
{
    std::string error;
    const std::vector<TCircuitLine> lines = LoadCircuitFile(QFile::encodeName(path).toStdString(), error);
    if (!error.empty())
        return FromUtf8(error);
    ApplyCircuitLines(controls, lines);
    return {};
}

QString SaveCircuitFile(const TCircuitControls& controls, const QString& path)
{
    std::string error;
    const std::string file = FormatCircuit(CaptureCircuit(controls), error);
    if (!error.empty())
        return WriteFailureText("circuit", path, FromUtf8(error));
    // The result is an error number, 0 for success; the refusal above carries its reason as text
    // instead.
    const int failure = WriteNamedFile(QFile::encodeName(path).toStdString(), file);
    if (failure != 0)
        return WriteFailureText("circuit", path, failure);
    return {};
}
