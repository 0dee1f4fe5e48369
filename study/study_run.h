// A study's cases spread over worker processes. Each worker is a fork of the
// program at the moment the study starts, so it holds its own copy of the
// analysis state and of the settings that earlier actions left; it takes
// cases one at a time from a counter that the workers share (an atomic
// add, no lock) and streams their rows through its pipe. The parent merges
// them in index order, so the output is the same, byte for byte, for any
// number of workers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/extended.h"
#include "study/study.h"

// What the summary and the figure use of a case. Swept is the swept
// element's value as used (sweeps only).
struct TCaseFigures {
    bool Failed = false;
    bool HasSwept = false;
    Extended Swept, Vc3, EnergyC3, PeakTime;
};

TCaseFigures FiguresOf(const TStudy& study, const TCaseRecord& record);

// The cases of the study's shard: how many, and the index of the k-th.
std::int64_t ShardCaseCount(const TStudy& study);
std::int64_t ShardCaseIndex(const TStudy& study, std::int64_t k);

struct TStudyRequest {
    TStudy Study;
    TEditTexts Base;   // the current settings, which every case starts from
    int Jobs = 1;      // workers; 1 runs the cases in this process
    bool Rows = true;  // the CSV header and rows on the output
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

// The progress bar's text: cases done of all, the rate and the time left.
std::string ProgressText(std::int64_t done, std::int64_t total, double seconds);
