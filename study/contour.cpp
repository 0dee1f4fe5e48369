#include "study/contour.h"

#include <array>
#include <utility>

namespace {

struct TPoint {
    long double I, J;
};

}  // namespace

std::vector<TContourPiece> ContourPieces(const std::vector<long double>& values, const std::vector<bool>& known,
                                         int rows, int columns, long double level)
{
    std::vector<TContourPiece> pieces;
    auto at = [&](int i, int j) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + j; };
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < columns; ++j) {
            // The corners counter-clockwise from (i, j), and the edges between them.
            const std::array<std::pair<int, int>, 4> corner = {{{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
            std::array<long double, 4> v{};
            bool complete = true;
            int mask = 0;
            for (int c = 0; c < 4; ++c) {
                const std::size_t k = at(corner[c].first, corner[c].second);
                complete = complete && known[k];
                v[c] = values[k];
                mask |= (v[c] >= level ? 1 : 0) << c;
            }
            if (!complete || mask == 0 || mask == 15)
                continue;
            // Where edge c (between corners c and c + 1) crosses the level,
            // measured from its first corner in grid order, so that the
            // neighbouring cell finds the very same point on the edge they share.
            auto crossing = [&](int c) {
                int a = c, b = (c + 1) % 4;
                if (corner[b] < corner[a])
                    std::swap(a, b);
                const long double t = (level - v[a]) / (v[b] - v[a]);
                return TPoint{corner[a].first + t * (corner[b].first - corner[a].first),
                              corner[a].second + t * (corner[b].second - corner[a].second)};
            };
            auto add = [&pieces](TPoint a, TPoint b) { pieces.push_back({a.I, a.J, b.I, b.J}); };
            // The edges that the level crosses: between corners on different sides.
            std::array<int, 4> crossed{};
            int n = 0;
            for (int c = 0; c < 4; ++c)
                if (((mask >> c) & 1) != ((mask >> ((c + 1) % 4)) & 1))
                    crossed[n++] = c;
            if (n == 2) {
                add(crossing(crossed[0]), crossing(crossed[1]));
                continue;
            }
            // A saddle: corners 0 and 2 on one side, 1 and 3 on the other. The
            // mean decides whether 0 and 2 are joined through the middle.
            const bool middleAbove = (v[0] + v[1] + v[2] + v[3]) / 4 >= level;
            const bool zeroAbove = (mask & 1) != 0;
            if (middleAbove == zeroAbove) {
                // 0 and 2 joined: the level cuts off corners 1 and 3.
                add(crossing(0), crossing(1));
                add(crossing(2), crossing(3));
            } else {
                add(crossing(3), crossing(0));
                add(crossing(1), crossing(2));
            }
        }
    return pieces;
}
