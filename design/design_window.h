// The ideal design dialog's window, Form2: the mode k:l:m, the three given
// elements, Apply and Update. Created hidden at start-up; the main window's
// Design button shows it without blocking, and closing it only hides it.
#pragma once

#include <array>
#include <string>

#include <QWidget>

#include "app/shell/control_names.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    TForm2();

    // The Design button: shows the dialog, centred when it was hidden, and
    // brings it to the front also when it is already visible.
    void ShowAndRaise();

    std::string DesignText(TDesignBox box) const;
    bool UpdateTicked() const;

    // The six edit boxes, in TDesignBox order, which circuit files fill.
    const std::array<QLineEdit*, DesignBoxCount>& DesignEdits() const { return Edits; }

private:
    std::array<QLineEdit*, DesignBoxCount> Edits{};
    QPushButton* Bapply = nullptr;
    QCheckBox* CBupdate = nullptr;
};
