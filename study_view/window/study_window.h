// The study window: a window of its own beside the main window that studies
// the main window's circuit as zelvar-cli does. The kind of study, its
// elements and ranges (each in its unit), spreads in percent or in the
// element's unit with their draws, and the yield's conditions are set in its
// boxes; Run runs the study on worker processes in the background, with a
// progress bar, and Cancel ends it keeping the cases done, marked as
// partial. The results: the figure of the kind, the table of rows in real
// units (sorted by any column), the summary. A click on a row or on the
// figure writes that case's texts into the main window's edit boxes and
// repaints it, as Apply in the design dialog does, and logs nothing. Its
// exports: the rows as zelvar-cli writes them, the figure as PNG, SVG or
// PDF, and study files, which it opens again and zelvar-cli --load runs.
//
// The window is thin: the study's texts are zelvar-cli's (study_view/study_form.h),
// its cells and summary come from study_view/, its run from TBackgroundStudy.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "circuit/study_file.h"
#include "study_view/background_study.h"
#include "study_view/study_form.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class TStudyTableModel;

// What the study window asks of the main window.
struct TStudyHost {
    // The twenty edit-box texts as the window port gives them: the circuit that Run studies.
    std::function<TEditTexts()> EditTexts;
    // The main window's circuit in UTF-8, for a study file; and the lines of
    // an opened study file's circuit, written into it (a repaint, no log).
    std::function<TCircuit()> Circuit;
    std::function<void(const std::vector<TCircuitLine>&)> OpenCircuit;
    // Writes a case's texts into the edit boxes that differ and repaints, logging nothing.
    std::function<void(const TEditTexts&)> ShowCase;
    // Shows a failure in the program's error box.
    std::function<void(QWidget* parent, const QString& text)> Report;
};

class TStudyWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own, deleted with its parent (the main window).
    TStudyWindow(QWidget* parent, TStudyHost host);
    ~TStudyWindow() override;

    // Shows the window beside its parent and brings it to the front.
    void ShowAndRaise();

    // The settings in the boxes, and boxes set from settings.
    TStudyForm Form() const;
    void SetForm(const TStudyForm& form);

    // Run: the study of the boxes on the main window's circuit; false, with
    // the reason beside the buttons, when the boxes do not make a study.
    bool Run();
    // Cancel: returns once the workers have ended; the cases done stay.
    void Cancel();
    bool Running() const;
    // Takes the cases that have come (the event loop does it when told).
    void TakeRows();

    // The study shown (its settings, the circuit it studied) and its rows.
    const TStudy& Shown() const { return Study; }
    const TStudySheet& Sheet() const;
    // Whether the rows shown are all of the study's: false after a cancel or a failure.
    bool Whole() const { return Complete; }
    QString StatusText() const;

    // Sorts the rows by a column, as a click on its header does.
    void SortRows(int column, bool ascending);

    // What a click on a row (its place in the order shown) or on the figure
    // at a pixel of it does; a click outside the figure's axes does nothing.
    void PickRow(int position);
    void PickAt(QPointF pixel);
    QCustomPlot* Figure() const { return Plot; }

    // The exports: the rows as zelvar-cli writes them, the figure as PNG,
    // SVG or PDF by the name's extension, and study files. A failure is
    // shown in the error box with its reason; true on success.
    bool ExportCsv(const QString& path);
    bool ExportPicture(const QString& path);
    bool SaveStudy(const QString& path);
    bool OpenStudy(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateSweepPage();
    QWidget* CreateTolerancePage();
    QWidget* CreateSensitivityPage();
    void ShowKind();
    void ShowReadBacks();
    void ShowProgress();
    void Finish();
    void ShowSummary();
    void DrawFigure();
    void ScheduleFigure();
    void SetMessage(const QString& text, bool wrong);

    TStudyHost Host;
    // Made at the first run, and again when it has ended.
    std::unique_ptr<TStudyServer> Server;
    std::unique_ptr<TBackgroundStudy> Job;
    TStudy Study;
    TEditTexts Base;
    // From Run to the end shown; whether the rows are all of the study.
    bool InProgress = false;
    bool Complete = true;
    bool FigurePending = false;
    int LastFigureMs = 0;  // how long the figure's last drawing took
    // What the start of the last run said (a spread that varies nothing).
    QString Warnings;

    QComboBox* Kind = nullptr;
    QStackedWidget* Pages = nullptr;
    struct TAxisControls {
        QComboBox* Element = nullptr;
        QLineEdit* From = nullptr;
        QLineEdit* To = nullptr;
        QLineEdit* Count = nullptr;
        QCheckBox* Geometric = nullptr;
        QLabel* FromUnit = nullptr;
        QLabel* ToUnit = nullptr;
        QLabel* ReadBack = nullptr;
        QWidget* Row = nullptr;
    };
    std::array<TAxisControls, 2> Axes;
    std::array<QLineEdit*, ElementCount> Spreads{};
    std::array<QComboBox*, ElementCount> SpreadUnits{};
    std::array<QLabel*, ElementCount> Values{};
    QComboBox* Distribution = nullptr;
    QCheckBox* Truncate = nullptr;
    QLabel* SeedLabel = nullptr;
    QLineEdit* Seed = nullptr;
    QLineEdit* Cases = nullptr;
    QLabel* CasesLabel = nullptr;
    std::array<QCheckBox*, ElementCount> Sensitive{};
    QLineEdit* Yield = nullptr;
    QPushButton* RunButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* ProgressLabel = nullptr;
    QLabel* Message = nullptr;
    QVBoxLayout* FigureBox = nullptr;
    QCustomPlot* Plot = nullptr;
    QTableView* Table = nullptr;
    TStudyTableModel* Model = nullptr;
    QTableWidget* Summary = nullptr;
    QTimer* Ticker = nullptr;
};
