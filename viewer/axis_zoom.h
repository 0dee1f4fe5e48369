// The viewer's value axes zoomed on their own: over an axis (its line, tick
// labels or title) the wheel zooms that axis about the pointer, and a drag
// along it zooms it about where the drag began, up in and down out, as the
// wheel's steps do.
#pragma once

class QCPAxis;
class QCustomPlot;
class QEvent;

class TAxisZoom {
public:
    // One wheel step (120 units) scales a range by this factor; a drag of
    // DragStep pixels by the same.
    static constexpr double WheelFactor = 0.85;
    static constexpr double DragStep = 40;

    explicit TAxisZoom(QCustomPlot& plot) : Plot(plot) {}

    // The value axis at a point of the plot, or null.
    QCPAxis* ValueAxisAt(int x, int y) const;
    // Scales axis by factor about the value at pixel row y, and redraws.
    void Zoom(QCPAxis* axis, double factor, int y) const;
    // A mouse event of the plot that drags a value axis: taken (true), so
    // that the plot's own drag of an axis does not pan it meanwhile.
    bool Drag(QEvent* event);

private:
    QCustomPlot& Plot;
    QCPAxis* Dragged = nullptr;
    int DragFrom = 0;
    double DragLower = 0, DragUpper = 0;
};
