/*
 * Builds the plot's parts once, then restyles and relabels them as often as needed. SetUpChart
 * comes first, since LabelValueAxis works through the tickers and traces in the TChartItems it
 * returns. The plot owns the graphs and items, so those pointers are valid while it lives and they
 * are not removed; the tickers are shared between the axes and TChartItems. None of the functions
 * replots, so a change shows at the next replot.
 */
#include "viewer/viewer_chart.h"

#include <qcustomplot.h>

#include "analysis/analysis_state.h"
#include "qt/qt_convert.h"
#include "viewer/measured_number.h"
#include "viewer/readouts.h"
#include "viewer/unit_ticker.h"

namespace {

// The colours are given by position, in the order of TTheme's members: background, axis, grid,
// text, legend, hidden, marker, then the two cursors. Exchanging two of them, or reordering the
// members, still compiles.
const TTheme DarkTheme{
    QColor(0, 0, 0),      QColor(200, 200, 200), QColor(70, 70, 70),    QColor(255, 255, 255),
    QColor(0, 0, 0, 200), QColor(110, 110, 110), QColor(255, 255, 255), {QColor(0, 200, 255), QColor(255, 80, 255)}};
const TTheme LightTheme{QColor(255, 255, 255),
                        QColor(0, 0, 0),
                        QColor(215, 215, 215),
                        QColor(0, 0, 0),
                        QColor(255, 255, 255, 220),
                        QColor(170, 170, 170),
                        QColor(0, 0, 0),
                        {QColor(0, 90, 200), QColor(170, 0, 170)}};

void StyleAxis(QCPAxis* axis, const TTheme& theme)
{
    axis->setBasePen(QPen(theme.Axis));
    axis->setTickPen(QPen(theme.Axis));
    axis->setSubTickPen(QPen(theme.Axis));
    axis->setTickLabelColor(theme.Text);
    axis->setLabelColor(theme.Text);
    axis->grid()->setPen(QPen(theme.Grid, 1, Qt::DotLine));
    axis->grid()->setZeroLinePen(QPen(theme.Grid, 1, Qt::SolidLine));
}

}  // namespace

// Handles one value axis per call, so a change that touches both axes needs two calls.
void LabelValueAxis(QCustomPlot* plot, const TChartItems& items, bool currents, const TAnalysisState* model)
{
    QCPAxis* axis = currents ? plot->yAxis2 : plot->yAxis;
    TUnitTicker& ticker = currents ? *items.AmpereTicker : *items.VoltTicker;
    // Has to run before the loop: it sets the ticker's Exponent, from which the legend names take
    // their prefix. A current range of ±0.02 gives -3, so the axis and its three traces all say
    // mA.
    LabelAxis(axis, ticker, currents ? "Current" : "Voltage", currents ? "A" : "V");
    for (int a = currents ? IL1 : VC1; a <= (currents ? IL3 : VC3); ++a)
        items.Traces[static_cast<std::size_t>(a - 1)]->setName(
            QStringLiteral("%1 (%2%3)")
                .arg(model != nullptr ? FromUtf8(model->Outputs[a].Name) : QLatin1String(OutputLooks[a].Name),
                     FromUtf8(SiPrefix(ticker.Exponent)), FromUtf8(OutputUnit(a))));
}

const TTheme& ViewerTheme(bool dark) { return dark ? DarkTheme : LightTheme; }

void StylePlot(QCustomPlot* plot, const TTheme& theme)
{
    plot->setBackground(theme.Background);
    plot->axisRect()->setBackground(theme.Background);
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis, plot->yAxis2})
        StyleAxis(axis, theme);
    // The right axis has ticks at other heights than the left, and a second set of horizontal
    // lines would run between the first.
    plot->yAxis2->grid()->setVisible(false);
    plot->legend->setBrush(theme.Legend);
    plot->legend->setBorderPen(QPen(theme.Axis));
    plot->selectionRect()->setPen(QPen(theme.Axis, 1, Qt::DashLine));
    // Mostly transparent grey, so that the curves stay visible under the zoom rectangle on either
    // background.
    plot->selectionRect()->setBrush(QColor(128, 128, 128, 60));
}

// Meant for one call per plot: another would add a second set of graphs and items and another
// legend row.
TChartItems SetUpChart(QCustomPlot* p)
{
    TChartItems items;
    p->setLocale(QLocale::c());
    // Antialiased curves drawn as one polyline each: a third of the time of
    // segment by segment, which matters at every step of a zoom or pan.
    p->setPlottingHint(QCP::phFastPolylines, true);
    p->setNoAntialiasingOnDrag(true);
    p->setInteractions(QCP::iRangeDrag);
    p->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    // Of the two value axes, QCustomPlot's own dragging moves just the left one with this setting.
    p->axisRect()->setRangeDragAxes(p->xAxis, p->yAxis);
    p->setSelectionRectMode(QCP::srmNone);

    items.TimeTicker = QSharedPointer<TUnitTicker>::create();
    items.VoltTicker = QSharedPointer<TUnitTicker>::create();
    items.AmpereTicker = QSharedPointer<TUnitTicker>::create();
    // The cast pointer shares the same ticker, so an Exponent set through TChartItems takes effect
    // on the axis's labels.
    p->xAxis->setTicker(items.TimeTicker.staticCast<QCPAxisTicker>());
    p->yAxis->setTicker(items.VoltTicker.staticCast<QCPAxisTicker>());
    p->yAxis2->setTicker(items.AmpereTicker.staticCast<QCPAxisTicker>());
    // QCustomPlot hides the right-hand axis by default.
    p->yAxis2->setVisible(true);
    p->xAxis->grid()->setVisible(true);
    p->yAxis->grid()->setVisible(true);

    // Each graph goes to the slot a - 1 that LabelValueAxis reads, and addGraph also enters it in
    // the legend, in this order.
    for (int a = VC1; a <= IL3; ++a) {
        QCPGraph* graph = p->addGraph(p->xAxis, IsCurrent(a) ? p->yAxis2 : p->yAxis);
        graph->setObjectName(QLatin1String(OutputLooks[a].Name));
        items.Traces[static_cast<std::size_t>(a - 1)] = graph;
    }
    items.PeakMarker = p->addGraph(p->xAxis, p->yAxis);
    items.PeakMarker->setObjectName(QStringLiteral("PeakMarker"));
    // Without a line the graph can show scatter points alone. It is also taken out of the legend,
    // which is left with the six traces.
    items.PeakMarker->setLineStyle(QCPGraph::lsNone);
    items.PeakMarker->removeFromLegend();
    items.PeakLabel = new QCPItemText(p);
    items.PeakLabel->setObjectName(QStringLiteral("PeakLabel"));
    items.PeakLabel->position->setAxes(p->xAxis, p->yAxis);
    // The position is the text's lower left corner; with the padding of 8 at the left and 6 below,
    // the label stands up and to the right of the peak without covering it.
    items.PeakLabel->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    items.PeakLabel->setTextAlignment(Qt::AlignLeft);
    items.PeakLabel->setPadding(QMargins(8, 0, 0, 6));
    for (std::size_t c = 0; c < 2; ++c) {
        items.CursorLines[c] = new QCPItemStraightLine(p);
        items.CursorLines[c]->setObjectName(QStringLiteral("Cursor%1").arg(c + 1));
        // A straight line item runs without end through its two points, so two points at the same
        // time make a vertical line at any zoom.
        items.CursorLines[c]->point1->setAxes(p->xAxis, p->yAxis);
        items.CursorLines[c]->point2->setAxes(p->xAxis, p->yAxis);
        items.CursorLines[c]->setVisible(false);
        items.CursorLabels[c] = new QCPItemText(p);
        items.CursorLabels[c]->position->setAxes(p->xAxis, p->yAxis);
        // The height is a fraction of the axis rectangle, 0 being its top, while the horizontal
        // place stays a time. The number thus follows its cursor sideways but keeps its height
        // when the volts are zoomed.
        items.CursorLabels[c]->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        items.CursorLabels[c]->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
        items.CursorLabels[c]->setText(QString::number(c + 1));
        items.CursorLabels[c]->setVisible(false);
    }

    // The legend in a row of its own above the curves, so that it covers none.
    p->legend->setVisible(true);
    p->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    // The new row must come first, as the curves' rectangle occupies cell (0, 0) and addElement
    // refuses a cell in use. Adding the legend there also takes it out of its former layout inside
    // the curves.
    p->plotLayout()->insertRow(0);
    p->plotLayout()->addElement(0, 0, p->legend);
    // A stretch factor must be above zero; this tiny one leaves the legend the height it needs and
    // gives the rest to the curves.
    p->plotLayout()->setRowStretchFactor(0, 0.001);
    p->legend->setMargins(QMargins(6, 2, 6, 2));
    return items;
}
