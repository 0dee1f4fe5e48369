// The ideal design dialog's window, Form2: the mode k:l:m, the three given
// elements, Apply and Update. Created hidden at start-up; the main window's
// Design button shows it without blocking, and closing it only hides it.
#pragma once

#include <array>
#include <string>

#include <QWidget>

#include "app/window_port.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Creates a child control of parent at its place in the window's client area,
// named as the window's design names it, so that tests find it by name.
template <class TControl>
TControl* PlaceControl(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* control = new TControl(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

// A label of the windows' usual height (13) with its caption.
QLabel* PlaceLabel(QWidget* parent, const char* name, const char* caption, int left, int top, int width);

// The proportional window font of both windows: 11 pixels high.
QFont WindowFont();

class TForm2 : public QWidget {
    Q_OBJECT

public:
    TForm2();

    // The Design button: shows the dialog, centred when it was hidden, and
    // brings it to the front also when it is already visible.
    void ShowAndRaise();

    std::string DesignText(TDesignBox box) const;
    bool UpdateTicked() const;

private:
    std::array<QLineEdit*, DesignBoxCount> Edits{};
    QPushButton* Bapply = nullptr;
    QCheckBox* CBupdate = nullptr;
};
