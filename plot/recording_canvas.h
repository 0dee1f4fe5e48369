// A canvas that keeps every call made on it, in order, so that tests can read
// what was drawn and the window can replay a picture onto another surface
// (an SVG file). It draws nothing itself.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/canvas.h"

// What a fresh canvas holds before the first call, and so the plot area when
// the window opens: a solid black pen of width 1, a white brush, black text,
// the pen position at the origin.
struct TCanvasSettings {
    TColour PenColour = Black;
    TPenStyle PenStyle = TPenStyle::Solid;
    int PenWidth = 1;
    TColour BrushColour = White;
    TColour FontColour = Black;
    int PenX = 0;
    int PenY = 0;
};

// clang-format off
enum class TCanvasOpKind {
    SetPenColour, SetPenStyle, SetPenWidth, SetBrushColour, SetFontColour,
    Rectangle, MoveTo, LineTo, Arc, TextOut, TextWidth, TextHeight,
};
// clang-format on

// One call: the integers in argument order (for TextWidth and TextHeight the
// measure returned), the colour of a colour setting, the style of
// SetPenStyle, the text of a text call. A fixed array keeps a recorded line
// from allocating.
struct TCanvasOp {
    TCanvasOpKind Kind = TCanvasOpKind::MoveTo;
    std::array<int, 8> Ints{};
    TColour Colour{};
    TPenStyle Style = TPenStyle::Solid;
    std::string Text{};
};

class TRecordingCanvas : public TCanvas {
public:
    // Text measures the fixed text cell per character, so that label places
    // are predictable in tests.
    explicit TRecordingCanvas(int width = PlotWidth, int height = PlotHeight) : AreaWidth(width), AreaHeight(height) {}

    const std::vector<TCanvasOp>& Ops() const { return Calls; }
    // The pen, brush, font colour and pen position after the calls so far.
    const TCanvasSettings& Settings() const { return CurrentSettings; }
    // Forgets the calls so far but keeps their outcome: the recording starts
    // with the calls that bring a fresh canvas to the current settings.
    void Restart();
    void Clear() { Calls.clear(); }

    int Width() const override { return AreaWidth; }
    int Height() const override { return AreaHeight; }
    void SetPenColour(TColour colour) override;
    void SetPenStyle(TPenStyle style) override;
    void SetPenWidth(int width) override;
    void SetBrushColour(TColour colour) override;
    void SetFontColour(TColour colour) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;

private:
    int AreaWidth;
    int AreaHeight;
    TCanvasSettings CurrentSettings;
    std::vector<TCanvasOp> Calls;
};

// Makes on `target` every drawing and setting call of `recording`, in order;
// the measures are not repeated.
void ReplayCanvas(const TRecordingCanvas& recording, TCanvas& target);
