/*
 * Integer geometry on window frames; nothing here moves a window, the results are handed back for
 * that. A remembered frame is kept as it is and the main window gives way to it. Otherwise the
 * placements are tried in a fixed order, each when those before it lack room, so the order of the
 * branches is the order of preference.
 */
#include "viewer/placement.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The shared area in square pixels, 0 for frames that merely touch. Both extents are tested, since
// two negative ones would multiply to a positive area.
long long Overlap(const TWindowRect& a, const TWindowRect& b)
{
    const long long w = std::min(a.Right(), b.Right()) - std::max(a.Left, b.Left);
    const long long h = std::min(a.Bottom(), b.Bottom()) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The main window's left edge, moved the shortest way that clears the
// viewer and keeps the main window on the screen; unchanged if none does.
int ClearedMainLeft(const TWindowRect& screen, const TWindowRect& main, const TWindowRect& viewer)
{
    if (Overlap(main, viewer) == 0)
        return main.Left;
    int best = main.Left;
    int shortest = -1;
    // For a main window at 600, 800 wide, and a viewer from 500 to 900 on a screen from 0 to 1920,
    // the candidates are 900 and -300; the second leaves the screen, so 900 is taken.
    for (const int left : {viewer.Right(), viewer.Left - main.Width}) {
        if (left < screen.Left || left + main.Width > screen.Right())
            continue;
        const int shift = std::abs(left - main.Left);
        // -1 stands for no candidate yet; on a tie the place right of the viewer stays.
        if (shortest < 0 || shift < shortest) {
            shortest = shift;
            best = left;
        }
    }
    return best;
}

}  // namespace

TArrangement ArrangeViewer(const TWindowRect& screen, const TWindowRect& main, const TWindowRect& keepClear,
                           const std::optional<TWindowRect>& remembered, int width, int height, int smallestWidth)
{
    if (remembered)
        return {*remembered, ClearedMainLeft(screen, main, *remembered)};

    TArrangement arrangement{{0, 0, 0, std::min(height, screen.Height)}, main.Left};
    TWindowRect& viewer = arrangement.Viewer;
    // On a screen from 0 to 1080, a main window at 300 and a viewer 900 high give min(300, 180) =
    // 180.
    viewer.Top = std::max(screen.Top, std::min(main.Top, screen.Bottom() - viewer.Height));
    const int rightRoom = screen.Right() - main.Right();
    const int leftRoom = main.Left - screen.Left;
    if (rightRoom >= smallestWidth) {
        viewer.Width = std::min(width, rightRoom);
        viewer.Left = main.Right();
    } else if (leftRoom >= smallestWidth) {
        viewer.Width = std::min(width, leftRoom);
        viewer.Left = main.Left - viewer.Width;
    } else if (screen.Width - main.Width >= smallestWidth) {
        // With a 1920 screen, a 1200 main window at 360 and a smallest width of 400, each side has
        // 360 and fails, but 720 are free in total. A viewer asking for 700 puts the main window
        // at 20 and itself at 1220.
        viewer.Width = std::min(width, screen.Width - main.Width);
        arrangement.MainLeft = screen.Right() - viewer.Width - main.Width;
        viewer.Left = arrangement.MainLeft + main.Width;
    } else {
        viewer.Width = std::min(smallestWidth, screen.Width);
        TWindowRect atRight = viewer;
        viewer.Left = screen.Left;
        atRight.Left = screen.Right() - atRight.Width;
        // Equal overlaps leave the viewer at the left edge.
        if (Overlap(atRight, keepClear) < Overlap(viewer, keepClear))
            viewer = atRight;
    }
    return arrangement;
}
