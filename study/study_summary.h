// The summary of a study: how |VC3|, the energy in C3 and the peak time spread
// over the cases that gave values, how many failed, and the yield.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/extended.h"
#include "study/study_run.h"

struct TValueSpread {
    std::int64_t Count = 0;  // 0 leaves every figure 0
    Extended Min, P5, Median, Mean, P95, Max;
};

// The q-quantile of values sorted in ascending order, interpolated linearly
// between the closest ranks: at h = q*(n - 1), x[floor h] + (h - floor h)*(x[floor h + 1] - x[floor h]).
Extended Quantile(const std::vector<Extended>& sorted, Extended q);

// The spread of values given in index order; the mean sums them in that order.
TValueSpread DescribeValues(std::vector<Extended> values);

// The summary table, as CSV lines: "quantity,min,p5,median,mean,p95,max" and
// one line for each of |vc3_V|, energy_C3_percent and t_peak_s (each over
// the cases that give it), then "cases,N", "failed,N" and "flagged,N" (the
// cases with a warning); with a yield bound X, "yield(energy_C3_percent>=X),S"
// for the share S of all cases (failed ones and those without an energy
// count as below) with energy_C3_percent >= X.
std::string FormatSummary(const std::vector<TCaseFigures>& cases, const Extended* yieldBound);
