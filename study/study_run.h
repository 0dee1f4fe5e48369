// A study run: its cases in this process or spread over worker processes
// (study/worker_pool.h), merged in index order into the CSV rows, the
// figures and a progress bar, so the output is the same, byte for byte, for
// any number of workers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/extended.h"
#include "study/study.h"

// What the summary and the figure use of a case. Swept and Swept2 are the
// swept elements' values as used (sweeps only; Swept2 of a two-parameter
// sweep); EnergyC3 counts only with HasEnergyC3 (a case without an initial
// energy has none); Flagged, a case with a warning. Bit i of Meets is set
// when the case meets the study's yield condition i, and Margin is the
// smallest ConditionMargin over them (0 without conditions or values).
struct TCaseFigures {
    bool Failed = false;
    bool HasSwept = false;
    bool HasEnergyC3 = false;
    bool Flagged = false;
    std::uint64_t Meets = 0;  // beside the flags, in the padding before the first extended value
    Extended Swept, Vc3, EnergyC3, PeakTime;
    Extended Swept2;
    Extended Margin;
};

TCaseFigures FiguresOf(const TStudy& study, const TCaseRecord& record);

struct TStudyRequest {
    TStudy Study;
    TEditTexts Base;   // the current settings, which every case starts from
    int Jobs = 1;      // workers; 1 runs the cases in this process
    bool Rows = true;  // the CSV header and rows on the output
    // Workers at a lower priority, so that the windows of the program that
    // started them stay responsive while they take every processor.
    bool Background = false;
};

enum class TStudyEnd { Done, Failed, Interrupted };

struct TStudyOutcome {
    TStudyEnd End = TStudyEnd::Done;
    std::string Message;  // why it failed, a sentence with its full stop
    int Signal = 0;       // SIGINT or SIGTERM that interrupted it
};

// Runs the shard's cases and, with Rows, writes the CSV to `out`; unless
// `figures` is null, appends every case's figures to it in index order.
// `progress`, when not null, is a terminal that shows a progress bar.
// SIGINT and SIGTERM stop the workers and end the study as Interrupted; a
// worker that crashes, is killed or cannot be started, and a failed write,
// end it as Failed. Either way the output is incomplete.
TStudyOutcome RunStudy(const TStudyRequest& request, std::FILE* out, std::vector<TCaseFigures>* figures,
                       std::FILE* progress);

// How a study ends before its last case: interrupted by the signal that its
// interruption scope noted; failed, with message; failed at a write, with
// errno's reason; or, after a merge could not take a case, interrupted when
// a signal came meanwhile (it cuts a blocked write short), else failed at
// that write.
TStudyOutcome InterruptedStudy();
TStudyOutcome FailedStudy(std::string message);
TStudyOutcome FailedWrite();
TStudyOutcome FailedTake();
