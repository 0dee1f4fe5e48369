/*
 * Sends error texts through a replaceable function, by default Qt's modal critical box, under one
 * fixed title.
 */
#include "app/error_box.h"

#include <QMessageBox>

#include "app/shell/window_port.h"

TErrorReporter ErrorReporter = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
};

void ReportError(QWidget* parent, const QString& text) { ErrorReporter(parent, QLatin1String(ApplicationTitle), text); }
