// Roots of a real polynomial by Newton's iteration with deflation.
#pragma once

#include <array>

#include "core/extended.h"

// All n roots (n <= 7) of the polynomial with coefficients[k] the coefficient
// of s^k, into slots 1..n of rootRe and rootIm (arrays of 9, slot 0 unused).
// The coefficients are taken by value.
void FindRoots(int n, std::array<Extended, 8> coefficients, Extended* rootRe, Extended* rootIm);
