// The plot area, PaintBox1: it only shows the picture that the handlers drew
// through the canvas, and the readout of the column under the pointer in a
// tooltip. A new size or device pixel ratio is reported to the window, which
// draws the picture again.
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class TPlotPicture;

class TPaintBox : public QWidget {
public:
    TPaintBox(QWidget* parent, const TPlotPicture& picture);

    // Called when the area gets a new size (also at its first show) or is
    // shown at another device pixel ratio.
    std::function<void()> Resized;
    // The readout's text for pixel column x; empty where there is none.
    std::function<QString(int x)> ReadoutAt;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const TPlotPicture& Picture;
};
