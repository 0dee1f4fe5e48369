/*
 * Keeps drawing calls as a list of operations instead of painting them, so that they can be
 * painted later on another canvas. Each drawing method appends one operation with its arguments;
 * the setters, MoveTo and LineTo also update CurrentSettings, which outlives the list. Restart
 * empties the list but first carries those settings over, and ReplayCanvas walks the list in order
 * and repeats it on a target.
 */
#include "plot/recording_canvas.h"

void TRecordingCanvas::Restart()
{
    Calls.clear();
    const TCanvasSettings fresh;
    // A copy, because the setters below write CurrentSettings while they record. Only what differs
    // from a default TCanvasSettings is recorded again, so the new list gives the same settings
    // only on a target that starts from those defaults.
    const TCanvasSettings now = CurrentSettings;
    if (now.PenColour != fresh.PenColour)
        SetPenColour(now.PenColour);
    if (now.PenStyle != fresh.PenStyle)
        SetPenStyle(now.PenStyle);
    if (now.PenWidth != fresh.PenWidth)
        SetPenWidth(now.PenWidth);
    if (now.BrushColour != fresh.BrushColour)
        SetBrushColour(now.BrushColour);
    if (now.FontColour != fresh.FontColour)
        SetFontColour(now.FontColour);
    if (now.PenX != fresh.PenX || now.PenY != fresh.PenY)
        MoveTo(now.PenX, now.PenY);
}

// Recorded even when the colour is already set: the setters drop no duplicates.
void TRecordingCanvas::SetPenColour(TColour colour)
{
    CurrentSettings.PenColour = colour;
    Calls.push_back({.Kind = TCanvasOpKind::SetPenColour, .Colour = colour});
}

void TRecordingCanvas::SetPenStyle(TPenStyle style)
{
    CurrentSettings.PenStyle = style;
    Calls.push_back({.Kind = TCanvasOpKind::SetPenStyle, .Style = style});
}

void TRecordingCanvas::SetPenWidth(int width)
{
    CurrentSettings.PenWidth = width;
    Calls.push_back({.Kind = TCanvasOpKind::SetPenWidth, .Ints = {width}});
}

void TRecordingCanvas::SetBrushColour(TColour colour)
{
    CurrentSettings.BrushColour = colour;
    Calls.push_back({.Kind = TCanvasOpKind::SetBrushColour, .Colour = colour});
}

void TRecordingCanvas::SetFontColour(TColour colour)
{
    CurrentSettings.FontColour = colour;
    Calls.push_back({.Kind = TCanvasOpKind::SetFontColour, .Colour = colour});
}

// Changes no setting and leaves the pen position alone, so nothing of it survives a Restart.
void TRecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Calls.push_back({.Kind = TCanvasOpKind::Rectangle, .Ints = {x1, y1, x2, y2}});
}

void TRecordingCanvas::MoveTo(int x, int y)
{
    CurrentSettings.PenX = x;
    CurrentSettings.PenY = y;
    Calls.push_back({.Kind = TCanvasOpKind::MoveTo, .Ints = {x, y}});
}

void TRecordingCanvas::LineTo(int x, int y)
{
    // The line's end becomes the pen position, so after a Restart between two segments the next
    // LineTo still starts where the last one ended.
    CurrentSettings.PenX = x;
    CurrentSettings.PenY = y;
    Calls.push_back({.Kind = TCanvasOpKind::LineTo, .Ints = {x, y}});
}

void TRecordingCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Calls.push_back({.Kind = TCanvasOpKind::Arc, .Ints = {x1, y1, x2, y2, x3, y3, x4, y4}});
}

void TRecordingCanvas::TextOut(int x, int y, const std::string& text)
{
    Calls.push_back({.Kind = TCanvasOpKind::TextOut, .Ints = {x, y}, .Text = text});
}

int TRecordingCanvas::TextWidth(const std::string& text)
{
    // A fixed cell for each byte, whatever the font: a label of 4 bytes is 4 * TextCellWidth wide.
    // No real canvas is asked.
    const int width = TextCellWidth * static_cast<int>(text.size());
    Calls.push_back({.Kind = TCanvasOpKind::TextWidth, .Ints = {width}, .Text = text});
    return width;
}

int TRecordingCanvas::TextHeight(const std::string& text)
{
    Calls.push_back({.Kind = TCanvasOpKind::TextHeight, .Ints = {TextCellHeight}, .Text = text});
    return TextCellHeight;
}

void ReplayCanvas(const TRecordingCanvas& recording, TCanvas& target)
{
    for (const TCanvasOp& op : recording.Ops()) {
        const std::array<int, 8>& n = op.Ints;
        switch (op.Kind) {
        case TCanvasOpKind::SetPenColour:
            target.SetPenColour(op.Colour);
            break;
        case TCanvasOpKind::SetPenStyle:
            target.SetPenStyle(op.Style);
            break;
        case TCanvasOpKind::SetPenWidth:
            target.SetPenWidth(n[0]);
            break;
        case TCanvasOpKind::SetBrushColour:
            target.SetBrushColour(op.Colour);
            break;
        case TCanvasOpKind::SetFontColour:
            target.SetFontColour(op.Colour);
            break;
        case TCanvasOpKind::Rectangle:
            target.Rectangle(n[0], n[1], n[2], n[3]);
            break;
        case TCanvasOpKind::MoveTo:
            target.MoveTo(n[0], n[1]);
            break;
        case TCanvasOpKind::LineTo:
            target.LineTo(n[0], n[1]);
            break;
        case TCanvasOpKind::Arc:
            target.Arc(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
            break;
        case TCanvasOpKind::TextOut:
            target.TextOut(n[0], n[1], op.Text);
            break;
        // Measurements draw nothing, and their results went to the caller while recording. Text
        // therefore stays at the recorded coordinates, even where the target's own font measures
        // differently.
        case TCanvasOpKind::TextWidth:
        case TCanvasOpKind::TextHeight:
            break;
        }
    }
}
