// The picture of a study, drawn with QCustomPlot for a report: for a sweep,
// |VC3| and the energy in C3 at the peak against the swept value; for a
// two-parameter sweep, heat maps of both over the grid with the outline of
// the yield and the largest case marked; for a tolerance or worst-case
// study, the histograms of both; for a sensitivity, a tornado chart. Needs
// the program's QApplication.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QPointF>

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

class QCustomPlot;

// The same figures on a plot of the caller's (the study window's), which
// must be fresh: the figures lay out the plot as each needs. The histograms
// mark the bounds of the yield's conditions on the quantity they show.
void DrawStudyOn(QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases);
void DrawSensitivityOn(QCustomPlot& plot, const std::vector<TElementSensitivity>& results);

// The case (its place in cases) that a click at pixel `at` of a plot drawn by
// DrawStudyOn picks: of a sweep the one whose swept value lies nearest below
// the pointer, of a grid the case of the cell, of a histogram the case whose
// value lies nearest the pointer's; -1 outside the plot's axes.
std::int64_t CaseAtPixel(const QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases,
                         QPointF at);
// The rank of the element whose bar of a tornado chart lies at pixel `at`; -1 for none.
int RankAtPixel(const QCustomPlot& plot, const std::vector<TElementSensitivity>& results, QPointF at);
