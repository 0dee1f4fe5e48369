/*
 * Counts the affinity mask's processors, falling back to the standard library's figure, then to 1.
 */
#include "core/processors.h"

#include <sched.h>

#include <thread>

int AvailableProcessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    // Reached, for one, when the kernel's mask is wider than cpu_set_t.
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}
