/*
 * Clamps a coordinate before rounding, so huge values never reach RoundEven.
 */
#include "plot/scales.h"

std::int32_t ClampPixel(Extended v)
{
    if (v > Extended(5000))
        return 5000;
    if (v < Extended(-5000))
        return -5000;
    return RoundEven(v);
}
