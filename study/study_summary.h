// The summary of a study: how |VC3|, the energy in C3 and the peak time
// spread over the cases that gave values, how many failed, the yield of each
// condition and of all together with its confidence interval, and for a
// sweep the best cases; for a worst-case study the extremes over the
// corners beside the nominal circuit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/extended.h"
#include "study/study_run.h"

struct TValueSpread {
    std::int64_t Count = 0;  // 0 leaves every figure 0
    Extended Min, P5, Median, Mean, P95, Max;
    Extended Deviation;  // the sample standard deviation, with n - 1; 0 below two values
};

// The q-quantile of values sorted in ascending order, interpolated linearly
// between the closest ranks: at h = q*(n - 1), x[floor h] + (h - floor h)*(x[floor h + 1] - x[floor h]).
Extended Quantile(const std::vector<Extended>& sorted, Extended q);

// The spread of values given in index order; the mean sums them in that
// order, and the deviation the squares of their distances from it.
TValueSpread DescribeValues(std::vector<Extended> values);

// The standard normal's 97.5 % point, of a two-sided 95 % interval.
inline constexpr long double Wilson95 = 1.959963984540054235524594430520551527956L;

// Wilson's score interval of a share k/n (n > 0) at 95 %: with p = k/n and
// z = Wilson95, (p + z^2/(2n) -+ z*sqrt(p(1 - p)/n + z^2/(4n^2)))/(1 + z^2/n),
// held within [0, 1].
struct TShareInterval {
    Extended Low, High;
};
TShareInterval WilsonInterval(std::int64_t k, std::int64_t n);

// The summary table, as CSV lines: "quantity,min,p5,median,mean,p95,max,sd"
// and one line for each of |vc3_V|, energy_C3_percent and t_peak_s (each
// over the cases that give it), then "cases,N", "failed,N" and "flagged,N"
// (the cases with a warning); for each yield condition
// "yield(CONDITION),SHARE,LOW,HIGH,K" with the share of all cases (failed ones
// count as short) that meet it, its Wilson interval and their number, and
// with more than one the same for all together, "yield(A and B)". A sweep
// adds "max(energy_C3_percent),VALUE,INDEX,OPTIONS" and the same for |vc3_V|:
// the first case of the largest value, and its swept values as the options
// that give that circuit ("--C2 2.25e-11").
std::string FormatSummary(const TStudy& study, const std::vector<TCaseFigures>& cases);

// The summary of a worst-case study, as CSV lines:
// "quantity,nominal,min,min_corner,max,max_corner" and one line for each of
// |vc3_V|, energy_C3_percent and t_peak_s (the corners by their labels, the
// first of equal ones), then "cases,N", "failed,N", "flagged,N" and the
// yield lines.
std::string FormatWorstCaseSummary(const TStudy& study, const std::vector<TCaseFigures>& corners,
                                   const TCaseFigures& nominal);
