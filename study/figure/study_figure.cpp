#include "study/figure/study_figure.h"

#include <QApplication>
#include <QBuffer>
#include <QPixmap>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/shell/formats.h"

namespace {

// Drawing coordinates only: the values are rounded to double for the axes,
// the study's numbers themselves stay in the CSV.
double Coordinate(Extended x) { return static_cast<double>(x.v); }

const QColor PeakColour(0, 90, 180);
const QColor EnergyColour(200, 70, 0);

// Each element's unit, with an SI prefix chosen for the values shown.
const char* const ElementUnits[ElementCount] = {"F", "H", "\u03a9", "F", "H", "\u03a9", "F", "H", "\u03a9", ""};

struct TScale {
    double Factor = 1;  // shown value = value * Factor
    QString Unit;
};

TScale ScaleFor(double largest, const char* unit)
{
    TScale scale;
    scale.Unit = QString::fromUtf8(unit);
    if (scale.Unit.isEmpty() || !(largest > 0) || !std::isfinite(largest))
        return scale;
    static const char* const Prefixes[] = {"f", "p", "n", "\u00b5", "m", "", "k", "M", "G"};
    const int third = std::clamp(static_cast<int>(std::floor(std::log10(largest) / 3)), -5, 3);
    scale.Factor = std::pow(10.0, -3 * third);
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

// A row above the rest of the layout.
void AddTitle(QCustomPlot& plot, const QString& title)
{
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, title, FigureFont(14, true)));
}

QString CaseCount(const std::vector<TCaseFigures>& cases)
{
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
    if (axis->scaleType() == QCPAxis::stLogarithmic) {
        axis->setRange(range.lower / 1.15, range.upper * 1.15);
        return;
    }
    double margin = (range.upper - range.lower) * 0.05;
    if (!(margin > 0))
        margin = std::max(std::abs(range.upper) * 0.05, 1e-3);
    axis->setRange(range.lower - margin, range.upper + margin);
}

void DrawSweep(QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    double largest = 0;
    for (const TCaseFigures& c : cases)
        if (c.HasSwept)
            largest = std::max(largest, std::abs(Coordinate(c.Swept)));
    const TScale scale = ScaleFor(largest, ElementUnits[study.Element]);
    QVector<double> x, vc3, energy;
    constexpr double Gap = std::numeric_limits<double>::quiet_NaN();  // a failed case breaks the line
    for (const TCaseFigures& c : cases) {
        if (!c.HasSwept)
            continue;
        x << Coordinate(c.Swept) * scale.Factor;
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

    if (study.Geometric && study.From > Extended(0)) {
        plot.xAxis->setScaleType(QCPAxis::stLogarithmic);
        plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    }
    StyleAxis(plot.xAxis, AxisLabel(name, scale.Unit));
    StyleAxis(plot.yAxis, QStringLiteral("|VC3| at the peak (V)"), PeakColour);
    StyleAxis(plot.yAxis2, QStringLiteral("Energy in C3 at the peak (%)"), EnergyColour);
    plot.yAxis2->setVisible(true);
    plot.rescaleAxes();
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2})
        PadRange(axis);

    plot.legend->setVisible(true);
    plot.legend->setFont(FigureFont(11));
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
    const QString unit = QString::fromUtf8(ElementUnits[study.Element]);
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
    if (values.empty())
        return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const int bins = std::clamp(static_cast<int>(std::lround(std::sqrt(static_cast<double>(values.size())))), 5, 40);
    double width = (*high - *low) / bins;
    if (!(width > 0))
        width = std::max(std::abs(*low) * 1e-6, 1e-12);
    QVector<double> centres(bins), counts(bins, 0);
    for (int b = 0; b < bins; ++b)
        centres[b] = *low + (b + 0.5) * width;
    for (double v : values)
        counts[std::clamp(static_cast<int>((v - *low) / width), 0, bins - 1)] += 1;
    auto* bars = new QCPBars(x, y);
    bars->setData(centres, counts, true);
    bars->setWidth(width);
    bars->setPen(QPen(colour.darker(130)));
    bars->setBrush(colour);
    x->setRange(*low - width, *high + width);
    y->setRange(0, *std::max_element(counts.begin(), counts.end()) * 1.1);
}

void DrawTolerance(QCustomPlot& plot, const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    std::vector<double> vc3, energy;
    for (const TCaseFigures& c : cases)
        if (!c.Failed) {
            vc3.push_back(std::abs(Coordinate(c.Vc3)));
            if (c.HasEnergyC3)
                energy.push_back(Coordinate(c.EnergyC3));
        }
    // The two histograms side by side in a grid of their own, under the title.
    plot.plotLayout()->clear();
    auto* grid = new QCPLayoutGrid;
    plot.plotLayout()->addElement(0, 0, grid);
    auto* left = new QCPAxisRect(&plot);
    auto* right = new QCPAxisRect(&plot);
    grid->addElement(0, 0, left);
    grid->addElement(0, 1, right);
    grid->setColumnSpacing(24);
    DrawHistogram(left, vc3, QStringLiteral("|VC3| at the peak (V)"), PeakColour);
    DrawHistogram(right, energy, QStringLiteral("Energy in C3 at the peak (%)"), EnergyColour);

    QString spreads;
    for (int e = 0; e < ElementCount; ++e)
        if (study.Spread[e] != Extended(0))
            spreads += (spreads.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(ElementOptionName(e))
                       + QStringLiteral(" \u00b1") + QString::fromStdString(FormatSignificant(study.Spread[e]))
                       + QLatin1Char('%');
    const QString distribution = study.Distribution == TDistribution::Normal
                                     ? QStringLiteral("normal (\u03c3 = tolerance/3)")
                                     : QStringLiteral("uniform");
    AddTitle(plot, QStringLiteral("Tolerances %1, %2, seed %3 (%4)")
                       .arg(spreads, distribution, QString::number(study.Seed), CaseCount(cases)));
}

}  // namespace

std::string DrawStudyFigure(const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    QCustomPlot plot;
    // Tick labels in the form of the title's and the CSV's numbers, whatever
    // the user's locale: the same figure everywhere.
    plot.setLocale(QLocale::c());
    plot.setBackground(Qt::white);
    if (study.Kind == TStudyKind::Sweep)
        DrawSweep(plot, study, cases);
    else
        DrawTolerance(plot, study, cases);
    const QPixmap picture = plot.toPixmap(StudyFigureWidth, StudyFigureHeight);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}
