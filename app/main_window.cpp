#include "app/main_window.h"

#include <cmath>
#include <optional>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageWriter>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextCursor>
#include <QToolTip>
#include <qdrawutil.h>

#include "app/circuit_window.h"
#include "app/read_back_tips.h"
#include "app/shell/formats.h"
#include "app/shell/version.h"
#include "design/design_window.h"
#include "export/table.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "plot/readout.h"
#include "qt/controls.h"
#include "viewer/viewer_window.h"

TErrorReporter ErrorReporter = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
};

namespace {

struct TPictureFilter {
    const char* Filter;
    const char* Format;  // also the extension
};

constexpr TPictureFilter PictureFilters[] = {
    {"PNG image (*.png)", "png"},
    {"SVG drawing (*.svg)", "svg"},
};

}  // namespace

// The dialog itself adds the selected filter's extension to a name without
// one (its default suffix follows the filter), so that it asks before
// replacing the file that will really be written.
TPictureFileAsker PictureFileAsker = [](QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QStringLiteral("Save picture as"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const TPictureFilter& filter : PictureFilters)
        filters << QLatin1String(filter.Filter);
    dialog.setNameFilters(filters);
    auto formatOf = [](const QString& filter) {
        for (const TPictureFilter& known : PictureFilters)
            if (filter == QLatin1String(known.Filter))
                return QByteArray(known.Format);
        return QByteArray(PictureFilters[0].Format);
    };
    dialog.setDefaultSuffix(QLatin1String(PictureFilters[0].Format));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, formatOf](const QString& filter) {
        dialog.setDefaultSuffix(QString::fromLatin1(formatOf(filter)));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return TPictureChoice{};
    return TPictureChoice{dialog.selectedFiles().constFirst(), formatOf(dialog.selectedNameFilter())};
};

namespace {

const char* const InitialLog[] = {
    "Zelvar magnifier optimizer",
    "Version " ZELVAR_VERSION,
    "Written for designers of three-resonator magnifiers",
    "Analysis in 80-bit extended precision",
    "",
    "Zelvar magnifier circuit:",
    "        k12",
    "+--R1--+   +--R2--+--R3--L3--+",
    "|      |   |      |          |",
    "C1     L1  L2     C2         C3",
    "|      |   |      |          |",
    "+------+   +------+----------+",
    "",
    "C1 is charged to Vc1(0). In a lossless ",
    "circuit, with proper design the circuit",
    "transfers all the energy to C3 after some",
    "oscillations involving three frequencies.",
    "Several modes of operation k:l:m are",
    "possible, where k:l:m is the ratio among",
    "the three resonance frequencies.",
    "",
    "This program can design the lossless",
    "circuit, optimize lossy circuits using",
    "several criteria, and plot the voltage and",
    "current waveforms.",
};

QPushButton* PlaceButton(QWidget* parent, const char* name, const char* caption, int left, int top, int width)
{
    auto* button = PlaceControl<QPushButton>(parent, name, left, top, width, 25);
    button->setText(QLatin1String(caption));
    return button;
}

QFont LogFont()
{
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    return font;
}

// The frame of a radio group drawn as an etched
// line whose top runs through the middle of the caption, well above the
// first item, with the caption on the window's colour over it.
class TRadioGroup : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const int middle = metrics.height() / 2;
        qDrawShadeRect(&painter, QRect(0, middle, width(), height() - middle), palette(), true, 1);
        const QRect caption(8, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(caption, palette().window());
        style()->drawItemText(&painter, caption, Qt::AlignCenter, palette(), isEnabled(), title(),
                              QPalette::WindowText);
    }
};

// The log: a focus frame in the highlight colour when it holds the focus,
// as the edit boxes show one.
class TLogView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QPlainTextEdit::event(event);
        // The view's own paint is its frame; the text and the scroll bar
        // lie inside it.
        if (event->type() == QEvent::Paint && hasFocus()) {
            QPainter painter(this);
            painter.setPen(palette().color(QPalette::Highlight));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        return handled;
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        update();
    }
};

}  // namespace

TPaintBox::TPaintBox(QWidget* parent, const TPlotPicture& picture) : QWidget(parent), Picture(picture)
{
    setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    // A screen of another density (the window moved, the scale changed)
    // needs the picture drawn again at that density.
    if (devicePixelRatioF() != Picture.devicePixelRatio() && Resized)
        Resized();
    QPainter painter(this);
    painter.drawImage(0, 0, Picture.screenImage());
}

void TPaintBox::resizeEvent(QResizeEvent*)
{
    if (Resized)
        Resized();
}

// Computed for the column under the pointer, shown over the picture: no
// repaint, no handler.
void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QString text = ReadoutAt ? ReadoutAt(static_cast<int>(std::floor(event->position().x()))) : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void TPaintBox::leaveEvent(QEvent*) { QToolTip::hideText(); }

TForm1::TForm1() : Picture(PlotWidth, PlotHeight)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zelvar magnifier optimizer"));
    setFont(WindowFont());
    // The controls end at 945 x 649; the client area keeps the 8-pixel margins of the left and top.
    resize(953, 657);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
    CreateControls();
    SetTabOrder();
    InstallReadBackTips(Edits);
    CreateCircuitActions();

    connect(Bplot, &QPushButton::clicked, this, [this] { RunClick(BplotClick); });
    connect(Boptimize, &QPushButton::clicked, this, [this] {
        ++RunsInProgress;
        RunClick(BoptimizeClick);
        --RunsInProgress;
    });
    connect(Bstop, &QPushButton::clicked, this, [this] { RunClick(BstopClick); });
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { RunClick(Button2Click); });

    // A new size or density of the plot area, which Qt also reports just
    // before the first show, needs a picture of that size and the analysis
    // run again.
    PaintBox1->Resized = [this] {
        Picture.resize(PaintBox1->width(), PaintBox1->height());
        Picture.setDevicePixelRatio(PaintBox1->devicePixelRatioF());
        InvalidatePlot();
    };
    // The readout evaluates the copy of the model that the area shows.
    PaintBox1->ReadoutAt = [this](int x) {
        const TAnalysisState* model = PlottedModel();
        const std::optional<Extended> t = model ? TimeAtColumn(*model, Picture.width(), x) : std::nullopt;
        if (!t)
            return QString();
        const std::string text = CursorReadout(*model, *t);
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    };
    PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PaintBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* save = menu.addAction(QString::fromUtf8("Save picture as\u2026"));
        menu.addSeparator();
        menu.addAction(OpenCircuitAction);
        menu.addAction(SaveCircuitAction);
        menu.addSeparator();
        connect(menu.addAction(QStringLiteral("Waveform viewer")), &QAction::triggered, this, &TForm1::ShowViewer);
        if (menu.exec(PaintBox1->mapToGlobal(at)) == save)
            SavePicture();
    });
    CreateKeys();
    connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, &TForm1::ShowViewer);
}

// Keys of a desktop tool; Ctrl+S and Ctrl+O are left for circuit files.
void TForm1::CreateKeys()
{
    auto key = [this](const QKeySequence& sequence, auto action) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_F5), [this] { Bplot->click(); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SavePicture(); });
    key(QKeySequence(Qt::Key_Escape), [this] {
        if (RunsInProgress > 0)
            RunClick(BstopClick);
    });
    // Enter in an edit box repaints the plot from the boxes, as a paint does.
    for (QLineEdit* box : Edits)
        connect(box, &QLineEdit::returnPressed, this, &TForm1::InvalidatePlot);
    // Enter presses the focused button, as Space does.
    for (QPushButton* button : {Bplot, Boptimize, Bstop, Button1, Button2})
        button->setAutoDefault(true);
}

// In creation order, which is also the stacking order: later controls lie
// above earlier ones.
void TForm1::CreateControls()
{
    auto edit = [this](TEditBox box, int top) {
        const int index = static_cast<int>(box);
        Edits[index] = PlaceControl<QLineEdit>(this, EditBoxNames[index], 56, top, 121, 21);
        SetBoxText(Edits[index], QLatin1String(EditBoxDefaults[index]));
    };

    PlaceLabel(this, "Label8", "Tmin", 8, 304, 23);
    PlaceLabel(this, "Label9", "Tmax", 8, 328, 26);
    PlaceLabel(this, "Label10", "Points", 8, 400, 29);
    PlaceLabel(this, "Label11", "Vmin", 8, 352, 23);
    PlaceLabel(this, "Label12", "Vmax", 8, 376, 26);
    PlaceLabel(this, "Label13", "R factor", 8, 280, 38);
    PlaceLabel(this, "Label14", "VC1(0)", 8, 256, 32);
    PaintBox1 = new TPaintBox(this, Picture);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(184, 8, PlotWidth, PlotHeight);
    PlaceLabel(this, "Label1", "C1", 8, 16, 13);
    PlaceLabel(this, "Label2", "L1", 8, 40, 12);
    PlaceLabel(this, "Label3", "R1", 8, 64, 14);
    PlaceLabel(this, "Label4", "C2", 8, 88, 13);
    PlaceLabel(this, "Label5", "L2", 8, 112, 12);
    PlaceLabel(this, "Label6", "R2", 8, 136, 14);
    PlaceLabel(this, "Label7", "k12", 8, 232, 18);
    PlaceLabel(this, "Label15", "Intial tol.", 8, 424, 39);
    PlaceLabel(this, "Label16", "Final tol.", 8, 448, 39);
    PlaceLabel(this, "Label17", "Attempts", 8, 472, 41);
    PlaceLabel(this, "Label18", "C3", 8, 160, 13);
    PlaceLabel(this, "Label19", "L3", 8, 184, 12);
    PlaceLabel(this, "Label20", "R3", 8, 208, 14);
    edit(TEditBox::Ec1, 8);
    edit(TEditBox::El1, 32);
    edit(TEditBox::Er1, 56);
    edit(TEditBox::Ec2, 80);
    edit(TEditBox::El2, 104);
    edit(TEditBox::Er2, 128);
    edit(TEditBox::Ek12, 224);
    edit(TEditBox::Etmin, 296);
    edit(TEditBox::Etmax, 320);
    edit(TEditBox::Epts, 392);
    Bplot = PlaceButton(this, "Bplot", "Plot", 296, 336, 105);

    Memo1 = PlaceControl<TLogView>(this, "Memo1", 408, 336, 537, 313);
    Memo1->setFont(LogFont());
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus on, as in the other controls.
    Memo1->setTabChangesFocus(true);
    QStringList lines;
    for (const char* line : InitialLog)
        lines.append(QLatin1String(line));
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // An undo must never take back lines that the program wrote, and 100,000
    // appended lines should not keep an undo history beside them.
    Memo1->setUndoRedoEnabled(false);

    edit(TEditBox::Eymin, 344);
    edit(TEditBox::Eymax, 368);
    edit(TEditBox::Ert, 272);
    edit(TEditBox::Evc1, 248);
    Boptimize = PlaceButton(this, "Boptimize", "Optimize", 232, 336, 57);

    LBelemento = PlaceControl<QListWidget>(this, "LBelemento", 184, 336, 41, 137);
    LBelemento->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LBelemento->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const char* name : ElementNames) {
        auto* item = new QListWidgetItem(QLatin1String(name), LBelemento);
        item->setSizeHint(QSize(LBelemento->fontMetrics().horizontalAdvance(item->text()), 13));
    }

    edit(TEditBox::Etol1, 416);
    edit(TEditBox::Etol2, 440);
    edit(TEditBox::Etentativas, 464);
    Bstop = PlaceButton(this, "Bstop", "Stop", 232, 368, 57);
    Bstop->setEnabled(false);

    RGopt = PlaceControl<TRadioGroup>(this, "RGopt", 232, 400, 169, 89);
    RGopt->setTitle(QStringLiteral("Optimize for:"));
    for (int item = 0; item < static_cast<int>(Criteria.size()); ++item) {
        Criteria[item] = new QRadioButton(QLatin1String(CriterionNames[item]), RGopt);
        Criteria[item]->setGeometry(8, 16 + 17 * item, 159, 17);
    }
    Criteria[0]->setChecked(true);
    for (QRadioButton* criterion : Criteria)
        connect(criterion, &QRadioButton::toggled, this, [this] {
            Criterion = -1;
            for (int item = 0; item < static_cast<int>(Criteria.size()); ++item)
                if (Criteria[item]->isChecked())
                    Criterion = item;
        });
    connect(LBelemento, &QListWidget::itemSelectionChanged, this, [this] {
        for (int item = 0; item < static_cast<int>(Selection.size()); ++item)
            Selection[static_cast<std::size_t>(item)] = LBelemento->item(item)->isSelected();
    });

    edit(TEditBox::Ec3, 152);
    edit(TEditBox::El3, 176);
    edit(TEditBox::Er3, 200);
    Button1 = PlaceButton(this, "Button1", "Design", 296, 368, 105);
    Button2 = PlaceButton(this, "Button2", "Save table", 8, 496, 75);
}

// The keyboard's order, which is not the visual one: the plot window, Plot
// and the log come before the other settings, and C3, L3, R3 come last.
void TForm1::SetTabOrder()
{
    auto box = [this](TEditBox b) -> QWidget* { return Edits[static_cast<int>(b)]; };
    // clang-format off
    const std::vector<QWidget*> order = {
        box(TEditBox::Ec1),
        box(TEditBox::El1),
        box(TEditBox::Er1),
        box(TEditBox::Ec2),
        box(TEditBox::El2),
        box(TEditBox::Er2),
        box(TEditBox::Ek12),
        box(TEditBox::Etmin),
        box(TEditBox::Etmax),
        box(TEditBox::Epts),
        Bplot,
        Memo1,
        box(TEditBox::Eymin),
        box(TEditBox::Eymax),
        box(TEditBox::Ert),
        box(TEditBox::Evc1),
        Boptimize,
        LBelemento,
        box(TEditBox::Etol1),
        box(TEditBox::Etol2),
        box(TEditBox::Etentativas),
        Bstop,
        Criteria[0],
        Criteria[1],
        Criteria[2],
        Criteria[3],
        box(TEditBox::Ec3),
        box(TEditBox::El3),
        box(TEditBox::Er3),
        Button1,
        Button2,
    };
    // clang-format on
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm1::SetDesignWindow(TForm2* form2) { Form2 = form2; }

std::string TForm1::EditText(TEditBox box) const
{
    return Edits[static_cast<int>(box)]->text().toLatin1().toStdString();
}

void TForm1::SetEditText(TEditBox box, const std::string& text)
{
    SetBoxText(Edits[static_cast<int>(box)], QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

bool TForm1::ElementSelected(int item) const { return Selection[static_cast<std::size_t>(item)]; }

int TForm1::CriterionIndex() const { return Criterion; }

void TForm1::SetStopEnabled(bool enabled) { Bstop->setEnabled(enabled); }

// Qt lays out every block that is appended on its own, at some 50
// microseconds a line; lines appended together cost a tenth of that. A
// handler's lines are therefore gathered and written when the event loop
// runs next, which is also the first moment the log can be seen.
void TForm1::AppendLog(std::string_view text)
{
    PendingLog.append(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    if (PendingLog.size() == 1)
        QMetaObject::invokeMethod(this, &TForm1::FlushLog, Qt::QueuedConnection);
}

void TForm1::FlushLog()
{
    if (PendingLog.isEmpty())
        return;
    // A cursor of our own at the end, whatever the user's caret; inserting
    // turns a carriage return and line feed into a line break. A selection
    // that reaches the end (Ctrl+A) would grow with the new lines: it is
    // kept as the user made it.
    QTextCursor user = Memo1->textCursor();
    const int anchor = user.anchor();
    const int position = user.position();
    const QChar lineBreak(QChar::ParagraphSeparator);
    QTextCursor end(Memo1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(lineBreak + PendingLog.join(lineBreak));
    PendingLog.clear();
    if (anchor != position) {
        user.setPosition(anchor);
        user.setPosition(position, QTextCursor::KeepAnchor);
        Memo1->setTextCursor(user);
    }
    QScrollBar* bar = Memo1->verticalScrollBar();
    bar->setValue(bar->maximum());
}

TCanvas& TForm1::PlotCanvas() { return Picture.canvas(); }

void TForm1::CurvesPlotted()
{
    *Plotted = State;
    HasPlottedModel = true;
    if (Viewer != nullptr)
        Viewer->NoteModelPlotted();
}

// The paint runs later from the event loop, never inside a paint event, so
// that its error box opens once and closing it only uncovers the picture.
void TForm1::InvalidatePlot()
{
    if (PaintScheduled)
        return;
    PaintScheduled = true;
    QMetaObject::invokeMethod(this, &TForm1::PaintPlot, Qt::QueuedConnection);
}

void TForm1::PaintPlot()
{
    PaintScheduled = false;
    if (HoldPaint) {
        PaintHeld = true;
        return;
    }
    RunHandler(PaintBox1Paint);
    PaintBox1->update();
}

void TForm1::ProcessEvents(bool holdPaint)
{
    const bool held = HoldPaint;
    HoldPaint = holdPaint;
    if (!holdPaint && PaintHeld) {
        PaintHeld = false;
        InvalidatePlot();
    }
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents))
        QCoreApplication::sendPostedEvents();
    HoldPaint = held;
}

void TForm1::ProcessPendingEvents()
{
    // The optimizer has drawn onto the picture since the last event processing.
    PaintBox1->update();
    ProcessEvents(false);
}

// Nothing has been drawn since the last event processing; a paint of the
// plot area, which would read the edit boxes and rebuild the model in the
// middle of a run, waits. Every other event (Stop, a close, typing, another
// button) is processed.
void TForm1::ProcessPendingInput() { ProcessEvents(true); }

void TForm1::ShowProgress(const TRunProgress& progress)
{
    Bstop->setToolTip(QStringLiteral("Optimizing: %1 tries, %2 accepted, tolerance %3")
                          .arg(progress.Tries)
                          .arg(progress.Accepted)
                          .arg(QString::fromStdString(FormatCompact(progress.Tolerance))));
}

void TForm1::ClearProgress() { Bstop->setToolTip(QString()); }

std::string TForm1::DesignText(TDesignBox box) const { return Form2->DesignText(box); }
bool TForm1::UpdateTicked() const { return Form2->UpdateTicked(); }
void TForm1::HideDesign() { Form2->hide(); }

void TForm1::ShowErrorBox(const std::string& message)
{
    // Show what the handler drew before the fault while the box is open.
    PaintBox1->update();
    ErrorReporter(this, QLatin1String(ApplicationTitle),
                  QString::fromLatin1(message.data(), static_cast<qsizetype>(message.size())));
}

void TForm1::RunClick(void (*handler)())
{
    RunHandler(handler);
    PaintBox1->update();
    if (PaintHeld && !HoldPaint) {
        PaintHeld = false;
        InvalidatePlot();
    }
}

void TForm1::Button1Click() { Form2->ShowAndRaise(); }

TViewerWindow* TForm1::ShowViewer()
{
    if (Viewer == nullptr)
        Viewer = new TViewerWindow(
            this, [this] { return PlottedModel(); },
            [](QWidget* parent, const QString& text) { ErrorReporter(parent, QLatin1String(ApplicationTitle), text); });
    Viewer->ShowAndRaise();
    return Viewer;
}

// The close is heard at a run's event processing, inside the run's handler:
// Stop ends the run after its current try, and an outer run after the nested
// one returns, so that the event loop, which the toolkit asks to end with the
// last window, is reached at once. The design dialog goes with the window.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (RunsInProgress > 0)
        RunClick(BstopClick);
    if (Form2 != nullptr)
        Form2->hide();
    QWidget::closeEvent(event);
}

void TForm1::SavePicture()
{
    const TPictureChoice choice = PictureFileAsker(this, PictureFolder);
    if (choice.FileName.isEmpty())
        return;
    QString fileName = choice.FileName;
    PictureFolder = QFileInfo(fileName).absolutePath();

    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty()) {
        if (!fileName.endsWith(QLatin1Char('.')))
            fileName += QLatin1Char('.');
        fileName += QLatin1String(choice.FilterFormat);
        format = choice.FilterFormat;
    } else if (format != "svg" && !QImageWriter::supportedImageFormats().contains(format)) {
        format = choice.FilterFormat;
    }
    if (const int error = Picture.write(fileName, format); error != 0)
        ErrorReporter(
            this, QLatin1String(ApplicationTitle),
            QStringLiteral("The picture could not be written to %1: %2.").arg(fileName, qt_error_string(error)));
}

TCircuitControls TForm1::CircuitControls() const { return {Edits, LBelemento, Criteria, Form2->DesignEdits()}; }

void TForm1::CreateCircuitActions()
{
    auto add = [this](const char* name, const char* caption, QKeyCombination keys) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(keys));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    OpenCircuitAction = add("OpenCircuit", "Open circuit\u2026", Qt::CTRL | Qt::Key_O);
    connect(OpenCircuitAction, &QAction::triggered, this, [this] {
        const QString path = AskCircuitToOpen(this);
        if (!path.isEmpty())
            OpenCircuit(path);
    });
    SaveCircuitAction = add("SaveCircuit", "Save circuit\u2026", Qt::CTRL | Qt::Key_S);
    connect(SaveCircuitAction, &QAction::triggered, this, [this] {
        const QString path = AskCircuitToSave(this);
        if (!path.isEmpty())
            SaveCircuit(path);
    });
}

bool TForm1::OpenCircuit(const QString& path)
{
    const QString refusal = OpenCircuitFile(CircuitControls(), path);
    if (!refusal.isEmpty()) {
        ErrorReporter(this, QLatin1String(ApplicationTitle), refusal);
        return false;
    }
    InvalidatePlot();
    return true;
}

bool TForm1::SaveCircuit(const QString& path)
{
    const QString failure = SaveCircuitFile(CircuitControls(), path);
    if (!failure.isEmpty()) {
        ErrorReporter(this, QLatin1String(ApplicationTitle), failure);
        return false;
    }
    return true;
}
