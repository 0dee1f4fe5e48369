// The waveform viewer: a resizable window beside the main window that shows
// the six outputs of the plotted model in real units on QCustomPlot, with
// zoom and pan (the amperes' axis on its own), a hover readout, two cursors
// with their table (copied by Ctrl+C, a value by a right-click), the VC3
// peak and exports of the view and of its samples. It opens where it was in
// the last session (QSettings), else beside the main window, clear of its
// plot and log.
//
// It works on a copy of the model of its own, taken from the main window's
// copy of what its plot area shows, and evaluates only that copy: it never
// changes, re-reads or re-logs the analysis state. While "Follow" is ticked
// it takes each newer model at the next event processing; unticked it keeps
// the one it has.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "qt/file_dialog.h"
#include "viewer/evaluation_precision.h"
#include "viewer/readouts.h"
#include "viewer/viewer_chart.h"
#include "viewer/viewer_export.h"
#include "viewer/waveforms.h"
#include "viewer/window_place.h"

class QCheckBox;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QMoveEvent;
class QResizeEvent;
class QSpinBox;
class QTableWidget;
class QWheelEvent;
class TAxisZoom;

class TViewerWindow : public QWidget {
    Q_OBJECT

public:
    // The main window's copy of the plotted model, null before the first plot.
    using TModelSource = std::function<const TAnalysisState*()>;
    // Shows a failure in the program's error box.
    using TReporter = std::function<void(QWidget* parent, const QString& text)>;
    // The part of the main window that the viewer should not cover (its plot
    // and log), in screen coordinates.
    using TKeepClear = std::function<QRect()>;

    // Its size before it is fitted beside the main window.
    static constexpr QSize FirstSize{1000, 720};

    // A window of its own, deleted with its parent (the main window).
    TViewerWindow(QWidget* parent, TModelSource source, TReporter report, TKeepClear keepClear);
    ~TViewerWindow() override;

    // Shows the window beside its parent and brings it to the front; it takes
    // the newest model when following, or when it has none yet.
    void ShowAndRaise();
    // The main window has plotted a newer model. Cheap and safe inside an
    // optimizer's try: the model is taken when the event loop runs next.
    void NoteModelPlotted();

    // The copy shown, null before the first.
    const TAnalysisState* Model() const;
    // The samples of the visible time range.
    const TWaveformSamples& Samples() const { return ViewSamples; }
    QCustomPlot* Plot() const { return Chart; }

    // The view: the main window's time window and value window at first.
    void ResetView();
    void SetTimeRange(Extended t0, Extended t1);
    // Scales the visible time range by factor (below 1 zooms in) about time `about`.
    void ZoomTime(double factor, double about);

    // Cursor 0 or 1 at time t, or removed.
    void PlaceCursor(int cursor, Extended t);
    void ClearCursors();
    std::optional<Extended> CursorTime(int cursor) const { return Cursors[static_cast<std::size_t>(cursor)]; }

    // Output a (1..6) drawn or hidden, as a click on its legend entry does.
    void SetTraceVisible(int a, bool visible);
    bool TraceVisible(int a) const;

    // The cursor table as the window shows it.
    TCursorTable ReadoutTable() const;

    // Writes the view as PNG, SVG or PDF (by the name's extension) at the
    // given size in pixels (points for PDF), with the cursor table below the
    // plot when a cursor is placed, or the visible samples as CSV. A failure
    // is shown in the error box with its reason; true on success.
    // Export view… and Export CSV… ask for the name (qt/file_dialog.h) and
    // open in the folder of the last export of their kind that succeeded.
    bool ExportView(const QString& path, QSize size);
    bool ExportCsv(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void SetUpPlot();
    void ApplyTheme();
    // Takes the source's model when it is newer than the one shown (or there is none).
    void TakeLatestModel();
    void RunQueuedRefresh();
    // Evaluates the visible time range again, at n samples or the view's own count.
    void Resample(int n = 0);
    int ViewSampleCount(int plotWidth) const;
    void TimeRangeChanged(double lower, double upper, double oldLower, double oldUpper);
    Extended Resolution() const;
    void ShowPeak();
    void ShowCursors();
    void ShowReadouts();
    void ShowHover(std::optional<Extended> t);
    void ShowStatus();
    void PressOnPlot(QMouseEvent* event);
    void ReleaseOnPlot(QMouseEvent* event);
    void MoveOnPlot(QMouseEvent* event);
    void DoubleClickOnPlot(QMouseEvent* event);
    void ZoomToRectangle(const QRect& rectangle);
    void WheelOnPlot(QWheelEvent* event);
    TTableColours ExportTableColours() const;
    bool InPlotArea(QPoint at) const;
    double PointerTime() const;
    void ChooseExportFile();
    void ChooseCsvFile();
    // Writes an export and remembers its folder for the next dialog of its purpose.
    bool WriteExport(const QString& path, const QByteArray& bytes, const char* what, TFilePurpose purpose);

    TModelSource Source;
    TReporter Report;
    TWindowPlace Place;
    std::unique_ptr<TAnalysisState> ShownModel;
    bool HasModel = false;
    TEvaluationPrecision Precision;
    // NoteModelPlotted counts the models plotted; the one taken has Taken.
    unsigned long long Plotted = 0;
    unsigned long long Taken = 0;
    bool RefreshQueued = false;
    // Set while a range past the zoom limits is put back at the limit.
    bool Clamping = false;

    TWaveformSamples ViewSamples;
    // The full time range of the model, for the limits of zoom.
    double FullSpan = 1;
    std::array<std::optional<Extended>, 2> Cursors;
    // Cursor 1 before the latest click placed it, which a double-click restores.
    std::optional<Extended> CursorBeforeClick;
    bool ClickPlacedCursor = false;
    int ActiveCursor = 0;
    QPoint PressAt;
    bool Pressed = false;
    // Where the pointer is over the curves, for the cursor keys.
    std::optional<QPoint> Pointer;

    QCheckBox* Follow = nullptr;
    QCheckBox* Dark = nullptr;
    QSpinBox* ExportWidth = nullptr;
    QSpinBox* ExportHeight = nullptr;
    QCustomPlot* Chart = nullptr;
    std::unique_ptr<TAxisZoom> Axes;
    QLabel* Hover = nullptr;
    QTableWidget* Readouts = nullptr;
    QLabel* Status = nullptr;
    TChartItems Items;
};
