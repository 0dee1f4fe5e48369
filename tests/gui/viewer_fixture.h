// The waveform viewer's tests: both windows, the viewer opened beside the
// main one, and what its curves and readouts must show.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QXmlStreamReader>

#include <qcustomplot.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/files.h"
#include "tests/support/same_bits.h"
#include "viewer/viewer_window.h"
#include "viewer/waveforms.h"

// What the viewer must show of a plotted model: its volts, and its currents
// expanded again in amperes, whatever the R factor that scales the plot's.
inline TAnalysisState InAmperes(const TAnalysisState& plotted)
{
    TAnalysisState model = plotted;
    ExpandCurrentsInAmperes(model);
    return model;
}

inline Extended FromDouble(double x) { return Extended(static_cast<long double>(x)); }
inline double ToDouble(Extended x) { return static_cast<double>(x.v); }

// Pixels that read as the given hue: the curves are antialiased.
inline int CountReddish(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    return count;
}

class TViewerTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Form1->show();
        Drain();
    }

    void Open()
    {
        Viewer = Form1->ShowViewer();
        Drain();
    }

    QCustomPlot* Plot() const { return Viewer->Plot(); }
    QCPGraph* Trace(int a) const { return Plot()->graph(a - 1); }
    QCPRange TimeRange() const { return Plot()->xAxis->range(); }
    const TAnalysisState& Plotted() const { return *Form1->PlottedModel(); }
    QTableWidget* Readouts() const { return Find<QTableWidget>(Viewer, "Readouts"); }
    QString Cell(int row, int column) const { return Readouts()->item(row, column)->text(); }
    QCheckBox* Follow() const { return Find<QCheckBox>(Viewer, "CBfollow"); }
    // What the readouts carry: the viewer's copy of the plotted model and its
    // precision, and one step of the view's samples.
    TAnalysisState Viewed() const
    {
        TAnalysisState copy = Plotted();
        TakeViewerModel(copy);
        return copy;
    }
    TEvaluationPrecision Precision() const
    {
        TAnalysisState copy = Plotted();
        return TakeViewerModel(copy);
    }
    Extended Resolution() const
    {
        return FromDouble(TimeRange().size()) / Extended(static_cast<int>(Viewer->Samples().Times.size() - 1));
    }

    // A pixel of the curves' area at time t (or at a share of the width).
    QPoint PixelAt(double t) const
    {
        return QPoint(static_cast<int>(std::lround(Plot()->xAxis->coordToPixel(t))), Plot()->axisRect()->center().y());
    }
    QPoint PixelAtShare(double share) const
    {
        const QRect area = Plot()->axisRect()->rect();
        return QPoint(area.left() + static_cast<int>(share * area.width()), area.center().y());
    }

    void Wheel(QPoint at, int steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(at), QPointF(Plot()->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Plot(), &event);
        Drain();
    }

    // A move of the pointer sent to the plot itself: QTest moves the
    // system's pointer, and offscreen the window under it may be another.
    void Move(QPoint at, Qt::MouseButtons held = Qt::NoButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(Plot()->mapToGlobal(at)), Qt::NoButton, held,
                          modifiers);
        QApplication::sendEvent(Plot(), &event);
    }

    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(Plot(), button, modifiers, from);
        Move((from + to) / 2, button, modifiers);
        Move(to, button, modifiers);
        QTest::mouseRelease(Plot(), button, modifiers, to);
        Drain();
    }

    // The samples cover the visible time range, ends included, at the
    // viewer's full resolution, and are the plotted model's outputs there in
    // volts and amperes; the curves hold them as they are.
    void ExpectSamplesOfTheView(const TAnalysisState& plotted) const
    {
        const TAnalysisState model = InAmperes(plotted);
        const TWaveformSamples& s = Viewer->Samples();
        const QCPRange range = TimeRange();
        const std::size_t pixels = static_cast<std::size_t>(std::ceil(Plot()->width() * Plot()->devicePixelRatioF()));
        ASSERT_EQ(s.Times.size(), std::max<std::size_t>(MinimumViewSamples, pixels + 1));
        EXPECT_TRUE(SameBits(s.Times.front(), FromDouble(range.lower)));
        EXPECT_TRUE(SameBits(s.Times.back(), FromDouble(range.upper)));
        for (int a = VC1; a <= IL3; ++a) {
            const QSharedPointer<QCPGraphDataContainer> data = Trace(a)->data();
            ASSERT_EQ(static_cast<std::size_t>(data->size()), s.Times.size());
            for (std::size_t i = 0; i < s.Times.size(); ++i) {
                const Extended t = s.Times[i];
                const Extended v = EvalOutput(model, a, t);
                ASSERT_TRUE(SameBits(s.Values[a - 1][i], v)) << "output " << a << " sample " << i;
                const auto point = data->at(static_cast<int>(i));
                ASSERT_EQ(point->key, ToDouble(t));
                ASSERT_EQ(point->value, ToDouble(v));
            }
        }
    }

    TViewerWindow* Viewer = nullptr;
};
