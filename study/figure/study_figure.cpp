/*
 * Draws a study's cases or a list of element sensitivities as charts on a QCustomPlot, and maps a
 * pixel of such a chart back to the case or rank shown there. DrawStudyOn picks the chart by the
 * study's kind; the chart's function fills one or two axis rects and adds the title last. The
 * functions that return PNG bytes draw on a temporary plot and pass it to PngOf. CaseAtPixel and
 * RankAtPixel undo the drawing's coordinates (unit prefix, grid index, reversed rank), so a change
 * to how a chart places its data has to be made there as well. They need a plot already drawn from
 * the same study and results.
 */
#include "study/figure/study_figure.h"

#include <QApplication>
#include <QBuffer>
#include <QPixmap>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "app/shell/formats.h"
#include "study/contour.h"

namespace {

// Drawing coordinates only: the values are rounded to double for the axes,
// the study's numbers themselves stay in the CSV.
double Coordinate(Extended x) { return static_cast<double>(x.v); }

// Each quantity keeps its colour in the sweep's axes and curves, the histograms and the tornado
// bars, so the charts can be read side by side.
const QColor PeakColour(0, 90, 180);
const QColor EnergyColour(200, 70, 0);

// How an axis shows its values; as constructed, it leaves them unscaled and without a unit.
struct TScale {
    double Factor = 1;  // shown value = value * Factor
    QString Unit;
};

// Picks the prefix from the largest magnitude, in steps of a thousand. For 4.7e-8 and unit F:
// log10 is -7.33, a third of it -2.44, rounded down -3, so the factor is 1e9, the prefix n, and
// the axis shows 47 with nF.
TScale ScaleFor(double largest, const char* unit)
{
    TScale scale;
    scale.Unit = QString::fromUtf8(unit);
    // Without a unit there is nothing to prefix. The negated comparison turns away NaN as well as
    // zero, whose logarithm could not be converted to an int.
    if (scale.Unit.isEmpty() || !(largest > 0) || !std::isfinite(largest))
        return scale;
    static const char* const Prefixes[] = {"f", "p", "n", "\u00b5", "m", "", "k", "M", "G"};
    // Rounding down, not towards zero, keeps the largest value at 1 or more: 0.05 gives -0.43,
    // hence -1 and 50 with the prefix m. The clamp keeps the index within the table: below 1e-15
    // stays f, from 1e12 up stays G.
    const int third = std::clamp(static_cast<int>(std::floor(std::log10(largest) / 3)), -5, 3);
    scale.Factor = std::pow(10.0, -3 * third);
    // The table starts at the power -5, so adding 5 gives the index; a power of 0 finds the empty
    // prefix.
    scale.Unit = QString::fromUtf8(Prefixes[third + 5]) + scale.Unit;
    return scale;
}

QString AxisLabel(const QString& name, const QString& unit)
{
    return unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

QFont FigureFont(int points, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// The colour goes to the text and the lines of the axis alike, so that in the sweep each of the
// two vertical axes matches its curve.
void StyleAxis(QCPAxis* axis, const QString& label, const QColor& colour = Qt::black)
{
    axis->setLabel(label);
    axis->setLabelFont(FigureFont(12));
    axis->setTickLabelFont(FigureFont(11));
    axis->setLabelColor(colour);
    axis->setTickLabelColor(colour);
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
}

// Two axis rects side by side in a grid of their own, which AddTitle can put a title above.
std::pair<QCPAxisRect*, QCPAxisRect*> SideBySide(QCustomPlot& plot)
{
    // Clearing the layout deletes the default axis rect with its axes and legend, so plot.xAxis
    // and its companions cannot be used after this call; work with the returned rects. The layout
    // owns the new elements.
    plot.plotLayout()->clear();
    auto* grid = new QCPLayoutGrid;
    plot.plotLayout()->addElement(0, 0, grid);
    auto* left = new QCPAxisRect(&plot);
    auto* right = new QCPAxisRect(&plot);
    grid->addElement(0, 0, left);
    grid->addElement(0, 1, right);
    grid->setColumnSpacing(24);
    return {left, right};
}

// A row above the rest of the layout.
void AddTitle(QCustomPlot& plot, const QString& title)
{
    // The insertion moves the existing rows down by one. It therefore comes after the chart has
    // placed its own elements, which count their rows from 0 without a title.
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, title, FigureFont(14, true)));
}

// The plot as the bytes of a PNG file of the figures' size; empty if it cannot be drawn.
std::string PngOf(QCustomPlot& plot)
{
    // The size is given here, so the picture does not depend on the size of the widget.
    const QPixmap picture = plot.toPixmap(StudyFigureWidth, StudyFigureHeight);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}

QString CaseCount(const std::vector<TCaseFigures>& cases)
{
    // Failed cases are part of the total: 12 cases of which 2 failed read "12 cases, 2 failed".
    const auto failed = std::count_if(cases.begin(), cases.end(), [](const TCaseFigures& c) { return c.Failed; });
    QString text = QStringLiteral("%1 cases").arg(cases.size());
    if (failed > 0)
        text += QStringLiteral(", %1 failed").arg(failed);
    return text;
}

// Widens a range that holds one value, and leaves a margin around the data.
void PadRange(QCPAxis* axis)
{
    QCPRange range = axis->range();
    // On a logarithmic axis the margin is a factor, since subtracting one could take the lower end
    // to zero or below, where the scale has no place for it.
    if (axis->scaleType() == QCPAxis::stLogarithmic) {
        axis->setRange(range.lower / 1.15, range.upper * 1.15);
        return;
    }
    // 5% of the width on both sides. A width of zero falls back to 5% of the value, at least 1e-3:
    // 10 to 10 becomes 9.5 to 10.5, and 0 to 0 becomes -0.001 to 0.001.
    double margin = (range.upper - range.lower) * 0.05;
    if (!(margin > 0))
        margin = std::max(std::abs(range.upper) * 0.05, 1e-3);
    axis->setRange(range.lower - margin, range.upper + margin);
}

// Two curves over one horizontal axis, |VC3| against the left axis and the energy against the
// right one. It uses the plot's default axes and legend, so it needs a plot whose layout has not
// been cleared.
void DrawSweep(QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    double largest = 0;
    for (const TCaseFigures& c : cases)
        if (c.HasSwept)
            largest = std::max(largest, std::abs(Coordinate(c.Swept)));
    // The scale comes from the largest swept magnitude, failed cases included. CaseAtPixel works
    // it out in the same way to find the points again.
    const TScale scale = ScaleFor(largest, ElementUnits[study.Element]);
    QVector<double> x, vc3, energy;
    constexpr double Gap = std::numeric_limits<double>::quiet_NaN();  // a failed case breaks the line
    for (const TCaseFigures& c : cases) {
        // A case without a swept value has no place on the axis and is left out of the curves,
        // though the title still counts it.
        if (!c.HasSwept)
            continue;
        x << Coordinate(c.Swept) * scale.Factor;
        // A failed case keeps its x, so the gap appears at its own place. The energy has gaps of
        // its own where a case succeeded without an energy.
        vc3 << (c.Failed ? Gap : std::abs(Coordinate(c.Vc3)));
        energy << (c.Failed || !c.HasEnergyC3 ? Gap : Coordinate(c.EnergyC3));
    }

    const QString name = QLatin1String(ElementOptionName(study.Element));
    QCPGraph* peak = plot.addGraph(plot.xAxis, plot.yAxis);
    peak->setData(x, vc3, true);
    peak->setName(QStringLiteral("|VC3| at the peak"));
    peak->setPen(QPen(PeakColour, 2));
    peak->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, PeakColour, Qt::white, 6));
    QCPGraph* stored = plot.addGraph(plot.xAxis, plot.yAxis2);
    stored->setData(x, energy, true);
    stored->setName(QStringLiteral("Energy in C3 at the peak"));
    stored->setPen(QPen(EnergyColour, 2, Qt::DashLine));
    stored->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, EnergyColour, Qt::white, 6));

    // A logarithmic axis cannot show zero or negative values, so a geometric sweep gets one just
    // when it starts above zero.
    if (study.Geometric && study.From > Extended(0)) {
        plot.xAxis->setScaleType(QCPAxis::stLogarithmic);
        plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    }
    StyleAxis(plot.xAxis, AxisLabel(name, scale.Unit));
    StyleAxis(plot.yAxis, QStringLiteral("|VC3| at the peak (V)"), PeakColour);
    StyleAxis(plot.yAxis2, QStringLiteral("Energy in C3 at the peak (%)"), EnergyColour);
    plot.yAxis2->setVisible(true);
    // The ranges are fitted once the data and the scale type are set, and padded after that,
    // because PadRange starts from the fitted range and asks for the scale type.
    plot.rescaleAxes();
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2})
        PadRange(axis);

    plot.legend->setVisible(true);
    plot.legend->setFont(FigureFont(11));
    // Inset 0 is the legend that QCustomPlot puts into its default axis rect.
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
    const QString unit = QString::fromUtf8(ElementUnits[study.Element]);
    // The title gives the ends of the sweep in the plain unit, without the prefix that the axis
    // may carry.
    auto value = [&unit](Extended end) {
        const QString text = QString::fromStdString(FormatSignificant(end));
        return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
    };
    AddTitle(plot, QStringLiteral("Sweep of %1 from %2 to %3%4 (%5)")
                       .arg(name, value(study.From), value(study.To),
                            study.Geometric ? QStringLiteral(", geometric") : QString(), CaseCount(cases)));
}

// The histogram of values on one axis rect: about sqrt(n) bins, 5 to 40.
void DrawHistogram(QCPAxisRect* rect, const std::vector<double>& values, const QString& label, const QColor& colour)
{
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    StyleAxis(x, label);
    StyleAxis(y, QStringLiteral("Cases"));
    // The axes are labelled before this return, so a quantity without values still shows a named,
    // empty chart.
    if (values.empty())
        return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // 100 values give 10 bins; 10 values would give 3 and are raised to 5.
    const int bins = std::clamp(static_cast<int>(std::lround(std::sqrt(static_cast<double>(values.size())))), 5, 40);
    // Equal values would give a width of zero and a division by zero below. They get a millionth
    // of their magnitude instead, at least 1e-12: for 10, a width of 1e-5.
    double width = (*high - *low) / bins;
    if (!(width > 0))
        width = std::max(std::abs(*low) * 1e-6, 1e-12);
    QVector<double> centres(bins), counts(bins, 0);
    for (int b = 0; b < bins; ++b)
        centres[b] = *low + (b + 0.5) * width;
    // The largest value falls just past the last bin and the clamp takes it back: with 0 to 10 in
    // 5 bins of width 2, the value 10 gives index 5 and is counted in bin 4.
    for (double v : values)
        counts[std::clamp(static_cast<int>((v - *low) / width), 0, bins - 1)] += 1;
    auto* bars = new QCPBars(x, y);
    bars->setData(centres, counts, true);
    bars->setWidth(width);
    bars->setPen(QPen(colour.darker(130)));
    bars->setBrush(colour);
    // One bin of space at either side, and a tenth above the tallest bar. MarkYield reads this
    // vertical range, so it has to run afterwards.
    x->setRange(*low - width, *high + width);
    y->setRange(0, *std::max_element(counts.begin(), counts.end()) * 1.1);
}

// The bounds of the yield's conditions on a histogram's quantity (the record
// column, and whether its magnitude is shown), as dashed lines with their texts.
void MarkYield(QCPAxisRect* rect, const TStudy& study, int column, bool magnitude)
{
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    for (const TYieldCondition& condition : study.Yield) {
        // Both parts must match: a condition on the signed value is not marked on a histogram of
        // magnitudes, where its bound would stand at the wrong place.
        if (condition.Column != column || condition.Magnitude != magnitude)
            continue;
        // The lower and the upper bound go through the same steps; a condition with both gets two
        // lines.
        for (const auto& [has, bound, sign] : {std::tuple{condition.HasLow, condition.Low, "\u2265 "},
                                               std::tuple{condition.HasHigh, condition.High, "\u2264 "}}) {
            if (!has)
                continue;
            auto* line = new QCPItemStraightLine(rect->parentPlot());
            line->setClipAxisRect(rect);
            // The points are tied to this rect's axes before they get coordinates, because the
            // coordinates are read on those axes and the plot's default ones are gone.
            for (QCPItemPosition* point : {line->point1, line->point2})
                point->setAxes(x, y);
            // Two points with the same x make the endless line vertical; the heights 0 and 1
            // merely have to differ.
            line->point1->setCoords(Coordinate(bound), 0);
            line->point2->setCoords(Coordinate(bound), 1);
            line->setPen(QPen(Qt::black, 2, Qt::DashLine));
            auto* label = new QCPItemText(rect->parentPlot());
            label->setClipAxisRect(rect);
            label->position->setAxes(x, y);
            label->position->setType(QCPItemPosition::ptPlotCoords);
            // The text hangs from the top of the axis, right of its line. The range is not widened
            // for a bound, so one outside the shown values is clipped away with its text.
            label->position->setCoords(Coordinate(bound), y->range().upper);
            label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setPadding(QMargins(4, 2, 4, 2));
            label->setFont(FigureFont(10));
            label->setText(QStringLiteral("yield ") + QString::fromUtf8(sign)
                           + QString::fromStdString(FormatSignificant(bound)));
        }
    }
}

// Serves the tolerance study and the worst case, which differ just in their titles. The cases
// become two histograms, each marked with the bounds that apply to it.
void DrawTolerance(QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    std::vector<double> vc3, energy;
    for (const TCaseFigures& c : cases)
        if (!c.Failed) {
            // Magnitudes, to match the axis label and the conditions marked with magnitude true.
            // The energy list can be the shorter one, as a successful case may lack an energy.
            vc3.push_back(std::abs(Coordinate(c.Vc3)));
            if (c.HasEnergyC3)
                energy.push_back(Coordinate(c.EnergyC3));
        }
    // The two histograms side by side, under the title.
    const auto [left, right] = SideBySide(plot);
    DrawHistogram(left, vc3, QStringLiteral("|VC3| at the peak (V)"), PeakColour);
    DrawHistogram(right, energy, QStringLiteral("Energy in C3 at the peak (%)"), EnergyColour);
    MarkYield(left, study, RecordVC3, true);
    MarkYield(right, study, RecordEnergyC3, false);

    // The varied elements as a list for the title, such as a name with ±5%; an absolute spread is
    // followed by the element's unit instead of the percent sign.
    QString spreads;
    for (int e : VariedElements(study)) {
        const QString amount = QString::fromStdString(FormatSignificant(study.Spread[e]));
        spreads += (spreads.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(ElementOptionName(e))
                   + QStringLiteral(" \u00b1") + amount
                   + (study.AbsoluteSpread[e] ? QLatin1Char(' ') + QString::fromUtf8(ElementUnits[e])
                                              : QStringLiteral("%"));
    }
    // Corners are not drawn at random, so their title has no distribution or seed.
    if (study.Kind == TStudyKind::WorstCase) {
        AddTitle(plot, QStringLiteral("Every corner of %1 (%2)").arg(spreads, CaseCount(cases)));
        return;
    }
    QString distribution = study.Distribution == TDistribution::Normal ? QStringLiteral("normal (\u03c3 = tolerance/3)")
                                                                       : QStringLiteral("uniform");
    if (study.Truncate)
        distribution += QStringLiteral(" truncated at the tolerance");
    AddTitle(plot, QStringLiteral("Tolerances %1, %2, seed %3 (%4)")
                       .arg(spreads, distribution, QString::number(study.Seed), CaseCount(cases)));
}

// Ticks at some grid indices of a sweep2 axis, labelled with the values there.
void SetGridTicks(QCPAxis* axis, const TStudy& study, int gridAxis, std::int64_t count, const QString& label)
{
    // Axis 0 holds the rows and the study's first element, axis 1 the columns and the second.
    const int element = gridAxis == 0 ? study.Element : study.Element2;
    std::vector<double> values;
    double largest = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        // The value on this axis of a case in row or column i.
        const std::int64_t index = gridAxis == 0 ? i * study.Count2 : i;
        // Cases are numbered row by row, so row i starts at i * Count2 and column i of row 0 is
        // case i: with Count2 = 4, row 2 is read from case 8.
        values.push_back(Coordinate(SweepValue(study, index, gridAxis)));
        largest = std::max(largest, std::abs(values.back()));
    }
    const TScale scale = ScaleFor(largest, ElementUnits[element]);
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    // The division rounds up, which keeps the ticks to 7 at most: 13 values give a step of 2 and
    // ticks 0 to 12, 20 values a step of 4 and ticks 0 to 16.
    const std::int64_t step = std::max<std::int64_t>(1, (count - 1 + 5) / 6);
    // Ticks stand at grid indices and carry the values as text, so the cells are equally wide even
    // when the values rise geometrically.
    for (std::int64_t i = 0; i < count; i += step)
        ticker->addTick(static_cast<double>(i),
                        QString::number(values[static_cast<std::size_t>(i)] * scale.Factor, 'g', 4));
    axis->setTicker(ticker);
    // A cell is centred on its index, so half a cell more at both ends shows the outer ones whole.
    axis->setRange(-0.5, static_cast<double>(count) - 0.5);
    const bool geometric = gridAxis == 0 ? study.Geometric : study.Geometric2;
    StyleAxis(axis, AxisLabel(QLatin1String(ElementOptionName(element)), scale.Unit)
                        + (geometric ? QStringLiteral(", geometric") : QString()) + label);
}

// One heat map of the grid: the quantity of each case in its cell (grey for
// a failed or missing one), the outline of the yield and the best case.
void DrawHeatMap(QCPAxisRect* rect, QCPColorScale* scale, const TStudy& study, const std::vector<TCaseFigures>& cases,
                 Extended (*quantity)(const TCaseFigures&), const QString& label, const QPen& outline)
{
    // Count is the number of cases in the whole grid. Rows run along the horizontal axis and
    // columns up the vertical one.
    const std::int64_t rows = study.Count / study.Count2;
    const std::int64_t columns = study.Count2;
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    SetGridTicks(x, study, 0, rows, QString());
    SetGridTicks(y, study, 1, columns, QString());
    auto* map = new QCPColorMap(x, y);
    map->data()->setSize(static_cast<int>(rows), static_cast<int>(columns));
    // The range runs between the centres of the outer cells, hence to rows - 1 and columns - 1, in
    // step with the ticks.
    map->data()->setRange(QCPRange(0, static_cast<double>(rows - 1)), QCPRange(0, static_cast<double>(columns - 1)));
    // Cells start as NaN, and those that no successful case writes keep it and get the grey.
    map->data()->fill(std::numeric_limits<double>::quiet_NaN());
    std::vector<long double> margins(static_cast<std::size_t>(rows * columns), 0.0L);
    std::vector<bool> known(margins.size(), false);
    std::int64_t best = -1;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // k is a position in cases, index the place in the whole grid; they differ when the cases
        // are one shard of the study. The cells, margins and known go by index, best by k.
        const std::int64_t index = ShardCaseIndex(study, static_cast<std::int64_t>(k));
        const TCaseFigures& c = cases[k];
        if (c.Failed)
            continue;
        // With 4 columns, index 9 is row 2, column 1.
        map->data()->setCell(static_cast<int>(index / columns), static_cast<int>(index % columns),
                             Coordinate(quantity(c)));
        margins[static_cast<std::size_t>(index)] = c.Margin.v;
        known[static_cast<std::size_t>(index)] = true;
        // The strict comparison lets the first of several equal cases win; the test for -1 comes
        // first, so cases is not read at a negative position.
        if (best < 0 || quantity(c) > quantity(cases[static_cast<std::size_t>(best)]))
            best = static_cast<std::int64_t>(k);
    }
    QCPColorGradient gradient(QCPColorGradient::gpThermal);
    // NaN cells get a colour of their own only when this handling is switched on.
    gradient.setNanHandling(QCPColorGradient::nhNanColor);
    gradient.setNanColor(QColor(190, 190, 190));
    map->setGradient(gradient);
    // A cell per case, as it is: no smoothing between them.
    map->setInterpolate(false);
    // Once linked, the colour scale follows the map's data range. That range is then computed anew
    // from the cells, not from bounds kept since the NaN fill.
    map->setColorScale(scale);
    map->rescaleDataRange(true);
    scale->setGradient(gradient);
    scale->axis()->setLabel(label);
    scale->axis()->setLabelFont(FigureFont(11));
    scale->axis()->setTickLabelFont(FigureFont(10));
    // A shared margin group makes the colour bar start and end level with its map, whatever their
    // labels need.
    auto* group = new QCPMarginGroup(rect->parentPlot());
    rect->setMarginGroup(QCP::msBottom | QCP::msTop, group);
    scale->setMarginGroup(QCP::msBottom | QCP::msTop, group);

    if (!study.Yield.empty()) {
        QVector<double> xs, ys;
        constexpr double Gap = std::numeric_limits<double>::quiet_NaN();
        // The outline is where the margin crosses 0. Failed and missing cases are not known, so
        // the pieces keep clear of the cells around them instead of using their placeholder margin
        // of 0.
        for (const TContourPiece& piece :
             ContourPieces(margins, known, static_cast<int>(rows), static_cast<int>(columns), 0.0L)) {
            // A NaN point after each piece lifts the pen, or the curve would join pieces that have
            // nothing to do with each other.
            xs << static_cast<double>(piece.I1) << static_cast<double>(piece.I2) << Gap;
            ys << static_cast<double>(piece.J1) << static_cast<double>(piece.J2) << Gap;
        }
        // A curve keeps its points in the order given, where a graph would sort them by x and tear
        // the outline apart.
        auto* curve = new QCPCurve(x, y);
        curve->setData(xs, ys);
        curve->setPen(outline);
        QString conditions;
        for (const TYieldCondition& condition : study.Yield)
            conditions += (conditions.isEmpty() ? QString() : QStringLiteral(", "))
                          + QString::fromStdString(ConditionLabel(condition));
        curve->setName(QStringLiteral("Where the yield's conditions hold: ") + conditions);
    }
    // No mark if every case failed. The position in cases is turned into a grid index again before
    // it is split into row and column.
    if (best >= 0) {
        const std::int64_t index = ShardCaseIndex(study, best);
        auto* mark = new QCPGraph(x, y);
        mark->setData({static_cast<double>(index / columns)}, {static_cast<double>(index % columns)});
        mark->setLineStyle(QCPGraph::lsNone);
        mark->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssStar, Qt::black, Qt::white, 16));
        mark->setPen(QPen(Qt::black, 2));
        mark->setName(QStringLiteral("The largest value"));
    }
}

// Two heat maps of the same grid, each followed by its colour scale, with a common legend and the
// title around them.
void DrawSweep2(QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    // Each map has a legend of its own.
    plot.setAutoAddPlottableToLegend(false);
    plot.plotLayout()->clear();
    auto* grid = new QCPLayoutGrid;
    plot.plotLayout()->addElement(0, 0, grid);
    // Green stands out on every colour of the gradient, white ones too.
    const QPen outline(QColor(0, 190, 0), 3);
    // The lambdas capture nothing, so they convert to the plain function pointers that DrawHeatMap
    // takes.
    const struct {
        Extended (*Quantity)(const TCaseFigures&);
        const char* Label;
    } maps[] = {
        {[](const TCaseFigures& c) { return c.EnergyC3; }, "Energy in C3 at the peak (%)"},
        {[](const TCaseFigures& c) { return Abs(c.Vc3); }, "|VC3| at the peak (V)"},
    };
    for (int m = 0; m < 2; ++m) {
        auto* rect = new QCPAxisRect(&plot);
        auto* scale = new QCPColorScale(&plot);
        // Four columns in one row: map 0 and its scale in 0 and 1, map 1 and its scale in 2 and 3.
        grid->addElement(0, 2 * m, rect);
        grid->addElement(0, 2 * m + 1, scale);
        DrawHeatMap(rect, scale, study, cases, maps[m].Quantity, QString::fromUtf8(maps[m].Label), outline);
    }
    grid->setColumnSpacing(12);
    // One legend under both maps, of the left one's outline and mark, which the right one shares.
    auto* legend = new QCPLegend;
    // The legend joins the layout before it gets entries, because a plottable accepts just a
    // legend that belongs to its own plot.
    plot.plotLayout()->addElement(1, 0, legend);
    // The tiny stretch factor leaves the legend the height it needs and gives the rest to the
    // maps.
    plot.plotLayout()->setRowStretchFactor(1, 0.001);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setFont(FigureFont(11));
    legend->setBorderPen(Qt::NoPen);
    // Items as tall as an underscore goes: the item's rectangle clips its text.
    legend->setIconSize(32, 24);
    // The colour map was given no name, so the test passes over it and leaves the outline and the
    // star.
    for (QCPAbstractPlottable* plottable : plot.axisRect(0)->plottables())
        if (!plottable->name().isEmpty())
            plottable->addToLegend(legend);
    AddTitle(plot,
             QStringLiteral("Sweep of %1 and %2 (%3 \u00d7 %4 = %5)")
                 .arg(QLatin1String(ElementOptionName(study.Element)), QLatin1String(ElementOptionName(study.Element2)),
                      QString::number(study.Count / study.Count2), QString::number(study.Count2), CaseCount(cases)));
}

// One side of the tornado chart: a bar for each element's effect on a
// quantity, the element of rank 0 at the top.
void DrawTornado(QCPAxisRect* rect, const std::vector<TElementSensitivity>& results,
                 const std::vector<std::size_t>& order, int quantity, const QString& label, const QColor& colour)
{
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    const auto n = static_cast<int>(order.size());
    QSharedPointer<QCPAxisTickerText> names(new QCPAxisTickerText);
    QVector<double> keys, effects;
    double largest = 0;
    for (int rank = 0; rank < n; ++rank) {
        const TElementSensitivity& r = results[order[static_cast<std::size_t>(rank)]];
        // Axis values grow upwards, so the ranks are reversed: of 5 elements, rank 0 stands at 4
        // and rank 4 at 0. RankAtPixel undoes this.
        const double key = n - 1 - rank;
        QString name = QLatin1String(ElementOptionName(r.Element));
        if (!r.HasValues)
            name += QStringLiteral(" (failed)");
        else if (r.Absolute)
            name += QStringLiteral(" (per ") + QString::fromUtf8(ElementUnits[r.Element]) + QLatin1Char(')');
        names->addTick(key, name);
        keys << key;
        effects << Coordinate(RelativeEffect(r, quantity));
        largest = std::max(largest, std::abs(effects.back()));
    }
    // With the vertical axis as the key axis the bars lie horizontally.
    auto* bars = new QCPBars(y, x);
    bars->setData(keys, effects, true);
    bars->setWidth(0.7);
    bars->setPen(QPen(colour.darker(130)));
    bars->setBrush(colour);
    y->setTicker(names);
    // Bars 0.7 wide reach 0.35 past the outer keys, and the range leaves a little more: for 5
    // elements, -0.6 to 4.6.
    y->setRange(-0.6, n - 0.4);
    y->grid()->setVisible(false);
    StyleAxis(y, QString());
    StyleAxis(x, label);
    // If no element has an effect, the range below would have no width; 1 stands in for the
    // largest.
    if (!(largest > 0))
        largest = 1;
    // Equal lengths on both sides keep zero in the middle, so negative effects point left and
    // positive ones right at the same scale.
    x->setRange(-1.1 * largest, 1.1 * largest);
    x->grid()->setZeroLinePen(QPen(Qt::black));
}

}  // namespace

void DrawSensitivityOn(QCustomPlot& plot, const std::vector<TElementSensitivity>& results)
{
    plot.setLocale(QLocale::c());
    plot.setBackground(Qt::white);
    const auto [left, right] = SideBySide(plot);
    // Both charts use this one order, so an element stands at the same height in both and a
    // pixel's rank does not depend on the side.
    const std::vector<std::size_t> order = RankSensitivities(results);
    DrawTornado(left, results, order, QuantityEnergyC3,
                QStringLiteral("Energy in C3 at the peak: % per % of the element"), EnergyColour);
    DrawTornado(right, results, order, QuantityVC3, QStringLiteral("|VC3| at the peak: % per % of the element"),
                PeakColour);
    AddTitle(plot, QStringLiteral("Sensitivities, ranked by the effect on the energy in C3 (for an element at 0: % per "
                                  "unit of it)"));
}

std::string DrawSensitivityFigure(const std::vector<TElementSensitivity>& results)
{
    QCustomPlot plot;
    DrawSensitivityOn(plot, results);
    return PngOf(plot);
}

// Needs a newly made plot: a sweep draws on the default axes and legend, which the other kinds of
// study remove from the layout.
void DrawStudyOn(QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    // Tick labels in the form of the title's and the CSV's numbers, whatever
    // the user's locale: the same figure everywhere.
    plot.setLocale(QLocale::c());
    plot.setBackground(Qt::white);
    if (study.Kind == TStudyKind::Sweep)
        DrawSweep(plot, study, cases);
    else if (study.Kind == TStudyKind::Sweep2)
        DrawSweep2(plot, study, cases);
    else
        DrawTolerance(plot, study, cases);
}

std::string DrawStudyFigure(const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    QCustomPlot plot;
    DrawStudyOn(plot, study, cases);
    return PngOf(plot);
}

namespace {

// The axis rect under pixel `at`, or null.
QCPAxisRect* RectAt(const QCustomPlot& plot, QPointF at)
{
    // An axis rect's inner area leaves out its margins, so a pixel over tick labels, the title or
    // the legend finds nothing.
    for (QCPAxisRect* rect : plot.axisRects())
        if (rect->rect().contains(at.toPoint()))
            return rect;
    return nullptr;
}

}  // namespace

// Returns a position in cases, not a grid index, or -1 when no case belongs to the pixel. Only a
// two-parameter sweep asks for the exact cell; the other charts take the nearest case, however far
// away.
std::int64_t CaseAtPixel(const QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases,
                         QPointF at)
{
    QCPAxisRect* rect = RectAt(plot, at);
    if (rect == nullptr)
        return -1;
    const double x = rect->axis(QCPAxis::atBottom)->pixelToCoord(at.x());
    std::int64_t best = -1;
    double distance = std::numeric_limits<double>::infinity();
    // Distances are measured in pixels, so the nearest point is the one seen as nearest on a
    // logarithmic axis too. The height of the pixel plays no part.
    if (study.Kind == TStudyKind::Sweep) {
        double largest = 0;
        for (const TCaseFigures& c : cases)
            if (c.HasSwept)
                largest = std::max(largest, std::abs(Coordinate(c.Swept)));
        const double factor = ScaleFor(largest, ElementUnits[study.Element]).Factor;
        QCPAxis* axis = rect->axis(QCPAxis::atBottom);
        for (std::size_t k = 0; k < cases.size(); ++k)
            if (cases[k].HasSwept && !cases[k].Failed) {
                const double d = std::abs(axis->coordToPixel(Coordinate(cases[k].Swept) * factor) - at.x());
                // Of cases at the same distance the first is kept.
                if (d < distance) {
                    distance = d;
                    best = static_cast<std::int64_t>(k);
                }
            }
        return best;
    }
    if (study.Kind == TStudyKind::Sweep2) {
        // Rounding finds the cell, which reaches half a unit to either side of its index: 2.4
        // belongs to row 2, 2.6 to row 3. Results outside the grid are refused below.
        const std::int64_t i = std::llround(x);
        const std::int64_t j = std::llround(rect->axis(QCPAxis::atLeft)->pixelToCoord(at.y()));
        if (i < 0 || j < 0 || i >= study.Count / study.Count2 || j >= study.Count2)
            return -1;
        const std::int64_t index = i * study.Count2 + j;
        // Turns a grid index into a position within the shard. The division drops a remainder, so
        // the position is converted back and compared: an index of another shard does not return
        // to itself and gives -1. So does a position past the end of cases.
        const std::int64_t k = (index - study.Shard) / study.Shards;
        return ShardCaseIndex(study, k) == index && k < static_cast<std::int64_t>(cases.size()) ? k : -1;
    }
    // The histograms: |VC3| on the left, the energy in C3 on the right.
    const bool energy = rect == plot.axisRects().back();
    // Looks for the nearest value, not the bar, under the pixel, so a click between bars finds a
    // case as well. Cases left out of the histogram are skipped here too.
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (!cases[k].Failed && (!energy || cases[k].HasEnergyC3)) {
            const double value = energy ? Coordinate(cases[k].EnergyC3) : std::abs(Coordinate(cases[k].Vc3));
            if (std::abs(value - x) < distance) {
                distance = std::abs(value - x);
                best = static_cast<std::int64_t>(k);
            }
        }
    return best;
}

// The result is a rank in the order of RankSensitivities, not an index into results, and -1
// outside the bars' rows.
int RankAtPixel(const QCustomPlot& plot, const std::vector<TElementSensitivity>& results, QPointF at)
{
    QCPAxisRect* rect = RectAt(plot, at);
    if (rect == nullptr)
        return -1;
    const auto n = static_cast<int>(results.size());
    // With 5 elements, a height of 3.8 rounds to key 4 and gives rank 0, the top bar.
    const int rank = n - 1 - static_cast<int>(std::lround(rect->axis(QCPAxis::atLeft)->pixelToCoord(at.y())));
    return rank >= 0 && rank < n ? rank : -1;
}
