/*
 * Place restores the stored geometry if it can, then has ArrangeViewer work in frame rectangles,
 * window borders included, and applies its answer to the main window and, if nothing was restored,
 * to this one. Remember writes under the same key that Place reads, and does nothing until Place
 * has run.
 */
#include "viewer/window_place.h"

#include <optional>

#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "viewer/placement.h"

namespace {

QRect ToQRect(const TWindowRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); }
TWindowRect ToWindowRect(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

}  // namespace

TWindowPlace::TWindowPlace(QWidget& window, QString key, std::function<QRect()> keepClear)
    : Window(window), Key(std::move(key)), KeepClear(std::move(keepClear)),
      Settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zelvar"),
                                           QStringLiteral("zelvar")))
{
}

// Defined here because unique_ptr needs the complete QSettings to delete it.
TWindowPlace::~TWindowPlace() = default;

void TWindowPlace::Place()
{
    if (Placed)
        return;
    Placed = true;
    std::optional<TWindowRect> remembered;
    // An absent or unreadable entry leaves remembered empty, so the arrangement below decides the
    // place.
    if (Settings->contains(Key) && Window.restoreGeometry(Settings->value(Key).toByteArray()))
        remembered = ToWindowRect(Window.frameGeometry());
    QWidget* main = Window.parentWidget();
    if (main == nullptr)
        return;
    // Before its first show a window knows no frame of its own; the main
    // window's is the best guess of it.
    const QRect mainFrame = main->frameGeometry();
    const QSize margins = mainFrame.size() - main->geometry().size();
    const QRect keepClear = KeepClear ? KeepClear() : mainFrame;
    const QSize smallest = Window.minimumSizeHint().expandedTo(Window.minimumSize()) + margins;
    const TArrangement arrangement = ArrangeViewer(
        ToWindowRect(main->screen()->availableGeometry()), ToWindowRect(mainFrame), ToWindowRect(keepClear), remembered,
        Window.width() + margins.width(), Window.height() + margins.height(), smallest.width());
    if (arrangement.MainLeft != mainFrame.left())
        main->move(arrangement.MainLeft, mainFrame.top());
    if (!remembered) {
        const QRect frame = ToQRect(arrangement.Viewer);
        // resize takes the size without borders, move the frame's corner: with margins of 10 by
        // 40, a 1010 by 760 frame gives 1000 by 720.
        Window.resize(frame.size() - margins);
        Window.move(frame.topLeft());
    }
}

void TWindowPlace::Remember()
{
    // Moves and resizes while still hidden, Place's own included, must not overwrite the stored
    // geometry.
    if (Placed && Window.isVisible())
        Settings->setValue(Key, Window.saveGeometry());
}
