// The picture of a study, drawn with QCustomPlot for a report: for a sweep,
// |VC3| and the energy in C3 at the peak against the swept value; for a
// two-parameter sweep, heat maps of both over the grid with the outline of
// the yield and the largest case marked; for a tolerance or worst-case
// study, the histograms of both; for a sensitivity, a tornado chart. Needs
// the program's QApplication.
#pragma once

#include <string>
#include <vector>

#include "study/sensitivity.h"
#include "study/study.h"
#include "study/study_run.h"

inline constexpr int StudyFigureWidth = 1200;
inline constexpr int StudyFigureHeight = 640;

// The figure of the study's cases (in index order) as the bytes of a PNG
// file, StudyFigureWidth x StudyFigureHeight pixels; empty if it cannot be drawn.
std::string DrawStudyFigure(const TStudy& study, const std::vector<TCaseFigures>& cases);

// The tornado chart of a sensitivity, the same size: for each element, in
// rank order from the top, a bar of its effect on the energy in C3 and one
// of its effect on |VC3| (RelativeEffect, in % per % of the element or per
// ohm for an element at 0); empty if it cannot be drawn.
std::string DrawSensitivityFigure(const std::vector<TElementSensitivity>& results);
