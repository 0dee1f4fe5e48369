#include "app/main_window.h"

#include <optional>
#include <vector>

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolTip>
#include <qdrawutil.h>

#include "app/log_pane.h"
#include "app/plot_area.h"
#include "app/read_back_tips.h"
#include "app/shell/formats.h"
#include "design/design_window.h"
#include "export/table.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "plot/readout.h"
#include "qt/controls.h"
#include "qt/qt_convert.h"
#include "viewer/viewer_window.h"

namespace {

QPushButton* PlaceButton(QWidget* parent, const char* name, const char* caption, int left, int top, int width)
{
    auto* button = PlaceControl<QPushButton>(parent, name, left, top, width, 25);
    button->setText(QLatin1String(caption));
    return button;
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

}  // namespace

TForm1::TForm1()
    : Picture(PlotWidth, PlotHeight), Pump(*this, [this] {
          RunHandler(PaintBox1Paint);
          PaintBox1->update();
      })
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
    Files = std::make_unique<TFileActions>(
        *this, Picture, [this] { return CircuitControls(); }, [this] { InvalidatePlot(); },
        [this] { return PlottedModel(); },
        [this] {
            return QRect(PaintBox1->mapToGlobal(QPoint(0, 0)), PaintBox1->size())
                .united(QRect(Memo1->mapToGlobal(QPoint(0, 0)), Memo1->size()));
        });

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
        return FromLatin1(text);
    };
    CreatePlotAreaMenu();
    CreateKeys();
}

// Save picture as…, the circuit files, the netlist, the viewer and the study window.
void TForm1::CreatePlotAreaMenu()
{
    PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PaintBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(Files->SavePictureAction);
        menu.addSeparator();
        menu.addAction(Files->OpenCircuitAction);
        menu.addAction(Files->SaveCircuitAction);
        menu.addAction(Files->ExportSpiceAction);
        menu.addSeparator();
        menu.addAction(Files->ViewerAction);
        menu.addAction(Files->StudyAction);
        menu.exec(PaintBox1->mapToGlobal(at));
    });
}

// Keys of a desktop tool; Ctrl+S and Ctrl+O are left for circuit files.
void TForm1::CreateKeys()
{
    auto key = [this](const QKeySequence& sequence, auto action) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_F5), [this] { Bplot->click(); });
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

    Memo1 = PlaceControl<TLogPane>(this, "Memo1", 408, 336, 537, 313);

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
    SetBoxText(Edits[static_cast<int>(box)], FromLatin1(text));
}

bool TForm1::ElementSelected(int item) const { return Selection[static_cast<std::size_t>(item)]; }

int TForm1::CriterionIndex() const { return Criterion; }

void TForm1::SetStopEnabled(bool enabled) { Bstop->setEnabled(enabled); }

void TForm1::AppendLog(std::string_view text) { Memo1->Append(text); }

void TForm1::FlushLog() { Memo1->Flush(); }

TCanvas& TForm1::PlotCanvas() { return Picture.canvas(); }

void TForm1::CurvesPlotted()
{
    *Plotted = State;
    HasPlottedModel = true;
    if (TViewerWindow* viewer = Files->Viewer())
        viewer->NoteModelPlotted();
}

void TForm1::InvalidatePlot() { Pump.SchedulePaint(); }

void TForm1::ProcessPendingEvents()
{
    // The optimizer has drawn onto the picture since the last event processing.
    PaintBox1->update();
    Pump.Process(false);
}

// Nothing has been drawn since the last event processing; a paint of the
// plot area, which would read the edit boxes and rebuild the model in the
// middle of a run, waits. Every other event (Stop, a close, typing, another
// button) is processed.
void TForm1::ProcessPendingInput() { Pump.Process(true); }

void TForm1::ShowProgress(const TRunProgress& progress)
{
    const QString shown = Bstop->toolTip();
    const QString text = QStringLiteral("Optimizing: %1 tries, %2 accepted, tolerance %3")
                             .arg(progress.Tries)
                             .arg(progress.Accepted)
                             .arg(QString::fromStdString(FormatCompact(progress.Tolerance)));
    Bstop->setToolTip(text);
    // A tooltip is a picture of its text when it opened; the one the pointer
    // holds open over Stop follows the run.
    if (QToolTip::isVisible() && !shown.isEmpty() && QToolTip::text() == shown)
        QToolTip::showText(QCursor::pos(), text, Bstop);
}

void TForm1::ClearProgress() { Bstop->setToolTip(QString()); }

std::string TForm1::DesignText(TDesignBox box) const { return Form2->DesignText(box); }
bool TForm1::UpdateTicked() const { return Form2->UpdateTicked(); }
void TForm1::HideDesign() { Form2->hide(); }

void TForm1::ShowErrorBox(const std::string& message)
{
    // Show what the handler drew before the fault while the box is open.
    PaintBox1->update();
    ReportError(this, FromLatin1(message));
}

void TForm1::RunClick(void (*handler)())
{
    RunHandler(handler);
    PaintBox1->update();
    Pump.HandlerEnded();
}

void TForm1::Button1Click() { Form2->ShowAndRaise(); }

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

TCircuitControls TForm1::CircuitControls() const { return {Edits, LBelemento, Criteria, Form2->DesignEdits()}; }
