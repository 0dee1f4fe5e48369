// The viewer's axes in engineering units: the ticks stay in seconds, volts
// and amperes, and are written divided by the power of a thousand that the
// axis's label names ("Time (µs)"), with as many decimals as the tick step
// needs.
#pragma once

#include <QString>

#include <qcustomplot.h>

class TUnitTicker : public QCPAxisTicker {
public:
    int Exponent = 0;  // the power of ten the labels are divided by

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    double Step = 1;
};

// Chooses the ticker's power of a thousand for the axis's range and labels
// the axis "quantity (prefix unit)".
void LabelAxis(QCPAxis* axis, TUnitTicker& ticker, const char* quantity, const char* unit);
