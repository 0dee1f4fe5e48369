// The outline of a level on a grid of samples: where a value sampled at the
// grid's points crosses the level, as straight pieces by marching squares,
// each end placed on a cell's edge by linear interpolation between the two
// samples there. The two-parameter sweep's picture draws it around the
// cases that meet the yield.
#pragma once

#include <vector>

struct TContourPiece {
    // Ends in grid coordinates: (i, j) is the sample of row i, column j, and
    // a fraction between two rows or columns lies on the edge between them.
    long double I1, J1, I2, J2;
};

// The pieces where values (rows*columns samples, row by row) cross level;
// known[k] false leaves out every cell that sample k is a corner of. A
// sample equal to the level counts as above it. A cell whose corners
// alternate above and below (a saddle) is split by the mean of its corners.
std::vector<TContourPiece> ContourPieces(const std::vector<long double>& values, const std::vector<bool>& known,
                                         int rows, int columns, long double level);
