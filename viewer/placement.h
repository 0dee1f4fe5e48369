// Where the viewer opens, the first time in a session: beside the main
// window, so that the two are seen together, and never over the main
// window's plot and log where the screen leaves room.
//
// Rectangles are windows' frames in screen pixels, their right and bottom
// edges exclusive.
#pragma once

#include <optional>

struct TWindowRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    friend bool operator==(const TWindowRect&, const TWindowRect&) = default;
};

// The viewer's frame, and where the main window's frame moves to (its left
// edge; it stays at its height).
struct TArrangement {
    TWindowRect Viewer;
    int MainLeft = 0;
};

// Without a place remembered from an earlier session, the viewer of the
// given size goes into the room to the right of the main window, else to its
// left, and is narrowed to the room, down to its smallest width. Where
// neither side holds that, but the screen holds both windows side by side,
// the main window moves left just enough for the viewer on its right (as
// wide as it asks, or the screen's width beside the main window). On a
// screen too narrow even
// for that, the viewer keeps its smallest width at the screen's edge that
// covers less of the plot and log (`keepClear`). It stands at the main
// window's height, moved up as far as its height needs, as tall as the
// screen at most.
//
// With a remembered place, the viewer goes there (the window system keeps it
// on a screen); where it covers the main window, the main window moves
// sideways the shortest way that clears it and keeps it on the screen, or
// stays where it is if none does.
TArrangement ArrangeViewer(const TWindowRect& screen, const TWindowRect& main, const TWindowRect& keepClear,
                           const std::optional<TWindowRect>& remembered, int width, int height, int smallestWidth);
