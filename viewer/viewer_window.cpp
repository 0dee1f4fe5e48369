/*
 * Runs the waveform window: it copies the latest model from Source, samples it over the visible
 * time range and draws the curves, with cursors, peak, readouts and exports taken from the same
 * state. The time axis is the centre of the flow: when mouse, key or reset changes it,
 * TimeRangeChanged clamps the range, samples again and refreshes the readouts. ViewSamples thus
 * follows the view, and its size also sets the readouts' resolution and the arrow keys' step.
 * HasModel guards what needs a model, and the widgets must exist before the plot is set up and
 * themed.
 */
#include "viewer/viewer_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "analysis/analysis_state.h"
#include "qt/file_dialog.h"
#include "qt/qt_canvas.h"
#include "qt/qt_convert.h"
#include "viewer/axis_zoom.h"
#include "viewer/unit_ticker.h"
#include "viewer/viewer_bar.h"
#include "viewer/viewer_chart.h"
#include "viewer/viewer_export.h"
#include "viewer/viewer_readouts.h"

namespace {

// A press and release closer than this (in pixels) is a click, not a drag.
constexpr int ClickSlack = 3;

// The plot's coordinates are doubles: a visible range or a pointed time comes
// from it as a double, exactly widened, and is evaluated in extended; only
// what is drawn is narrowed to a double.
double ToDouble(Extended x) { return static_cast<double>(x.v); }
Extended ToExtended(double x) { return Extended(static_cast<long double>(x)); }

// The amperes that show every known current of the samples with a
// twentieth of their spread to spare either side; a flat current its own
// size, or a milliampere at 0, either side. None when no current is known.
std::optional<QCPRange> CurrentsRange(const TWaveformSamples& samples)
{
    // The inverted pair (infinity, -infinity) makes the first known value set both ends; if no
    // value is known it stays inverted, and the test below gives no range.
    double lower = std::numeric_limits<double>::infinity(), upper = -lower;
    for (int a = IL1; a <= IL3; ++a)
        for (const Extended v : samples.Values[static_cast<std::size_t>(a - 1)])
            if (Known(v)) {
                lower = std::min(lower, ToDouble(v));
                upper = std::max(upper, ToDouble(v));
            }
    // Also turns away an infinite current or a spread that overflows a double, neither of which
    // can be an axis range.
    if (!(lower <= upper) || !std::isfinite(upper - lower))
        return std::nullopt;
    // Currents from -2 to 2 A spread over 4 and get 0.2 either side, so -2.2 to 2.2; a flat 0.5 A
    // gives 0 to 1, and a flat 0 gives -0.001 to 0.001.
    const double spare = upper > lower ? (upper - lower) / 20 : std::max(std::fabs(lower), 1e-3);
    return QCPRange(lower - spare, upper + spare);
}

}  // namespace

// The order of the calls matters: CreateControls makes the chart and check boxes, SetUpPlot fills
// Items from the chart, and ApplyTheme reads Dark and colours those items. The last two calls run
// with no model yet, so Model() is null for them.
TViewerWindow::TViewerWindow(QWidget* parent, TModelSource source, TReporter report, TKeepClear keepClear)
    : QWidget(parent, Qt::Window), Source(std::move(source)), Report(std::move(report)),
      Place(*this, QStringLiteral("viewer/geometry"), std::move(keepClear)),
      ShownModel(std::make_unique<TAnalysisState>())
{
    setObjectName(QStringLiteral("WaveformViewer"));
    setWindowTitle(QStringLiteral("Waveform viewer"));
    resize(FirstSize);
    CreateControls();
    SetUpPlot();
    ApplyTheme();
    ShowReadouts();
    ShowHover(std::nullopt);
}

// Defined where TAnalysisState and TAxisZoom are complete types, which unique_ptr needs to delete
// them.
TViewerWindow::~TViewerWindow() = default;

void TViewerWindow::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    const TViewerBar controls = CreateViewerBar(this, bar);
    Follow = controls.Follow;
    Dark = controls.Dark;
    ExportWidth = controls.ExportWidth;
    ExportHeight = controls.ExportHeight;

    Chart = new QCustomPlot(this);
    Chart->setObjectName(QStringLiteral("ViewerPlot"));
    Chart->setMinimumSize(400, 250);
    Chart->setFocusPolicy(Qt::StrongFocus);
    Chart->setMouseTracking(true);
    Chart->installEventFilter(this);
    Axes = std::make_unique<TAxisZoom>(*Chart);
    layout->addWidget(Chart, 1);

    Hover = CreateHoverLabel(this);
    layout->addWidget(Hover);

    auto* lower = new QHBoxLayout;
    layout->addLayout(lower);
    Readouts = CreateReadoutTable(this);
    lower->addWidget(Readouts, 3);

    auto* notes = new QVBoxLayout;
    lower->addLayout(notes, 2);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("ViewerStatus"));
    Status->setWordWrap(true);
    notes->addWidget(Status);
    notes->addWidget(CreateViewerHelp(this));
    notes->addStretch();

    connect(Follow, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            TakeLatestModel();
    });
    connect(Dark, &QCheckBox::toggled, this, [this] {
        ApplyTheme();
        Chart->replot(QCustomPlot::rpQueuedReplot);
    });
    connect(controls.Reset, &QPushButton::clicked, this, &TViewerWindow::ResetView);
    connect(controls.ExportView, &QPushButton::clicked, this, &TViewerWindow::ChooseExportFile);
    connect(controls.ExportCsv, &QPushButton::clicked, this, &TViewerWindow::ChooseCsvFile);
    connect(Readouts, &QWidget::customContextMenuRequested, this, [this](QPoint at) { CopyReadout(Readouts, at); });
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
            [this] { CopyReadouts(ReadoutTable()); });
}

void TViewerWindow::SetUpPlot()
{
    QCustomPlot* p = Chart;
    Items = SetUpChart(p);

    // The signal with two arguments brings the old range too, which the clamp needs. It is
    // delivered directly, so setRange on the time axis returns only after ViewSamples has been
    // renewed; ResetView counts on that.
    connect(p->xAxis, qOverload<const QCPRange&, const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& range, const QCPRange& old) {
                TimeRangeChanged(range.lower, range.upper, old.lower, old.upper);
            });
    // Each value axis zooms on its own and names its unit in the legend.
    connect(p->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { LabelValueAxis(Chart, Items, false, Model()); });
    connect(p->yAxis2, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { LabelValueAxis(Chart, Items, true, Model()); });
    connect(p->selectionRect(), &QCPSelectionRect::accepted, this, &TViewerWindow::ZoomToRectangle);
    connect(p, &QCustomPlot::mousePress, this, &TViewerWindow::PressOnPlot);
    connect(p, &QCustomPlot::mouseRelease, this, &TViewerWindow::ReleaseOnPlot);
    connect(p, &QCustomPlot::mouseMove, this, &TViewerWindow::MoveOnPlot);
    connect(p, &QCustomPlot::mouseDoubleClick, this, &TViewerWindow::DoubleClickOnPlot);
    connect(p, &QCustomPlot::mouseWheel, this, &TViewerWindow::WheelOnPlot);
    connect(p, &QCustomPlot::legendClick, this, [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
        auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
        for (int a = VC1; entry != nullptr && a <= IL3; ++a)
            if (entry->plottable() == Items.Traces[static_cast<std::size_t>(a - 1)])
                SetTraceVisible(a, !TraceVisible(a));
    });
    LabelAxis(p->xAxis, *Items.TimeTicker, "Time", "s");
    LabelValueAxis(Chart, Items, false, Model());
    LabelValueAxis(Chart, Items, true, Model());
}

// Also runs when a model arrives or a trace is shown or hidden, since the pens come from the
// model's outputs and a legend entry's colour tells whether its trace is visible. It queues no
// replot itself.
void TViewerWindow::ApplyTheme()
{
    const TTheme& theme = ViewerTheme(Dark->isChecked());
    QCustomPlot* p = Chart;
    StylePlot(p, theme);

    // The main plot's colours on black; on white the same hues darker, since
    // yellow on white cannot be read.
    for (int a = VC1; a <= IL3; ++a) {
        QCPGraph* graph = Items.Traces[static_cast<std::size_t>(a - 1)];
        const TOutputRecord* output = HasModel ? &ShownModel->Outputs[a] : nullptr;
        // Before the first model the looks come from OutputLooks. On the light theme darker(160)
        // divides the brightness by 1.6, so yellow (255, 255, 0) becomes about (159, 159, 0).
        QColor colour = ToQColor(output != nullptr ? output->Colour : OutputLooks[a].Colour);
        if (!Dark->isChecked())
            colour = colour.darker(160);
        const int width = output != nullptr && output->PenWidth > 0 ? output->PenWidth : OutputLooks[a].PenWidth;
        // A voltage and the current of the same element share a colour; the
        // current's line is dashed.
        graph->setPen(QPen(colour, width, IsCurrent(a) ? Qt::DashLine : Qt::SolidLine));
        if (QCPPlottableLegendItem* entry = p->legend->itemWithPlottable(graph))
            entry->setTextColor(graph->visible() ? theme.Text : theme.Hidden);
    }
    Items.PeakMarker->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(theme.Marker, 1.5), Qt::NoBrush, 9));
    Items.PeakLabel->setColor(theme.Marker);
    for (std::size_t c = 0; c < 2; ++c) {
        Items.CursorLines[c]->setPen(QPen(theme.Cursor[c], 1, Qt::DashLine));
        Items.CursorLabels[c]->setColor(theme.Cursor[c]);
    }
}

// ShownModel exists from construction but holds nothing from Source until HasModel is set; the
// null tells the readout and label functions so.
const TAnalysisState* TViewerWindow::Model() const { return HasModel ? ShownModel.get() : nullptr; }

void TViewerWindow::ShowAndRaise()
{
    Place.Place();
    show();
    raise();
    activateWindow();
    if (Follow->isChecked() || !HasModel)
        TakeLatestModel();
}

// Counts the plot in any case, so that TakeLatestModel can tell later that the shown model is old.
// Refreshes are merged: three calls before the event loop runs raise Plotted by 3 but queue one
// refresh.
void TViewerWindow::NoteModelPlotted()
{
    ++Plotted;
    if (RefreshQueued || !Follow->isChecked() || !isVisible())
        return;
    RefreshQueued = true;
    QMetaObject::invokeMethod(this, &TViewerWindow::RunQueuedRefresh, Qt::QueuedConnection);
}

void TViewerWindow::RunQueuedRefresh()
{
    // Cleared first so that the next plot can queue again. The tests are repeated because Follow
    // may be switched off or the window hidden while the call waits.
    RefreshQueued = false;
    if (Follow->isChecked() && isVisible())
        TakeLatestModel();
}

void TViewerWindow::TakeLatestModel()
{
    const TAnalysisState* latest = Source();
    // Equal counters mean that nothing was plotted since the last take. The first take goes ahead
    // even then, because HasModel is still false.
    if (latest == nullptr || (HasModel && Taken == Plotted))
        return;
    // A new plot window or R factor starts from the whole new window; an
    // optimizer's improvement keeps the zoom the user is studying.
    const bool sameView = HasModel && ShownModel->Tmin == latest->Tmin && ShownModel->Tmax == latest->Tmax
                          && ShownModel->Vmin == latest->Vmin && ShownModel->Vmax == latest->Vmax
                          && ShownModel->RFactor == latest->RFactor;
    *ShownModel = *latest;
    // sameView is settled before the copy above, which overwrites the values it compares. The flag
    // and Precision come before the theme and the sampling, which need them.
    HasModel = true;
    Taken = Plotted;
    Precision = TakeViewerModel(*ShownModel);
    LabelValueAxis(Chart, Items, false, Model());
    LabelValueAxis(Chart, Items, true, Model());
    ApplyTheme();
    if (sameView)
        Resample();
    else
        ResetView();
    ShowPeak();
    ShowReadouts();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TViewerWindow::ResetView()
{
    if (!HasModel)
        return;
    const double t0 = ToDouble(ShownModel->Tmin), t1 = ToDouble(ShownModel->Tmax);
    const double v0 = ToDouble(ShownModel->Vmin), v1 = ToDouble(ShownModel->Vmax);
    // Set before the time axis moves, because TimeRangeChanged clamps against it.
    FullSpan = std::fabs(t1 - t0);
    const QCPRange before = Chart->xAxis->range();
    Chart->yAxis->setRange(std::min(v0, v1), std::max(v0, v1));
    // The amperes start in the main plot's arrangement: a current of i
    // amperes lies where the main plot draws i times the R factor on the
    // volts. From there each axis zooms on its own.
    const double r = ToDouble(ShownModel->RFactor);
    const bool arranged = r != 0 && std::isfinite(r);
    if (arranged) {
        // With volts from -10 to 10 and a factor of 5 the amperes run from -2 to 2. A factor of -5
        // gives the quotients 2 and -2: they are sorted for the range, and the reversed axis puts
        // 2 A at the bottom, where -10 V lies.
        Chart->yAxis2->setRangeReversed(r < 0);
        Chart->yAxis2->setRange(std::min(v0 / r, v1 / r), std::max(v0 / r, v1 / r));
    }
    Chart->xAxis->setRange(std::min(t0, t1), std::max(t0, t1));
    // setRange signals nothing when the range stays the same, so the samples are then renewed by
    // hand.
    if (Chart->xAxis->range() == before)
        Resample();
    // Without a factor to follow, the amperes start about the currents of
    // the whole window.
    if (!arranged) {
        // Undoes a reversal left by an earlier model with a negative factor. If no current is
        // known the amperes keep their range.
        Chart->yAxis2->setRangeReversed(false);
        if (const std::optional<QCPRange> span = CurrentsRange(ViewSamples))
            Chart->yAxis2->setRange(*span);
    }
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TViewerWindow::SetTimeRange(Extended t0, Extended t1)
{
    Chart->xAxis->setRange(ToDouble(t0), ToDouble(t1));
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TViewerWindow::ZoomTime(double factor, double about)
{
    // Keeps the time about in place and scales the distances to both ends: 0 to 10 about 2 with
    // factor 0.5 becomes 1 to 6. A factor below 1 zooms in.
    Chart->xAxis->scaleRange(factor, about);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

int TViewerWindow::ViewSampleCount(int plotWidth) const
{
    // Counts device pixels, not Qt's logical ones: 800 wide at a ratio of 1.5 is 1200 pixels and
    // 1201 samples, so 1200 steps cross the plot. MinimumViewSamples is the floor for narrow
    // plots.
    const int pixels = static_cast<int>(std::ceil(plotWidth * devicePixelRatioF()));
    return std::max(MinimumViewSamples, pixels + 1);
}

void TViewerWindow::Resample(int n)
{
    if (!HasModel)
        return;
    const QCPRange range = Chart->xAxis->range();
    const int count = n > 0 ? n : ViewSampleCount(Chart->width());
    SampleWaveforms(*ShownModel, Precision, ToExtended(range.lower), ToExtended(range.upper), count, ViewSamples);
    // Plotting coordinates are doubles; a NaN is a gap in the curve.
    QVector<double> keys(count), values(count);
    for (int i = 0; i < count; ++i)
        keys[i] = ToDouble(ViewSamples.Times[static_cast<std::size_t>(i)]);
    for (std::size_t a = 0; a < 6; ++a) {
        for (int i = 0; i < count; ++i)
            values[i] = ToDouble(ViewSamples.Values[a][static_cast<std::size_t>(i)]);
        // The last argument states that the keys are already in ascending order, which spares the
        // graph a sort.
        Items.Traces[a]->setData(keys, values, true);
    }
    ShowStatus();
}

void TViewerWindow::TimeRangeChanged(double lower, double upper, double oldLower, double oldUpper)
{
    // Set while the clamp below moves the axis: that setRange signals at once and enters here
    // again. The nested call returns, and the outer one labels and samples once, for the clamped
    // range.
    if (Clamping)
        return;
    if (const std::optional<TTimeRange> kept = ClampTimeRange({lower, upper}, {oldLower, oldUpper}, FullSpan)) {
        Clamping = true;
        Chart->xAxis->setRange(kept->Lower, kept->Upper);
        Clamping = false;
    }
    LabelAxis(Chart->xAxis, *Items.TimeTicker, "Time", "s");
    // Comes before the readouts, because Resolution() depends on the number of samples held.
    Resample();
    // The readouts' digits follow the zoom.
    if (HasModel) {
        ShowPeak();
        ShowReadouts();
    }
}

// Needs a model, so it is called only once HasModel is true. The marker is a graph of a single
// point, and the label sits at the same coordinates.
void TViewerWindow::ShowPeak()
{
    const Extended t = ShownModel->PeakTime;
    const Extended v = ShownModel->Outputs[VC3].PeakValue;
    Items.PeakMarker->setData(QVector<double>{ToDouble(t)}, QVector<double>{ToDouble(v)});
    Items.PeakLabel->position->setCoords(ToDouble(t), ToDouble(v));
    Items.PeakLabel->setText(FromUtf8(PeakText(*ShownModel, Precision, Resolution())));
}

// cursor is 0 or 1, for cursor 1 and cursor 2. The one placed last becomes the active one, which
// the arrow keys move.
void TViewerWindow::PlaceCursor(int cursor, Extended t)
{
    Cursors[static_cast<std::size_t>(cursor)] = t;
    ActiveCursor = cursor;
    ShowCursors();
    ShowReadouts();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TViewerWindow::ClearCursors()
{
    // ActiveCursor stays, so the next arrow key places that same cursor again, starting from the
    // middle of the view.
    Cursors = {};
    ShowCursors();
    ShowReadouts();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TViewerWindow::ShowCursors()
{
    for (std::size_t c = 0; c < 2; ++c) {
        const bool placed = Cursors[c].has_value();
        Items.CursorLines[c]->setVisible(placed);
        Items.CursorLabels[c]->setVisible(placed);
        if (!placed)
            continue;
        const double t = ToDouble(*Cursors[c]);
        Items.CursorLines[c]->point1->setCoords(t, 0);
        Items.CursorLines[c]->point2->setCoords(t, 1);
        Items.CursorLabels[c]->position->setCoords(t, 0);
    }
}

// One step between the samples of the view: what the zoom resolves.
Extended TViewerWindow::Resolution() const
{
    // Before the first sampling Times is empty and MinimumViewSamples stands in. For 1201 samples
    // over 1.2 ms the step is 1.2 ms / 1200 = 1 µs.
    const std::size_t n = std::max<std::size_t>(ViewSamples.Times.size(), MinimumViewSamples);
    return ToExtended(Chart->xAxis->range().size()) / Extended(static_cast<int>(n - 1));
}

TCursorTable TViewerWindow::ReadoutTable() const { return CursorTable(Model(), Precision, Cursors, Resolution()); }

void TViewerWindow::ShowReadouts() { ::ShowReadouts(Readouts, ReadoutTable()); }

void TViewerWindow::ShowHover(std::optional<Extended> t)
{
    Hover->setText(HoverText(Model(), Precision, t, Resolution()));
}

void TViewerWindow::ShowStatus()
{
    Status->setText(ViewSamples.Fault.empty() ? QString()
                                              : QStringLiteral("Not every value of this view could be evaluated. %1")
                                                    .arg(QString::fromStdString(ViewSamples.Fault)));
}

void TViewerWindow::SetTraceVisible(int a, bool visible)
{
    Items.Traces[static_cast<std::size_t>(a - 1)]->setVisible(visible);
    ApplyTheme();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

bool TViewerWindow::TraceVisible(int a) const { return Items.Traces[static_cast<std::size_t>(a - 1)]->visible(); }

bool TViewerWindow::InPlotArea(QPoint at) const { return Chart->axisRect()->rect().contains(at); }

// The time under the pointer when it is over the curves, else the view's middle.
double TViewerWindow::PointerTime() const
{
    return Pointer ? Chart->xAxis->pixelToCoord(Pointer->x()) : Chart->xAxis->range().center();
}

void TViewerWindow::PressOnPlot(QMouseEvent* event)
{
    PressAt = event->pos();
    Pressed = true;
    ClickPlacedCursor = false;
    const bool rectangle = event->button() == Qt::RightButton
                           || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    // The mousePress signal comes before the plot handles the press itself, so the mode set here
    // already applies to this drag. srmCustom draws the rectangle and leaves its use to
    // ZoomToRectangle; srmNone starts no rectangle.
    Chart->setSelectionRectMode(rectangle ? QCP::srmCustom : QCP::srmNone);
}

void TViewerWindow::ReleaseOnPlot(QMouseEvent* event)
{
    if (!Pressed)
        return;
    Pressed = false;
    // The distance is the sum of both directions: 2 across and 1 down is 3 and still a click, 2
    // and 2 is 4 and a drag.
    if ((event->pos() - PressAt).manhattanLength() > ClickSlack || !InPlotArea(event->pos()))
        return;
    const int cursor = event->button() == Qt::RightButton ? 1 : 0;
    if (cursor == 0) {
        // Kept for DoubleClickOnPlot: a double click begins with an ordinary click, which moves
        // cursor 1 before a second one can be known to follow.
        CursorBeforeClick = Cursors[0];
        ClickPlacedCursor = true;
    }
    PlaceCursor(cursor, ToExtended(Chart->xAxis->pixelToCoord(event->pos().x())));
}

// The rectangle's corners are the pixels of the press and the release: its
// edges become the new time and voltage ranges; the amperes keep theirs.
void TViewerWindow::ZoomToRectangle(const QRect& rectangle)
{
    // The drag may start at any corner. Pixels grow downwards, so the bottom edge gives the lower
    // voltage below.
    const QRect r = rectangle.normalized();
    QCPAxis* x = Chart->xAxis;
    QCPAxis* y = Chart->yAxis;
    const QCPRange time(x->pixelToCoord(r.left()), x->pixelToCoord(r.right()));
    const QCPRange volts(y->pixelToCoord(r.bottom()), y->pixelToCoord(r.top()));
    y->setRange(volts);
    x->setRange(time);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TViewerWindow::DoubleClickOnPlot(QMouseEvent* event)
{
    // The release that may follow is not a click of its own.
    Pressed = false;
    if (!InPlotArea(event->pos()))
        return;
    // The first click of the pair placed cursor 1: take that back.
    if (ClickPlacedCursor)
        Cursors[0] = CursorBeforeClick;
    ClickPlacedCursor = false;
    ShowCursors();
    ShowReadouts();
    ResetView();
}

void TViewerWindow::MoveOnPlot(QMouseEvent* event)
{
    Pointer.reset();
    if (InPlotArea(event->pos()))
        Pointer = event->pos();
    ShowHover(Pointer ? std::optional(ToExtended(Chart->xAxis->pixelToCoord(Pointer->x()))) : std::nullopt);
}

void TViewerWindow::WheelOnPlot(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    // With Shift some systems turn the wheel's steps sideways.
    const QPoint delta = event->angleDelta();
    // A wheel notch is 120 units: one notch gives WheelFactor, two its square, one the other way
    // its inverse, and a fine wheel's 60 its square root.
    const double factor = std::pow(TAxisZoom::WheelFactor, (delta.y() != 0 ? delta.y() : delta.x()) / 120.0);
    if (QCPAxis* axis = Axes->ValueAxisAt(at.x(), at.y())) {
        Axes->Zoom(axis, factor, at.y());
        return;
    }
    if (!InPlotArea(at))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier))
        Axes->Zoom(Chart->yAxis2, factor, at.y());
    else if (modifiers & Qt::ControlModifier)
        Axes->Zoom(Chart->yAxis, factor, at.y());
    else
        ZoomTime(factor, Chart->xAxis->pixelToCoord(at.x()));
}

bool TViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Chart) {
        // A drag that Axes handles ends here; the chart does not get the event and so does not act
        // on it as well.
        if (Axes->Drag(event))
            return true;
        if (event->type() == QEvent::Leave) {
            Pointer.reset();
            ShowHover(std::nullopt);
        }
        // A plot wider than the samples needs more of them.
        if (event->type() == QEvent::Resize && HasModel
            && static_cast<std::size_t>(ViewSampleCount(Chart->width())) != ViewSamples.Times.size())
            Resample();
    }
    return QWidget::eventFilter(watched, event);
}

void TViewerWindow::keyPressEvent(QKeyEvent* event)
{
    const QCPRange range = Chart->xAxis->range();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Home:
        ResetView();
        return;
    case Qt::Key_1:
    case Qt::Key_2:
        PlaceCursor(event->key() == Qt::Key_1 ? 0 : 1, ToExtended(PointerTime()));
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // One step is one sample of the view.
        const std::size_t c = static_cast<std::size_t>(ActiveCursor);
        // With 1201 samples over 1.2 ms a step is 1 µs, and 10 µs with Shift. The floor of 2 keeps
        // the divisor at 1 or more before anything is sampled.
        const Extended step = ToExtended(range.size()
                                         / static_cast<double>(std::max<std::size_t>(ViewSamples.Times.size(), 2) - 1));
        const Extended from = Cursors[c] ? *Cursors[c] : ToExtended(range.center());
        const Extended move = (shift ? Extended(10) : Extended(1)) * step;
        PlaceCursor(ActiveCursor, event->key() == Qt::Key_Left ? from - move : from + move);
        return;
    }
    case Qt::Key_Escape:
        ClearCursors();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        ZoomTime(event->key() == Qt::Key_Plus ? TAxisZoom::WheelFactor : 1 / TAxisZoom::WheelFactor, range.center());
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool TViewerWindow::ExportView(const QString& path, QSize size)
{
    // Lower case, so that plot.PNG passes as png; the suffix alone picks the format.
    const QString format = QFileInfo(path).suffix().toLower();
    if (format != QLatin1String("png") && format != QLatin1String("svg") && format != QLatin1String("pdf")) {
        Report(this, WriteFailureText("view", path, QStringLiteral("its name must end in .png, .svg or .pdf")));
        return false;
    }
    // Placed cursors go into the picture with their table as the window
    // shows it, at the view's own resolution.
    const std::optional<TCursorTable> table = Cursors[0] || Cursors[1] ? std::optional(ReadoutTable()) : std::nullopt;
    // A picture wider than the view's samples gets one per pixel of its own.
    const int needed = std::max(MinimumViewSamples, size.width() + 1);
    // A picture 4000 wide needs 4001 samples. The count is raised only for the drawing, after the
    // table above was made, since the table's resolution depends on it.
    const bool more = HasModel && static_cast<std::size_t>(needed) > ViewSamples.Times.size();
    if (more)
        Resample(needed);
    const QByteArray bytes = table ? RenderPlot(Chart, format, size, *table, ExportTableColours())
                                   : RenderPlot(Chart, format, size);
    // Goes back to the view's own count, on which the CSV export, the readouts and the arrow keys
    // rely.
    if (more)
        Resample();
    return WriteExport(path, bytes, "view", TFilePurpose::ViewerView);
}

TTableColours TViewerWindow::ExportTableColours() const
{
    const TTheme& theme = ViewerTheme(Dark->isChecked());
    return {theme.Background, theme.Text, theme.Grid};
}

void TViewerWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Place.Remember();
}

void TViewerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Place.Remember();
}

// Writes from the samples the view holds, so the zoom sets both the time range and the spacing of
// what is exported.
bool TViewerWindow::ExportCsv(const QString& path)
{
    const std::string text = CsvText(ViewSamples);
    return WriteExport(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())), "samples",
                       TFilePurpose::ViewerCsv);
}

bool TViewerWindow::WriteExport(const QString& path, const QByteArray& bytes, const char* what, TFilePurpose purpose)
{
    const QString failure = WriteExportFile(path, bytes, what);
    // An empty text means success. The folder is remembered only then, so a failed write leaves
    // the remembered one alone.
    if (!failure.isEmpty()) {
        Report(this, failure);
        return false;
    }
    RememberFolder(purpose, path);
    return true;
}

void TViewerWindow::ChooseExportFile()
{
    const TFileChoice choice = AskFileName(
        this, {TFilePurpose::ViewerView,
               true,
               "Export view",
               {{"PNG image (*.png)", "png"}, {"SVG drawing (*.svg)", "svg"}, {"PDF document (*.pdf)", "pdf"}}});
    if (!choice.Path.isEmpty())
        ExportView(choice.Path, QSize(ExportWidth->value(), ExportHeight->value()));
}

void TViewerWindow::ChooseCsvFile()
{
    const TFileChoice choice = AskFileName(
        this, {TFilePurpose::ViewerCsv, true, "Export CSV", {{"CSV file (*.csv)", "csv"}}});
    if (!choice.Path.isEmpty())
        ExportCsv(choice.Path);
}
