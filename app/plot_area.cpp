#include "app/plot_area.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "qt/qt_canvas.h"

TPaintBox::TPaintBox(QWidget* parent, const TPlotPicture& picture) : QWidget(parent), Picture(picture)
{
    setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    // A screen of another density (the window moved, the scale changed)
    // needs the picture drawn again at that density.
    if (devicePixelRatioF() != Picture.devicePixelRatio() && Resized)
        Resized();
    QPainter painter(this);
    painter.drawImage(0, 0, Picture.screenImage());
}

void TPaintBox::resizeEvent(QResizeEvent*)
{
    if (Resized)
        Resized();
}

// Computed for the column under the pointer, shown over the picture: no
// repaint, no handler.
void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QString text = ReadoutAt ? ReadoutAt(static_cast<int>(std::floor(event->position().x()))) : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void TPaintBox::leaveEvent(QEvent*) { QToolTip::hideText(); }
