// A study's cases on forked worker processes. Each worker is a fork of the
// program at the moment the study starts, so it holds its own copy of the
// analysis state and of the settings that earlier actions left; it takes
// cases one at a time from a counter that the workers share (an atomic add,
// no lock) and streams their figures and rows through its pipe. The parent
// hands them on in index order, so what it writes is the same, byte for
// byte, for any number of workers.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string_view>

#include "study/interruption.h"
#include "study/study_run.h"

// What a forked worker does first: Ctrl-C, which reaches the whole process
// group, is left to the parent that started it (`parent`) to hear; SIGTERM
// and SIGPIPE end it; a parent that dies takes it along, and one that died
// already ends it at once. A background worker lowers its priority (nice
// 10), so that the windows' thread gets a processor whenever it needs one.
void BecomeWorker(pid_t parent, bool background);

// Takes the next case's row (empty without Rows) and figures; false when the
// output failed, with errno saying why.
using TCaseTaker = std::function<bool(std::string_view row, const TCaseFigures& figures)>;

// Runs the shard's cases on `count` workers and gives each to take in index
// order; waiting runs at every wake-up of the parent (at least every 100 ms).
// A signal noted by the study's interruption scope, a cancel requested, a
// worker that crashes, is killed, fails or cannot be started, and a failed
// take end it early; however it ends, every worker is stopped (SIGKILL) and
// reaped before it returns.
TStudyOutcome RunOnWorkers(const TStudyRequest& request, int count, const TCaseTaker& take,
                           const std::function<void()>& waiting, const TStudyCancel* cancel = nullptr);
