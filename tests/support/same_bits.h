// Bit-for-bit equality of extended values, for results that must come out
// exactly the same: unlike ==, it tells -0 from +0 and compares NaNs too.
#pragma once

#include <cstring>

#include "core/extended.h"

// The ten bytes of the 80-bit value, without the padding of the long double.
inline bool SameBits(Extended a, Extended b) { return std::memcmp(&a.v, &b.v, 10) == 0; }
