/*
 * Turns mouse events into the zoom of one vertical axis: a press picks the axis and saves its
 * range, moves rescale that saved range, and the release lets go.
 */
#include "viewer/axis_zoom.h"

#include <cmath>

#include <QMouseEvent>

#include <qcustomplot.h>

QCPAxis* TAxisZoom::ValueAxisAt(int x, int y) const
{
    for (QCPAxis* axis : {Plot.yAxis, Plot.yAxis2})
        if (axis->getPartAt(QPointF(x, y)) != QCPAxis::spNone)
            return axis;
    return nullptr;
}

void TAxisZoom::Zoom(QCPAxis* axis, double factor, int y) const
{
    axis->scaleRange(factor, axis->pixelToCoord(y));
    Plot.replot(QCustomPlot::rpQueuedReplot);
}

bool TAxisZoom::Drag(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        // A press of another button, or off both axes, also ends a drag in progress.
        Dragged = mouse->button() == Qt::LeftButton ? ValueAxisAt(at.x(), at.y()) : nullptr;
        if (Dragged == nullptr)
            return false;
        DragFrom = at.y();
        DragLower = Dragged->range().lower;
        DragUpper = Dragged->range().upper;
        return true;
    case QEvent::MouseMove:
        if (Dragged == nullptr)
            return false;
        // Going back to the saved range first keeps moves from compounding, and lets Zoom map
        // DragFrom to the value first grabbed.
        Dragged->setRange(DragLower, DragUpper);
        // 80 pixels up leave 0.85^2 = 0.7225 of the range; 40 down widen it by 1/0.85, about 1.18.
        Zoom(Dragged, std::pow(WheelFactor, (DragFrom - at.y()) / DragStep), DragFrom);
        return true;
    default:
        if (Dragged == nullptr)
            return false;
        Dragged = nullptr;
        return true;
    }
}
