// The summary of a study as the study window shows it: the table that
// zelvar-cli --summary prints, read back, each figure in real units with the
// digits that the cases' values carry.
#pragma once

#include <string>
#include <vector>

#include "study_view/study_sheet.h"

struct TSummaryLine {
    std::string Title;               // "|VC3|", "Cases", "Yield"
    std::vector<std::string> Cells;  // one per figure of a quantity; one for a count
};

struct TSummaryTable {
    std::vector<std::string> Figures;      // "min", "p5", "median", ... as the summary's header names them
    std::vector<TSummaryLine> Quantities;  // |VC3|, the energy in C3, the peak time
    std::vector<TSummaryLine> Counts;      // the cases, the failed and warned ones, the yields, a sweep's best cases
};

// The summary text (FormatSummary's or FormatWorstCaseSummary's) of the
// sheet's cases, shown: each quantity's figures to the largest uncertainty
// of its values among the sheet's rows (a worst case's corners as their
// labels); each yield as a percentage to one case in all, with the count of
// cases that meet it and its 95 % interval ("95.98 % (9598 of 10000), 95 %
// interval 95.58 % to 96.35 %"); a sweep's best cases with their index and
// options ("99.3304 % at case 23 (--C2 2.15e-11)").
TSummaryTable ShowSummary(const std::string& summary, const TStudySheet& sheet);
