// The program's error box: every failure that the windows report goes
// through ErrorReporter, which tests replace to read the title and the text.
#pragma once

#include <functional>

#include <QString>

class QWidget;

// Shows the box over parent. The default is a critical message box (stop
// icon).
using TErrorReporter = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
extern TErrorReporter ErrorReporter;

// The box titled as every box of the program is, "Zelvar coil optimizer".
void ReportError(QWidget* parent, const QString& text);
