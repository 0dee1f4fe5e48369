// The shrinking-step random search over the selected element values, and the
// program's pseudo-random generator.
#pragma once

#include <cstdint>

#include "core/extended.h"

// The generator's state: 0 at program start, never reseeded.
extern std::uint32_t RandomSeed;

// Advances RandomSeed and returns it times 2^-32, in [0, 1).
Extended UniformRandom();

// The Optimize button: one whole run.
void BoptimizeClick();
// The Stop button: the optimizer stops after its current try.
void BstopClick();
