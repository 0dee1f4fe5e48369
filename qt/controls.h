// Placing the controls of both windows: each child control at its fixed place
// in the client area, named as the windows' tables name it.
#pragma once

#include <QFont>
#include <QLatin1String>
#include <QWidget>

class QLabel;
class QLineEdit;
class QString;

// Creates a child control of parent at its place in the window's client area,
// with its control name (Ec1, Bplot...) as object name, so that tests find it.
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

// Writes text into an edit box so that it shows from its first character: a
// value longer than the box shows its leading digits, not its tail.
void SetBoxText(QLineEdit* box, const QString& text);
