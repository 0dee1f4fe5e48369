// The shrinking-step random search over the selected element values, and the
// program's pseudo-random generator.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/extended.h"

// The generator's state: 0 at program start, never reseeded.
extern std::uint32_t RandomSeed;

// Advances RandomSeed and returns it times 2^-32, in [0, 1).
Extended UniformRandom();

// The number of threads that compute a run's tries, the run's own included
// (1, the default, computes every try in its turn on the run's thread), at
// most the processors that the process may run on.
// Tries are computed ahead of their turn, as if each were rejected, and used
// in their turn: the tries, the log, the draws, the event processing and every
// value are the same whatever the number.
void SetOptimizerJobs(int jobs);

// How long a run goes at most without processing pending events between two
// tries (ProcessPendingInput); 10 ms unless set.
void SetInputInterval(std::chrono::microseconds interval);

// The Optimize button: one whole run.
void BoptimizeClick();
// The Stop button: the optimizer stops after its current try.
void BstopClick();
