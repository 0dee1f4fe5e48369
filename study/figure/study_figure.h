// The picture of a study, drawn with QCustomPlot for a report: for a sweep,
// |VC3| and the energy in C3 at the peak against the swept value; for a
// tolerance study, the histograms of both. Needs the program's QApplication.
#pragma once

#include <string>
#include <vector>

#include "study/study.h"
#include "study/study_run.h"

inline constexpr int StudyFigureWidth = 1200;
inline constexpr int StudyFigureHeight = 640;

// The figure of the study's cases (in index order) as the bytes of a PNG
// file, StudyFigureWidth x StudyFigureHeight pixels; empty if it cannot be drawn.
std::string DrawStudyFigure(const TStudy& study, const std::vector<TCaseFigures>& cases);
