/*
 * Builds the study window and takes a study from its form to the table, figure and summary. Run
 * checks the form and starts a background job, whose notifications are queued to the window's
 * thread as TakeRows; that moves new rows into the model and then schedules a figure or, at the
 * end, calls Finish. Study, Base and Job describe the last study started, not the form's present
 * text, and a click on a row or the plot uses them to send that case's values to the host.
 */
#include "study_view/window/study_window.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "analysis/analysis_state.h"
#include "core/file_replace.h"
#include "core/processors.h"
#include "qt/file_dialog.h"
#include "study/figure/study_figure.h"
#include "study/progress_bar.h"
#include "study/study_summary.h"
#include "study_view/study_numbers.h"
#include "study_view/summary_table.h"
#include "study_view/window/study_table.h"
#include "viewer/measured_number.h"
#include "viewer/viewer_export.h"

namespace {

// The window keeps every case of a study (some 600 bytes each); zelvar-cli
// streams larger ones.
constexpr std::int64_t MostWindowCases = 1000000;

// The kinds in the order the box offers them.
const std::pair<TStudyKind, const char*> KindNames[] = {
    {TStudyKind::Sweep, "Sweep"},
    {TStudyKind::Sweep2, "Two-parameter sweep"},
    {TStudyKind::Tolerance, "Tolerance (Monte Carlo)"},
    {TStudyKind::WorstCase, "Worst case (every corner)"},
    {TStudyKind::Sensitivity, "Sensitivity"},
};
// These are indices into Pages, so their order must be the one in which CreateControls adds the
// pages.
enum { SweepPage, TolerancePage, SensitivityPage };

// While a study runs, the figure is drawn again at most every 400 ms, and
// then only after twenty times as long as its last drawing took: drawing it
// (which grows with the cases) takes at most a twentieth of the window's
// thread, whose events come first.
constexpr int FigureDelayMs = 400;
constexpr int FigureShare = 20;

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// "C2 (F)", "k12".
QString ElementTitle(int e)
{
    const QString unit = QString::fromUtf8(ElementUnits[e]);
    const QString name = QLatin1String(ElementOptionName(e));
    return unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

// Each item carries its element's number as data, by which Form reads the choice and SetForm finds
// it again.
void FillElements(QComboBox* box)
{
    for (int e = 0; e < ElementCount; ++e)
        box->addItem(ElementTitle(e), e);
}

// A box's text in real units as the study reads it, or a dash when it is no number.
QString ReadBack(const QString& text, int element)
{
    const std::string shown = FormatExactText(Utf8(text.trimmed()), ElementUnits[element]);
    return ParseNumberText(Utf8(text.trimmed())) ? FromUtf8(shown) : QString::fromUtf8("\u2014");
}

QLineEdit* NamedEdit(QWidget* parent, const QString& name, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(width);
    return edit;
}

}  // namespace

// The controls must exist before SetForm writes into them. A default study then gives the table
// its column titles, and DrawFigure, finding no job yet, puts an empty plot in place, so that Plot
// is set from here on.
TStudyWindow::TStudyWindow(QWidget* parent, TStudyHost host) : QWidget(parent, Qt::Window), Host(std::move(host))
{
    setObjectName(QStringLiteral("StudyWindow"));
    setWindowTitle(QStringLiteral("Study"));
    resize(1100, 820);
    CreateControls();
    SetForm(TStudyForm{});
    Model->Reset(TStudySheet(CaseColumns(TStudy{}), {}));
    DrawFigure();
}

TStudyWindow::~TStudyWindow()
{
    // The study's thread posts to this window: it ends first, then the server.
    Job.reset();
    Server.reset();
}

// The signals that reach across the window are connected at the end, when the widgets their slots
// use have been made. Filling Kind already changes its current index, and ShowKind at that moment
// would meet pages that are not there yet.
void TStudyWindow::CreateControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("Study"), this));
    Kind = new QComboBox(this);
    Kind->setObjectName(QStringLiteral("CBkind"));
    for (const auto& [kind, name] : KindNames)
        Kind->addItem(QLatin1String(name), static_cast<int>(kind));
    top->addWidget(Kind);
    top->addWidget(new QLabel(QStringLiteral("of the main window's circuit"), this));
    top->addStretch();
    auto* open = new QPushButton(QString::fromUtf8("Open study\u2026"), this);
    open->setObjectName(QStringLiteral("BopenStudy"));
    auto* save = new QPushButton(QString::fromUtf8("Save study\u2026"), this);
    save->setObjectName(QStringLiteral("BsaveStudy"));
    top->addWidget(open);
    top->addWidget(save);

    // The pages go in by the order of SweepPage, TolerancePage and SensitivityPage; another order
    // would show the wrong boxes for a kind.
    Pages = new QStackedWidget(this);
    Pages->addWidget(CreateSweepPage());
    Pages->addWidget(CreateTolerancePage());
    Pages->addWidget(CreateSensitivityPage());
    Pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(Pages);

    auto* yieldRow = new QHBoxLayout;
    layout->addLayout(yieldRow);
    yieldRow->addWidget(new QLabel(QStringLiteral("Yield"), this));
    Yield = NamedEdit(this, QStringLiteral("Eyield"), 300);
    Yield->setPlaceholderText(QStringLiteral("energy_C3_percent>=99.5,|vc3_V|>=9.9"));
    Yield->setToolTip(QStringLiteral("The conditions of a good case, as zelvar-cli's --yield takes them: a column of "
                                     "the rows with >= or <= bounds, commas between them; a number X alone is "
                                     "energy_C3_percent>=X"));
    yieldRow->addWidget(Yield, 1);

    auto* runRow = new QHBoxLayout;
    layout->addLayout(runRow);
    RunButton = new QPushButton(QStringLiteral("Run"), this);
    RunButton->setObjectName(QStringLiteral("Brun"));
    RunButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("Bcancel"));
    CancelButton->setEnabled(false);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("StudyProgress"));
    Progress->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a moving busy bar; 0 to 1 at value 0 shows an empty
    // one.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("StudyProgressText"));
    // Room for a text of the greatest length expected is kept from the start, so the bar beside it
    // does not change its width as the figures change.
    ProgressLabel->setMinimumWidth(ProgressLabel->fontMetrics().horizontalAdvance(
        QStringLiteral("1000000/1000000 cases, 1000000 cases/s, 0:00:00 left")));
    runRow->addWidget(RunButton);
    runRow->addWidget(CancelButton);
    runRow->addWidget(Progress, 1);
    runRow->addWidget(ProgressLabel);

    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("StudyMessage"));
    Message->setWordWrap(true);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Message);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter, 1);
    auto* figure = new QWidget(splitter);
    FigureBox = new QVBoxLayout(figure);
    FigureBox->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(splitter);
    Table = new QTableView(tabs);
    Table->setObjectName(QStringLiteral("StudyTable"));
    // The table owns the model as its parent; setModel alone would not take it over.
    Model = new TStudyTableModel(Table);
    Table->setModel(Model);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    // One height for all rows, taken from the font, means that the view need not measure the
    // contents of what may be a million rows.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // Enabling sorting sorts at once by the column that the header indicates. With -1 set first
    // there is none, and the rows stay in the order in which they arrive.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->setSortingEnabled(true);
    tabs->addTab(Table, QStringLiteral("Cases"));
    Summary = new QTableWidget(tabs);
    Summary->setObjectName(QStringLiteral("StudySummary"));
    Summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabs->addTab(Summary, QStringLiteral("Summary"));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    bottom->addStretch();
    auto* exportCsv = new QPushButton(QString::fromUtf8("Export CSV\u2026"), this);
    exportCsv->setObjectName(QStringLiteral("BexportStudyCsv"));
    auto* exportPicture = new QPushButton(QString::fromUtf8("Export picture\u2026"), this);
    exportPicture->setObjectName(QStringLiteral("BexportStudyPicture"));
    bottom->addWidget(exportCsv);
    bottom->addWidget(exportPicture);

    // Progress is polled ten times a second while a study runs, apart from the arrival of rows, so
    // the time shown moves on even when no rows come.
    Ticker = new QTimer(this);
    Ticker->setInterval(100);
    connect(Ticker, &QTimer::timeout, this, &TStudyWindow::ShowProgress);
    connect(Kind, &QComboBox::currentIndexChanged, this, &TStudyWindow::ShowKind);
    connect(RunButton, &QPushButton::clicked, this, &TStudyWindow::Run);
    connect(CancelButton, &QPushButton::clicked, this, &TStudyWindow::Cancel);
    // The keys of the main window's like actions: F5 runs as it plots,
    // Escape cancels as it stops, Ctrl+Shift+S saves the picture.
    auto key = [this](QKeySequence sequence, QPushButton* button) {
        // The key goes through the button's click, which does nothing while the button is
        // disabled: F5 during a run and Escape without one have no effect.
        connect(new QShortcut(sequence, this), &QShortcut::activated, button, &QPushButton::click);
        button->setToolTip(sequence.toString(QKeySequence::NativeText));
    };
    key(QKeySequence(Qt::Key_F5), RunButton);
    key(QKeySequence(Qt::Key_Escape), CancelButton);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), exportPicture);
    key(QKeySequence(Qt::CTRL | Qt::Key_S), save);
    key(QKeySequence(Qt::CTRL | Qt::Key_O), open);
    connect(Table, &QTableView::clicked, this, [this](const QModelIndex& index) { PickRow(index.row()); });
    // Activation brings the keyboard in: Enter on a row shows its case as a click does.
    connect(Table, &QTableView::activated, this, [this](const QModelIndex& index) { PickRow(index.row()); });
    connect(open, &QPushButton::clicked, this, [this] {
        const TFileChoice choice = AskFileName(
            this, {TFilePurpose::StudyFile, false, "Open study", {{"Zelvar study (*.zelvar-study)", "zelvar-study"}}});
        // An empty path means that no file was chosen, and nothing is opened.
        if (!choice.Path.isEmpty())
            OpenStudy(choice.Path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const TFileChoice choice = AskFileName(
            this, {TFilePurpose::StudyFile, true, "Save study", {{"Zelvar study (*.zelvar-study)", "zelvar-study"}}});
        if (!choice.Path.isEmpty())
            SaveStudy(choice.Path);
    });
    connect(exportCsv, &QPushButton::clicked, this, [this] {
        const TFileChoice choice = AskFileName(
            this, {TFilePurpose::StudyCsv, true, "Export CSV", {{"CSV file (*.csv)", "csv"}}});
        if (!choice.Path.isEmpty())
            ExportCsv(choice.Path);
    });
    connect(exportPicture, &QPushButton::clicked, this, [this] {
        const TFileChoice choice = AskFileName(
            this, {TFilePurpose::StudyPicture,
                   true,
                   "Export picture",
                   {{"PNG image (*.png)", "png"}, {"SVG drawing (*.svg)", "svg"}, {"PDF document (*.pdf)", "pdf"}}});
        if (!choice.Path.isEmpty())
            ExportPicture(choice.Path);
    });
}

QWidget* TStudyWindow::CreateSweepPage()
{
    auto* page = new QWidget(this);
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
    for (int a = 0; a < 2; ++a) {
        TAxisControls& axis = Axes[static_cast<std::size_t>(a)];
        // Both axes get the same controls, the second with a "2" after each object name: Efrom and
        // Efrom2. ShowKind hides the second row unless the kind is a two-parameter sweep.
        const QString suffix = a == 0 ? QString() : QStringLiteral("2");
        axis.Row = new QWidget(page);
        auto* row = new QHBoxLayout(axis.Row);
        row->setContentsMargins(0, 0, 0, 0);
        axis.Element = new QComboBox(axis.Row);
        axis.Element->setObjectName(QStringLiteral("CBelement") + suffix);
        FillElements(axis.Element);
        axis.From = NamedEdit(axis.Row, QStringLiteral("Efrom") + suffix, 90);
        axis.To = NamedEdit(axis.Row, QStringLiteral("Eto") + suffix, 90);
        axis.Count = NamedEdit(axis.Row, QStringLiteral("Ecount") + suffix, 60);
        axis.FromUnit = new QLabel(axis.Row);
        axis.ToUnit = new QLabel(axis.Row);
        axis.Geometric = new QCheckBox(QStringLiteral("geometric"), axis.Row);
        axis.Geometric->setObjectName(QStringLiteral("CBgeometric") + suffix);
        axis.ReadBack = new QLabel(axis.Row);
        axis.ReadBack->setObjectName(QStringLiteral("ReadBack") + suffix);
        row->addWidget(new QLabel(a == 0 ? QStringLiteral("Sweep") : QStringLiteral("and"), axis.Row));
        row->addWidget(axis.Element);
        row->addWidget(new QLabel(QStringLiteral("from"), axis.Row));
        row->addWidget(axis.From);
        row->addWidget(axis.FromUnit);
        row->addWidget(new QLabel(QStringLiteral("to"), axis.Row));
        row->addWidget(axis.To);
        row->addWidget(axis.ToUnit);
        row->addWidget(new QLabel(QStringLiteral("in"), axis.Row));
        row->addWidget(axis.Count);
        row->addWidget(new QLabel(QStringLiteral("values"), axis.Row));
        row->addWidget(axis.Geometric);
        row->addWidget(axis.ReadBack, 1);
        rows->addWidget(axis.Row);
        for (QLineEdit* edit : {axis.From, axis.To, axis.Count})
            connect(edit, &QLineEdit::textChanged, this, &TStudyWindow::ShowReadBacks);
        // Connected after FillElements, whose first item already changes the index: ShowReadBacks
        // also writes the Values labels, which the tolerance page makes later.
        connect(axis.Element, &QComboBox::currentIndexChanged, this, &TStudyWindow::ShowReadBacks);
    }
    return page;
}

QWidget* TStudyWindow::CreateTolerancePage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Spread of"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("now"), page), 1, 0);
    grid->addWidget(new QLabel(QString::fromUtf8("\u00b1"), page), 2, 0);
    // Column 0 holds the row titles, so element e stands in column e + 1.
    for (int e = 0; e < ElementCount; ++e) {
        grid->addWidget(new QLabel(QLatin1String(ElementOptionName(e)), page), 0, e + 1, Qt::AlignCenter);
        Values[e] = new QLabel(page);
        Values[e]->setObjectName(QStringLiteral("Value") + QLatin1String(ElementOptionName(e)));
        grid->addWidget(Values[e], 1, e + 1, Qt::AlignCenter);
        auto* cell = new QHBoxLayout;
        Spreads[e] = NamedEdit(page, QStringLiteral("Espread") + QLatin1String(ElementOptionName(e)), 40);
        Spreads[e]->setToolTip(QStringLiteral("The tolerance of %1, empty for none").arg(ElementOptionName(e)));
        SpreadUnits[e] = new QComboBox(page);
        SpreadUnits[e]->setObjectName(QStringLiteral("CBspreadUnit") + QLatin1String(ElementOptionName(e)));
        SpreadUnits[e]->addItem(QStringLiteral("%"));
        // An element without a unit can only have a spread in percent. Index 1 therefore means the
        // element's own unit wherever it exists, which is what Form reads and SetForm checks for.
        if (*ElementUnits[e] != '\0')
            SpreadUnits[e]->addItem(QString::fromUtf8(ElementUnits[e]));
        cell->addWidget(Spreads[e]);
        cell->addWidget(SpreadUnits[e]);
        grid->addLayout(cell, 2, e + 1);
    }
    auto* draws = new QHBoxLayout;
    // The boxes for the draws run below the title column and all the elements, hence ElementCount
    // + 1 columns.
    grid->addLayout(draws, 3, 0, 1, ElementCount + 1);
    CasesLabel = new QLabel(QStringLiteral("Cases"), page);
    Cases = NamedEdit(page, QStringLiteral("Ecases"), 70);
    Distribution = new QComboBox(page);
    Distribution->setObjectName(QStringLiteral("CBdistribution"));
    Distribution->addItem(QStringLiteral("uniform within \u00b1spread"));
    Distribution->addItem(QString::fromUtf8("normal, \u03c3 = spread/3"));
    Truncate = new QCheckBox(QStringLiteral("truncated at \u00b1spread"), page);
    Truncate->setObjectName(QStringLiteral("CBtruncate"));
    Seed = NamedEdit(page, QStringLiteral("Eseed"), 70);
    draws->addWidget(CasesLabel);
    draws->addWidget(Cases);
    draws->addWidget(Distribution);
    draws->addWidget(Truncate);
    SeedLabel = new QLabel(QStringLiteral("Seed"), page);
    draws->addWidget(SeedLabel);
    draws->addWidget(Seed);
    draws->addStretch();
    return page;
}

QWidget* TStudyWindow::CreateSensitivityPage()
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Sensitivity to"), page));
    for (int e = 0; e < ElementCount; ++e) {
        Sensitive[e] = new QCheckBox(QLatin1String(ElementOptionName(e)), page);
        Sensitive[e]->setObjectName(QStringLiteral("CBsensitive") + QLatin1String(ElementOptionName(e)));
        row->addWidget(Sensitive[e]);
    }
    row->addStretch();
    return page;
}

void TStudyWindow::ShowAndRaise()
{
    // Only a hidden window is placed; one that is already open stays where the user has moved it.
    if (!isVisible()) {
        // Beside the main window, where the screen has room, else over its right part.
        const QRect main = parentWidget() != nullptr ? parentWidget()->frameGeometry() : QRect();
        const QRect screenArea = screen()->availableGeometry();
        // With the main window's right edge at 1400 and the screen's at 1919, a width of 1100 from
        // 1408 would end at 2508, so the window moves to 819, over the main one. With that edge at
        // 700 it fits at 708. Without a parent the empty rectangle gives 7, 0.
        QPoint at(main.right() + 8, main.top());
        if (at.x() + width() > screenArea.right())
            at.setX(std::max(screenArea.left(), screenArea.right() - width()));
        move(at);
    }
    // The circuit may have changed while the window was hidden, so its present values are read
    // again.
    ShowReadBacks();
    show();
    raise();
    activateWindow();
}

// Copies the boxes as trimmed text without judging them; ParseStudy does that when the form is run
// or saved. Hidden boxes are read too, so what was typed for one kind is still there after another
// was chosen.
TStudyForm TStudyWindow::Form() const
{
    TStudyForm form;
    form.Kind = static_cast<TStudyKind>(Kind->currentData().toInt());
    for (int a = 0; a < 2; ++a) {
        const TAxisControls& c = Axes[static_cast<std::size_t>(a)];
        form.Axes[static_cast<std::size_t>(a)] = {c.Element->currentData().toInt(), Utf8(c.From->text().trimmed()),
                                                  Utf8(c.To->text().trimmed()), Utf8(c.Count->text().trimmed()),
                                                  c.Geometric->isChecked()};
    }
    for (int e = 0; e < ElementCount; ++e) {
        form.Spreads[e] = Utf8(Spreads[e]->text().trimmed());
        // Index 1 is the element's own unit, index 0 percent.
        form.Absolute[e] = SpreadUnits[e]->currentIndex() == 1;
        form.Sensitive[e] = Sensitive[e]->isChecked();
    }
    form.Normal = Distribution->currentIndex() == 1;
    form.Truncate = Truncate->isChecked();
    form.Seed = Utf8(Seed->text().trimmed());
    form.Cases = Utf8(Cases->text().trimmed());
    form.Yield = Utf8(Yield->text().trimmed());
    return form;
}

void TStudyWindow::SetForm(const TStudyForm& form)
{
    // The kind is found by its data, so the order of KindNames may change without changing what a
    // form means.
    Kind->setCurrentIndex(Kind->findData(static_cast<int>(form.Kind)));
    for (int a = 0; a < 2; ++a) {
        const TSweepAxis& axis = form.Axes[static_cast<std::size_t>(a)];
        TAxisControls& c = Axes[static_cast<std::size_t>(a)];
        c.Element->setCurrentIndex(c.Element->findData(axis.Element));
        c.From->setText(FromUtf8(axis.From));
        c.To->setText(FromUtf8(axis.To));
        c.Count->setText(FromUtf8(axis.Count));
        c.Geometric->setChecked(axis.Geometric);
    }
    for (int e = 0; e < ElementCount; ++e) {
        Spreads[e]->setText(FromUtf8(form.Spreads[e]));
        // The second entry is missing where an element has no unit; the box then stays at percent.
        SpreadUnits[e]->setCurrentIndex(form.Absolute[e] && SpreadUnits[e]->count() > 1 ? 1 : 0);
        Sensitive[e]->setChecked(form.Sensitive[e]);
    }
    Distribution->setCurrentIndex(form.Normal ? 1 : 0);
    Truncate->setChecked(form.Truncate);
    Seed->setText(FromUtf8(form.Seed));
    Cases->setText(FromUtf8(form.Cases));
    Yield->setText(FromUtf8(form.Yield));
    // Needed even though a change of Kind calls it as well: when the form has the kind already
    // shown, the box sends no signal, and the page would not be brought up to date.
    ShowKind();
}

void TStudyWindow::ShowKind()
{
    const auto kind = static_cast<TStudyKind>(Kind->currentData().toInt());
    const bool sweep = kind == TStudyKind::Sweep || kind == TStudyKind::Sweep2;
    // Tolerance and worst case share a page, as both start from the spreads.
    Pages->setCurrentIndex(sweep ? SweepPage : kind == TStudyKind::Sensitivity ? SensitivityPage : TolerancePage);
    // The boxes take the height of the kind's own page, not of the tallest.
    for (int page = 0; page < Pages->count(); ++page)
        Pages->widget(page)->setSizePolicy(QSizePolicy::Preferred,
                                           page == Pages->currentIndex() ? QSizePolicy::Maximum : QSizePolicy::Ignored);
    // An ignored page adds no height to the stack's size, so the stack can shrink here to the page
    // just chosen.
    Pages->adjustSize();
    Axes[1].Row->setVisible(kind == TStudyKind::Sweep2);
    // A worst case goes through the corners of the spreads and draws nothing at random, so the
    // number of cases, the distribution and the seed are for a tolerance alone.
    const bool tolerance = kind == TStudyKind::Tolerance;
    for (QWidget* w : std::initializer_list<QWidget*>{CasesLabel, Cases, Distribution, Truncate, SeedLabel, Seed})
        w->setVisible(tolerance);
    Yield->setEnabled(kind != TStudyKind::Sensitivity);
    ShowReadBacks();
}

// Refreshes what the boxes mean as numbers: the two axes in their element's unit, then the
// circuit's present values above the spreads. It runs on each edit of an axis and wherever the
// host's circuit may have changed.
void TStudyWindow::ShowReadBacks()
{
    for (TAxisControls& c : Axes) {
        const int e = c.Element->currentData().toInt();
        const QString unit = QString::fromUtf8(ElementUnits[e]);
        c.FromUnit->setText(unit);
        c.ToUnit->setText(unit);
        c.ReadBack->setText(QStringLiteral("%1 to %2").arg(ReadBack(c.From->text(), e), ReadBack(c.To->text(), e)));
    }
    // The host may leave this callback unset; the axes are still read back, and the row of present
    // values is left as it was.
    if (!Host.EditTexts)
        return;
    const TEditTexts texts = Host.EditTexts();
    for (int e = 0; e < ElementCount; ++e) {
        // The host's texts are indexed by edit box, not by element; ElementBoxes leads from one to
        // the other.
        const std::string& text = texts[static_cast<int>(ElementBoxes[e])];
        const QString latin = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        // A text that is no number is shown as it stands, so the user sees what the box holds
        // instead of a dash.
        Values[e]->setText(ParseNumberText(text) ? ReadBack(latin, e) : latin);
    }
}

void TStudyWindow::SetMessage(const QString& text, bool wrong)
{
    Message->setText(text);
    Message->setStyleSheet(wrong ? QStringLiteral("color: #b00000;") : QString());
}

// Returns false when a study is running or the form is refused. The checks come before Study, Base
// and the rows are replaced, so after a refusal the last results remain, with only the message
// changed.
bool TStudyWindow::Run()
{
    if (Running())
        return false;
    const TStudyForm form = Form();
    if (form.Kind == TStudyKind::Sensitivity
        && std::none_of(form.Sensitive.begin(), form.Sensitive.end(), [](bool on) { return on; })) {
        SetMessage(QStringLiteral("A sensitivity needs at least one element."), true);
        return false;
    }
    TStudy study;
    if (const std::string error = ParseStudy(FormTexts(form), study); !error.empty()) {
        SetMessage(FromUtf8(error), true);
        return false;
    }
    // Exactly 1000000 cases still run; one more is refused before anything is allocated for them.
    if (study.Kind != TStudyKind::Sensitivity && study.Count > MostWindowCases) {
        SetMessage(QStringLiteral("The window keeps every case and runs at most %1; zelvar-cli runs larger studies "
                                  "(its --shard shares them out too).")
                       .arg(MostWindowCases),
                   true);
        return false;
    }
    // From here on the last study is given up: Study and Base are what the table, the figure and
    // the picked cases refer to.
    Study = study;
    // The circuit is held as it was at the start. The job computes from this copy and PickRow
    // rebuilds cases from it, so later edits in the main window do not alter what a row stands
    // for.
    Base = Host.EditTexts();
    Complete = false;
    ShowReadBacks();
    // The warnings are kept apart from the message because Finish puts them before its own text
    // again.
    Warnings.clear();
    for (const std::string& idle : IdleSpreads(Study, Base))
        Warnings += (Warnings.isEmpty() ? QString() : QStringLiteral("\n")) + FromUtf8(idle);
    SetMessage(Warnings, !Warnings.isEmpty());
    const bool sensitivity = Study.Kind == TStudyKind::Sensitivity;
    // The columns depend on the study, so each run gets a new sheet, along with the header line of
    // its CSV.
    Model->Reset(sensitivity ? TStudySheet(SensitivityColumns(), FormatSensitivityHeader())
                             : TStudySheet(CaseColumns(Study), FormatStudyHeader(Study)));
    // The new sheet is unsorted, and the arrow of the last sorting has to go with the old rows.
    // While no column is sorted, the model can append at the end instead of resetting.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Summary->clear();
    Summary->setRowCount(0);
    Summary->setColumnCount(0);
    // The job calls this from its own thread, where widgets must not be touched; the queued call
    // runs TakeRows in the window's thread. One left over from an earlier job either finds nothing
    // running and returns, or takes what the new job has so far.
    const auto notify = [this] { QMetaObject::invokeMethod(this, &TStudyWindow::TakeRows, Qt::QueuedConnection); };
    // The old job has to end before its server may be replaced below and before the new job
    // starts.
    Job.reset();
    // The server is kept from one study to the next and made anew only when there is none or it is
    // no longer alive.
    if (Server == nullptr || !Server->Alive())
        Server = std::make_unique<TStudyServer>();
    Job = std::make_unique<TBackgroundStudy>(*Server, FormTexts(form), Base, AvailableProcessors(), notify);
    // This comes in time although the job has already started: its notifications wait in the event
    // queue until Run has returned, and TakeRows would ignore them without this flag.
    InProgress = true;
    RunButton->setEnabled(false);
    CancelButton->setEnabled(true);
    // At least 1, because a total of 0 would give the range 0 to 0, Qt's busy bar.
    Progress->setRange(0, static_cast<int>(std::max<std::int64_t>(Job->Total(), 1)));
    Progress->setValue(0);
    Ticker->start();
    ShowProgress();
    // Puts a new plot in place of the last study's, which would otherwise stand there until the
    // first rows are drawn.
    DrawFigure();
    return true;
}

// Keeps the rows that have been computed. If the job has ended by the time TakeRows looks, the
// study is finished within this call; if not, a later notification does it.
void TStudyWindow::Cancel()
{
    if (!Running())
        return;
    Job->Cancel();
    TakeRows();
}

bool TStudyWindow::Running() const { return InProgress; }

const TStudySheet& TStudyWindow::Sheet() const { return Model->Sheet(); }

void TStudyWindow::TakeRows()
{
    if (!Running())
        return;
    // The end must be read before the rows are taken. If the job has ended by now, the call below
    // gets the last of them; read afterwards, an end could come just after rows that were missed,
    // and Finish would close the study without them.
    const bool ended = Job->End() != TBackgroundEnd::Running;
    Model->Append(Job->TakeRows());
    // The widths follow the contents only while there are few rows. With 257 or more they stay, so
    // the cost of measuring does not grow with the study.
    if (Model->Sheet().Size() > 0 && Model->Sheet().Size() <= 256)
        Table->resizeColumnsToContents();
    if (ended)
        Finish();
    else
        ScheduleFigure();
}

// Called by the timer, and once each by Run and Finish, so the first and last states are shown
// without waiting for a tick.
void TStudyWindow::ShowProgress()
{
    if (Job == nullptr)
        return;
    Progress->setValue(static_cast<int>(Job->Done()));
    ProgressLabel->setText(FromUtf8(ProgressFigures(Job->Done(), Job->Total(), Job->Seconds())));
}

void TStudyWindow::Finish()
{
    // Cleared first, because DrawFigure below asks Running: only after the end does it draw a
    // sensitivity or mark a partial result.
    InProgress = false;
    Ticker->stop();
    ShowProgress();
    RunButton->setEnabled(true);
    CancelButton->setEnabled(false);
    const TBackgroundEnd end = Job->End();
    // A cancelled or failed study is not complete, and DrawFigure reads this for its mark, so it
    // has to be set before the figure is drawn.
    Complete = end == TBackgroundEnd::Done;
    // The rows in the table are counted here, not the job's own progress, so that "Partial: 120 of
    // 500 cases" agrees with what the user can see and export.
    const auto done = static_cast<qint64>(Model->Sheet().Size());
    const auto total = static_cast<qint64>(Job->Total());
    // The end, after the warnings of the start (a spread that varies nothing).
    QString text;
    if (end == TBackgroundEnd::Failed)
        text = QStringLiteral("Partial: %1 of %2 cases. %3").arg(done).arg(total).arg(FromUtf8(Job->Failure()));
    else if (end == TBackgroundEnd::Cancelled)
        text = QStringLiteral("Partial: cancelled after %1 of %2 cases.").arg(done).arg(total);
    else
        text = QStringLiteral("Done: %1 cases in %2 s.")
                   .arg(total)
                   .arg(FromUtf8(FormatQuantity(Extended(static_cast<long double>(Job->Seconds())), "", 3)));
    // The text is red for a partial study and also for a full one that had warnings.
    SetMessage(Warnings.isEmpty() ? text : Warnings + QLatin1Char('\n') + text, !Complete || !Warnings.isEmpty());
    ShowSummary();
    DrawFigure();
}

QString TStudyWindow::StatusText() const { return Message->text(); }

void TStudyWindow::ShowSummary()
{
    // Emptied before the returns below, so a study without a summary does not show the one before
    // it.
    Summary->clear();
    Summary->setRowCount(0);
    Summary->setColumnCount(0);
    if (Study.Kind == TStudyKind::Sensitivity || Model->Sheet().Size() == 0)
        return;
    const std::vector<TCaseFigures> figures = Model->Sheet().Figures();
    std::string text;
    if (Study.Kind == TStudyKind::WorstCase) {
        if (Job->Nominal() == nullptr)
            return;  // a worst case is summarized beside its nominal circuit, which a cancel left out
        text = FormatWorstCaseSummary(Study, figures, *Job->Nominal());
    } else {
        text = FormatSummary(Study, figures);
    }
    // The leading :: is needed: within the class the plain name finds this method, not the
    // function that reads the summary.
    const TSummaryTable table = ::ShowSummary(text, Model->Sheet());
    // At least one column, since the counts are written into column 0 even when the text names no
    // figures.
    const int columns = std::max<int>(static_cast<int>(table.Figures.size()), 1);
    Summary->setColumnCount(columns);
    QStringList headers;
    for (const std::string& figure : table.Figures)
        headers << (figure == "sd" ? QString::fromUtf8("\u03c3") : FromUtf8(figure));
    Summary->setHorizontalHeaderLabels(headers);
    QStringList rows;
    int row = 0;
    for (const TSummaryLine& line : table.Quantities) {
        Summary->insertRow(row);
        rows << FromUtf8(line.Title);
        // A line with more cells than the header has figures is cut at the last column.
        for (std::size_t c = 0; c < line.Cells.size() && static_cast<int>(c) < columns; ++c) {
            auto* item = new QTableWidgetItem(FromUtf8(line.Cells[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Summary->setItem(row, static_cast<int>(c), item);
        }
        ++row;
    }
    for (const TSummaryLine& line : table.Counts) {
        Summary->insertRow(row);
        rows << FromUtf8(line.Title);
        Summary->setItem(row, 0, new QTableWidgetItem(line.Cells.empty() ? QString() : FromUtf8(line.Cells[0])));
        // A count is a single text, often longer than a figure, so its cell runs across the
        // columns.
        Summary->setSpan(row, 0, 1, columns);
        ++row;
    }
    // The titles are set at the end, when the rows they belong to exist.
    Summary->setVerticalHeaderLabels(rows);
    Summary->resizeColumnsToContents();
}

void TStudyWindow::ScheduleFigure()
{
    // One timer is enough: rows that arrive while it waits are in the sheet when it draws.
    if (FigurePending)
        return;
    FigurePending = true;
    // A drawing that took 10 ms asks for 200 ms and so waits the 400; one that took 60 ms waits
    // 1200. With the window as context, the call is dropped if the window goes first.
    QTimer::singleShot(std::max(FigureDelayMs, FigureShare * LastFigureMs), this, [this] {
        FigurePending = false;
        // After the end Finish has already drawn the full figure, so a timer still waiting has
        // nothing left to do.
        if (Running())
            DrawFigure();
    });
}

// A fresh plot each time: the figures lay out the plot as each kind needs.
void TStudyWindow::DrawFigure()
{
    // The time covers building and replotting alike, as both hold up the window's thread;
    // ScheduleFigure waits in proportion to it.
    QElapsedTimer drawing;
    drawing.start();
    auto* fresh = new QCustomPlot(this);
    fresh->setObjectName(QStringLiteral("StudyPlot"));
    fresh->setMinimumSize(400, 250);
    // The clicks on the plot come through eventFilter, so each new plot has to be given the filter
    // again.
    fresh->installEventFilter(this);
    const bool shown = Job != nullptr;
    // A sensitivity is drawn from the job's results once it has ended; until then the plot stays
    // empty. The other kinds are drawn from the rows that have come so far.
    if (shown && Study.Kind == TStudyKind::Sensitivity) {
        if (!Running())
            DrawSensitivityOn(*fresh, Job->Results());
    } else if (shown) {
        DrawStudyOn(*fresh, Study, Model->Sheet().Figures());
    }
    // The mark goes into a row of its own below whatever the figure has laid out, so an exported
    // picture also says that cases are missing. Before the first study there is no job and no
    // mark.
    if (shown && !Running() && !Complete) {
        const int row = fresh->plotLayout()->rowCount();
        fresh->plotLayout()->insertRow(row);
        auto* mark = new QCPTextElement(fresh, QStringLiteral("Partial: %1 of %2 cases")
                                                   .arg(static_cast<qint64>(Model->Sheet().Size()))
                                                   .arg(static_cast<qint64>(Job->Total())));
        mark->setTextColor(QColor(176, 0, 0));
        fresh->plotLayout()->addElement(row, 0, mark);
    }
    if (Plot != nullptr) {
        // The layout's item of the old plot is the caller's to delete.
        delete FigureBox->replaceWidget(Plot, fresh);
        delete Plot;
    } else {
        FigureBox->addWidget(fresh);
    }
    // Plot has to follow at once, as the old one is gone and eventFilter compares the clicked
    // object with it.
    Plot = fresh;
    Plot->replot();
    LastFigureMs = static_cast<int>(drawing.elapsed());
}

// Sorting through the view, not the model, lets the header's arrow follow.
void TStudyWindow::SortRows(int column, bool ascending)
{
    Table->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Takes a row as the table shows it now. A position outside the rows is ignored, as is the whole
// call when the host has no way to show a case.
void TStudyWindow::PickRow(int position)
{
    if (position < 0 || position >= static_cast<int>(Model->Sheet().Size()) || !Host.ShowCase)
        return;
    // A click in the plot arrives here too, and its row may be neither selected nor in sight.
    Table->selectRow(position);
    Table->scrollTo(Model->index(position, 0));
    // After sorting, the position no longer tells the case: row 0 may hold case 7, and it is 7
    // that CaseTexts needs.
    const std::int64_t index = Model->Sheet().Shown(static_cast<std::size_t>(position)).Index;
    try {
        // The study's circuit with the case's values, as the case read them;
        // a sensitivity's rows are of the circuit itself.
        TEditTexts texts = Study.Kind == TStudyKind::Sensitivity ? Base : CaseTexts(Study, Base, index);
        // The optimizer's settings are no part of a case: they stay as they are.
        const TEditTexts now = Host.EditTexts();
        // Base holds these three boxes as they were at the start of the study; taking them from
        // the host's present texts keeps later changes to them.
        for (TEditBox box : {TEditBox::Etol1, TEditBox::Etol2, TEditBox::Etentativas})
            texts[static_cast<int>(box)] = now[static_cast<int>(box)];
        Host.ShowCase(texts);
    } catch (const TFault& fault) {
        SetMessage(QString::fromLatin1(fault.what()), true);
    }
}

// Picks nothing while a study runs, since rows may have arrived after the figure was drawn.
// Otherwise it asks the kind's own figure what lies at the pixel.
void TStudyWindow::PickAt(QPointF pixel)
{
    if (Job == nullptr || Running() || Plot == nullptr)
        return;
    const TStudySheet& sheet = Model->Sheet();
    std::int64_t k = -1;
    if (Study.Kind == TStudyKind::Sensitivity)
        k = RankAtPixel(*Plot, Job->Results(), pixel);
    else
        k = CaseAtPixel(*Plot, Study, sheet.Figures(), pixel);
    // A negative k means that nothing was hit.
    if (k < 0 || k >= static_cast<std::int64_t>(sheet.Size()))
        return;
    // The figure counts in the order of its data, whereas PickRow wants the shown row, so a case
    // with k = 2 may lead to row 0 in a sorted table.
    PickRow(static_cast<int>(sheet.PositionOf(static_cast<std::size_t>(k))));
}

bool TStudyWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The type is checked before the cast below, which would be wrong for other events. The event
    // then goes on as usual, so the plot still handles its own clicks.
    if (watched == Plot && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            PickAt(mouse->position());
    }
    return QWidget::eventFilter(watched, event);
}

void TStudyWindow::closeEvent(QCloseEvent* event)
{
    // A study that nobody sees would keep every processor busy.
    Cancel();
    QWidget::closeEvent(event);
}

// Writes the rows that the table has at this moment, also during a run or after a cancel. The
// folder is remembered only once the file is written, and a failure is reported through the host.
bool TStudyWindow::ExportCsv(const QString& path)
{
    const std::string csv = Model->Sheet().Csv();
    const QString failure = WriteExportFile(path, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())), "rows");
    if (!failure.isEmpty()) {
        Host.Report(this, failure);
        return false;
    }
    RememberFolder(TFilePurpose::StudyCsv, path);
    return true;
}

bool TStudyWindow::ExportPicture(const QString& path)
{
    // The ending alone chooses the format, in either case of letters: "plot.PNG" is written as
    // png. Any other ending is refused before anything is drawn or written.
    const QString format = QFileInfo(path).suffix().toLower();
    if (format != QLatin1String("png") && format != QLatin1String("svg") && format != QLatin1String("pdf")) {
        Host.Report(this, WriteFailureText("picture", path, QStringLiteral("its name must end in .png, .svg or .pdf")));
        return false;
    }
    // The picture has a fixed size, whatever size the plot has in the window.
    const QByteArray bytes = RenderPlot(Plot, format, QSize(StudyFigureWidth, StudyFigureHeight),
                                        QStringLiteral("Zelvar study"));
    const QString failure = WriteExportFile(path, bytes, "picture");
    if (!failure.isEmpty()) {
        Host.Report(this, failure);
        return false;
    }
    RememberFolder(TFilePurpose::StudyPicture, path);
    return true;
}

// Saves the form as it stands with the host's present circuit, not the study last run. It is
// parsed first, so a form that Run would refuse for its texts is not written.
bool TStudyWindow::SaveStudy(const QString& path)
{
    const TStudyTexts texts = FormTexts(Form());
    TStudy study;
    std::string error = ParseStudy(texts, study);
    std::string file;
    // The formatting can fail as well and reports through the same error, so one check below
    // covers both and no file is begun after either.
    if (error.empty())
        file = FormatStudyFile(Host.Circuit(), texts, error);
    if (!error.empty()) {
        Host.Report(this, WriteFailureText("study", path, FromUtf8(error)));
        return false;
    }
    if (const int failure = WriteNamedFile(QFile::encodeName(path).toStdString(), file); failure != 0) {
        Host.Report(this, WriteFailureText("study", path, failure));
        return false;
    }
    RememberFolder(TFilePurpose::StudyFile, path);
    return true;
}

// Changes nothing until both the file and its study have been read: on an error the form and the
// host's circuit stay as they were.
bool TStudyWindow::OpenStudy(const QString& path)
{
    std::string error;
    const TStudyFile file = LoadStudyFile(QFile::encodeName(path).toStdString(), error);
    // A file that loads without a study is turned into an error here, which also guards the use of
    // file.Study below.
    if (error.empty() && !file.Study)
        error = Utf8(path) + ": no study= line: a circuit file, which Open circuit\u2026 of the main window opens";
    // ReadForm works on this copy, so a study that it reads only in part never reaches the boxes.
    TStudyForm form = Form();
    if (error.empty())
        error = ReadForm(*file.Study, form);
    if (!error.empty()) {
        Host.Report(this, FromUtf8(error));
        return false;
    }
    SetForm(form);
    Host.OpenCircuit(file.Circuit);
    RememberFolder(TFilePurpose::StudyFile, path);
    // SetForm has shown the values of the circuit before; they are read again now that the host
    // has been given the file's circuit.
    ShowReadBacks();
    return true;
}
