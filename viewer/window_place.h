// Where a window opens beside the main window (its parent), and the size and
// place it is left at, which the next session opens it with (QSettings,
// ~/.config/zelvar/zelvar.conf): the Qt side of viewer/placement.h.
#pragma once

#include <functional>
#include <memory>

#include <QRect>
#include <QString>

class QSettings;
class QWidget;

class TWindowPlace {
public:
    // window: a window of its own whose parent is the main window; key: where
    // its geometry is kept; keepClear: the part of the main window (in
    // screen coordinates) to leave in sight.
    TWindowPlace(QWidget& window, QString key, std::function<QRect()> keepClear);
    ~TWindowPlace();

    // Before the first show of a session: the remembered place, or beside
    // the main window (viewer/placement.h), which may move aside. Once only.
    void Place();
    // After a move or resize: the place to open at next time, once placed and
    // shown.
    void Remember();

private:
    QWidget& Window;
    QString Key;
    std::function<QRect()> KeepClear;
    std::unique_ptr<QSettings> Settings;
    bool Placed = false;
};
