// The viewer's chart on QCustomPlot: the six traces (the currents on the
// right-hand axis), the VC3 peak's marker and label, the two cursors, the
// axes' tickers in engineering units and the legend above the curves; and
// its two looks, dark (at first) and light.
#pragma once

#include <array>

#include <QColor>
#include <QSharedPointer>

class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;
class TUnitTicker;
struct TAnalysisState;

struct TChartItems {
    std::array<QCPGraph*, 6> Traces{};  // VC1 .. IL3
    QCPGraph* PeakMarker = nullptr;
    QCPItemText* PeakLabel = nullptr;
    std::array<QCPItemStraightLine*, 2> CursorLines{};
    std::array<QCPItemText*, 2> CursorLabels{};
    QSharedPointer<TUnitTicker> TimeTicker, VoltTicker, AmpereTicker;
};

// Sets up an empty plot for the viewer and makes its items: drag to pan,
// fast polylines, the C locale for the tick labels, the cursors hidden.
TChartItems SetUpChart(QCustomPlot* plot);

struct TTheme {
    QColor Background, Axis, Grid, Text, Legend, Hidden, Marker;
    std::array<QColor, 2> Cursor;
};

const TTheme& ViewerTheme(bool dark);

// Labels the volts' or the amperes' axis "quantity (prefix unit)" for its
// range, and names its traces in the legend with the same unit: "IL1 (mA)".
// The names are the model's, or OutputLooks' before there is one.
void LabelValueAxis(QCustomPlot* plot, const TChartItems& items, bool currents, const TAnalysisState* model);

// The background, the three axes and their grids, the legend's frame and the
// zoom rectangle in theme's colours; the traces and items are the window's.
void StylePlot(QCustomPlot* plot, const TTheme& theme);
