// The small drawing surface through which the plot and the peak marker draw.
// The window paints it onto the picture kept for the plot area; tests record
// the calls or paint onto an image.
#pragma once

#include <string>

#include "core/colour.h"

// The plot area, PaintBox1, in pixels: the size of the picture that the
// window shows and the command-line tool saves.
inline constexpr int PlotWidth = 761;
inline constexpr int PlotHeight = 321;

// A canvas without a font (a recording, the headless plot area) measures text
// as this fixed cell per character, in pixels.
inline constexpr int TextCellWidth = 6;
inline constexpr int TextCellHeight = 13;

enum class TPenStyle { Solid, Dotted };

class TCanvas {
public:
    virtual ~TCanvas() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual void SetPenColour(TColour colour) = 0;
    virtual void SetPenStyle(TPenStyle style) = 0;
    virtual void SetPenWidth(int width) = 0;
    virtual void SetBrushColour(TColour colour) = 0;
    virtual void SetFontColour(TColour colour) = 0;

    // Outlined with the pen and filled with the brush, over x1 to x2 - 1 and
    // y1 to y2 - 1: the right and bottom edges (x2, y2) lie just outside.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A line from the pen position to (x, y), which becomes the pen position.
    virtual void LineTo(int x, int y) = 0;
    // Elliptic arc in the bounding box (x1, y1)-(x2, y2), counter-clockwise
    // from the ray to (x3, y3) to the ray to (x4, y4); equal rays give the
    // whole ellipse.
    virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    // Text with its top-left corner at (x, y), on the brush colour.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
};
