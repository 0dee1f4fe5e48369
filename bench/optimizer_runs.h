// What the optimizer benchmarks share: the lossy circuit they optimize and
// the reading of a run's summary line.
#pragma once

#include <array>
#include <string>

#include <benchmark/benchmark.h>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "optimize/optimizer.h"

// R1, R2, R3 of a few ohms, C2 and L2 off their lossless design.
inline void MakeLossy(THeadlessWindow& window)
{
    window.SetEditText(TEditBox::Er1, "4");
    window.SetEditText(TEditBox::Er2, "3");
    window.SetEditText(TEditBox::Er3, "2");
    window.SetEditText(TEditBox::Ec2, "18e-12");
    window.SetEditText(TEditBox::El2, "90e-3");
    for (int item : {1, 3, 4, 7})  // L1, C2, L2, L3
        window.Selected[item] = true;
}

// The counts of the run's summary line "Optimization complete. T tries, A accepted.".
inline const std::string* SummaryOf(const THeadlessWindow& window)
{
    for (const std::string& line : window.Log)
        if (line.rfind("Optimization complete. ", 0) == 0)
            return &line;
    return nullptr;
}

inline int TriesOf(const THeadlessWindow& window)
{
    const std::string* line = SummaryOf(window);
    return line != nullptr ? std::stoi(line->substr(23)) : -1;
}

inline int AcceptedOf(const THeadlessWindow& window)
{
    const std::string* line = SummaryOf(window);
    return line != nullptr ? std::stoi(line->substr(line->find(" tries, ") + 8)) : -1;
}

struct TRunCounts {
    int Tries = -1;
    int Accepted = -1;
};

// Times whole Optimize runs on the installed window, each from the same
// texts, state and seed; what the last run counted.
inline TRunCounts TimeRuns(benchmark::State& bench, THeadlessWindow& window)
{
    const std::array<std::string, EditBoxCount> start = window.EditTexts;
    TRunCounts counts;
    for (auto _ : bench) {
        bench.PauseTiming();
        State = TAnalysisState{};
        window.EditTexts = start;
        window.Log.clear();
        RandomSeed = 0;
        bench.ResumeTiming();
        BoptimizeClick();
        bench.PauseTiming();
        counts.Tries = TriesOf(window);
        counts.Accepted = AcceptedOf(window);
        bench.ResumeTiming();
    }
    return counts;
}
