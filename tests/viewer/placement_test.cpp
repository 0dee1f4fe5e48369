// Where the viewer opens: beside the main window, the main window moved
// aside when only that leaves room, the least of the plot and log covered on
// a screen too narrow for both, and the place remembered from the last
// session, which the main window clears where it can.
#include <gtest/gtest.h>

#include <ostream>

#include "viewer/placement.h"

// How a failure shows a rectangle.
inline void PrintTo(const TWindowRect& r, std::ostream* out)
{
    *out << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
}

TEST(ArrangeViewer, BesideTheMainWindowAndClearOfItsPlotAndLog)
{
    // The main window is 953 x 680 with its frame; its plot and log take all
    // of it but the 184 pixels of boxes on its left.
    const int wide = 1000, tall = 750, smallest = 700;
    auto main = [](int left, int top) { return TWindowRect{left, top, 953, 680}; };
    auto plotAndLog = [](const TWindowRect& m) { return TWindowRect{m.Left + 184, m.Top + 30, 769, 650}; };
    struct TCase {
        const char* Why;
        TWindowRect Screen;
        TWindowRect Main;
        TWindowRect Viewer;
        int MainLeft;
    };
    const TCase cases[] = {
        {"room on the right", {0, 0, 2560, 1440}, main(100, 200), {1053, 200, wide, tall}, 100},
        {"the right narrowed to its room", {0, 0, 2560, 1440}, main(800, 100), {1753, 100, 807, tall}, 800},
        {"room on the left only", {0, 0, 2560, 1440}, main(1500, 100), {500, 100, wide, tall}, 1500},
        {"the left narrowed to its room", {0, 0, 1920, 1080}, main(967, 0), {0, 0, 967, tall}, 967},
        // Centred on a 1920 screen neither side holds 700 pixels: the main
        // window moves left by as much as the viewer lacks on the right.
        {"centred on 1920", {0, 0, 1920, 1080}, main(483, 200), {953, 200, 967, tall}, 0},
        {"more room on the left", {0, 0, 1920, 1080}, main(600, 200), {953, 200, 967, tall}, 0},
        {"room for the whole viewer", {0, 0, 2100, 1080}, main(600, 200), {1100, 200, wide, tall}, 147},
        {"a screen to the right of another", {1920, 0, 1920, 1080}, main(2403, 200), {2873, 200, 967, tall}, 1920},
        // Too narrow for both: at the edge that covers the boxes, not the plot.
        {"1366 pixels", {0, 0, 1366, 768}, main(206, 40), {0, 18, smallest, tall}, 206},
        {"a screen narrower than the viewer", {0, 0, 640, 480}, main(0, 0), {0, 0, 640, 480}, 0},
        // Moved up as far as its height needs, and never above the screen.
        {"low on the screen", {0, 0, 2560, 1080}, main(100, 600), {1053, 330, wide, tall}, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        const TArrangement a = ArrangeViewer(c.Screen, c.Main, plotAndLog(c.Main), std::nullopt, wide, tall, smallest);
        EXPECT_EQ(a.Viewer, c.Viewer);
        EXPECT_EQ(a.MainLeft, c.MainLeft);
    }
}

TEST(ArrangeViewer, ARememberedPlaceWhichTheMainWindowClearsWhereItCan)
{
    const TWindowRect screen{0, 0, 1920, 1080};
    const TWindowRect main{483, 200, 953, 680};
    const TWindowRect keepClear{667, 230, 769, 650};
    struct TCase {
        const char* Why;
        TWindowRect Remembered;
        int MainLeft;
    };
    const TCase cases[] = {
        {"clear of the main window", {1440, 100, 480, 600}, 483},
        // Last session's arrangement: the main window goes back to the left.
        {"over its right half", {953, 200, 967, 750}, 0},
        {"over its left half, the shorter way", {0, 200, 900, 750}, 900},
        {"over the whole screen's width", {0, 0, 1920, 1080}, 483},
        {"on another screen", {1920, 0, 1000, 700}, 483},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        const TArrangement a = ArrangeViewer(screen, main, keepClear, c.Remembered, 1000, 720, 700);
        EXPECT_EQ(a.Viewer, c.Remembered);
        EXPECT_EQ(a.MainLeft, c.MainLeft);
    }
}
