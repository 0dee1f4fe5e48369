/*
 * Writes tick labels scaled by a power of ten while the axis keeps its base units. QCustomPlot
 * asks for the tick step before the labels, and the step kept from that call sets their decimals.
 * LabelAxis has to run again when the range changes, or labels and prefix stay at the old power.
 */
#include "viewer/unit_ticker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "viewer/measured_number.h"

double TUnitTicker::getTickStep(const QCPRange& range)
{
    Step = QCPAxisTicker::getTickStep(range);
    return Step;
}

QString TUnitTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    const double scale = std::pow(10.0, Exponent);
    const double step = Step / scale;
    int decimals = 0;
    // Counts the shifts that make the step whole: 0.25 becomes 2.5, then 25, so two decimals. The
    // tolerance absorbs binary rounding from the division.
    for (double shifted = step; decimals < 15; ++decimals, shifted *= 10)
        if (std::fabs(shifted - std::round(shifted)) <= 1e-6 * shifted)
            break;
    double value = tick / scale;
    // A tick at zero may come out as a rounding residue of the step.
    if (std::fabs(value) < 1e-9 * step)
        value = 0;
    return QString::number(value, 'f', decimals);
}

void LabelAxis(QCPAxis* axis, TUnitTicker& ticker, const char* quantity, const char* unit)
{
    const QCPRange range = axis->range();
    const double largest = std::max(std::fabs(range.lower), std::fabs(range.upper));
    // The bound farther from zero decides: -20e-6 to 5e-6 gives -6, so "µ".
    ticker.Exponent = EngineeringExponent(Extended(static_cast<long double>(largest)));
    axis->setLabel(QStringLiteral("%1 (%2%3)")
                       .arg(QLatin1String(quantity), QString::fromStdString(std::string(SiPrefix(ticker.Exponent))),
                            QLatin1String(unit)));
}
