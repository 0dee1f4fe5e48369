// How many processors this process may run on.
#pragma once

// The processors of the process's affinity mask (so that a run pinned with
// taskset counts only those), at least 1.
int AvailableProcessors();

// The most workers that --jobs and ZELVAR_JOBS accept.
inline constexpr int MaxJobs = 4096;
