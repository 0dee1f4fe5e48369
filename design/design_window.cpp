#include "design/design_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include "app/shell/window_port.h"
#include "design/design.h"
#include "qt/controls.h"

namespace {

// Left and top of the six edit boxes, in TDesignBox order; each is 121 x 21.
struct TEditPlace {
    int Left, Top;
};
constexpr std::array<TEditPlace, DesignBoxCount> EditPlaces = {
    {{40, 32}, {40, 56}, {40, 80}, {200, 32}, {200, 56}, {200, 80}}};

QLabel* PlaceModeLabel(QWidget* parent, const char* name, const char* caption, int top, int width)
{
    QLabel* label = PlaceLabel(parent, name, caption, 16, top, width);
    QFont font = label->font();
    font.setBold(true);
    font.setItalic(true);
    label->setFont(font);
    return label;
}

}  // namespace

TForm2::TForm2()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Ideal Magnifier Design"));
    setFont(WindowFont());
    // The outer frame is 374 x 187; the main window's frame takes 12 x 40 of it.
    resize(362, 147);
    // Closing the dialog must not keep the program alive once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    PlaceLabel(this, "Label7", "Mode:", 16, 8, 30);
    PlaceModeLabel(this, "Label1", "k", 40, 14);
    PlaceModeLabel(this, "Label2", "l", 64, 10);
    PlaceModeLabel(this, "Label3", "m", 88, 16);
    for (int box = 0; box <= static_cast<int>(TDesignBox::Em); ++box)
        Edits[box] = PlaceControl<QLineEdit>(this, DesignBoxNames[box], EditPlaces[box].Left, EditPlaces[box].Top, 121,
                                             21);
    PlaceLabel(this, "Label8", "Elements:", 176, 8, 46);
    PlaceLabel(this, "Label4", "C1", 176, 40, 13);
    PlaceLabel(this, "Label5", "L3", 176, 64, 12);
    PlaceLabel(this, "Label6", "C3", 176, 88, 13);
    for (int box = static_cast<int>(TDesignBox::Ec1); box < DesignBoxCount; ++box)
        Edits[box] = PlaceControl<QLineEdit>(this, DesignBoxNames[box], EditPlaces[box].Left, EditPlaces[box].Top, 121,
                                             21);
    for (int box = 0; box < DesignBoxCount; ++box)
        SetBoxText(Edits[box], QLatin1String(DesignBoxDefaults[box]));

    Bapply = PlaceControl<QPushButton>(this, "Bapply", 16, 112, 75, 25);
    Bapply->setText(QStringLiteral("Apply"));
    // Enter presses the focused button, as Space does.
    Bapply->setAutoDefault(true);
    CBupdate = PlaceControl<QCheckBox>(this, "CBupdate", 112, 120, 97, 17);
    CBupdate->setText(QStringLiteral("Update"));
    CBupdate->setChecked(true);

    // Tab order: the six edit boxes in TDesignBox order, Apply, Update.
    QWidget* previous = Edits[0];
    for (int box = 1; box < DesignBoxCount; ++box) {
        setTabOrder(previous, Edits[box]);
        previous = Edits[box];
    }
    setTabOrder(previous, Bapply);
    setTabOrder(Bapply, CBupdate);

    connect(Bapply, &QPushButton::clicked, this, [] { RunHandler(BapplyClick); });
    // Escape closes the dialog, as its close button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::hide);
}

void TForm2::ShowAndRaise()
{
    if (!isVisible())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
    show();
    raise();
    activateWindow();
}

std::string TForm2::DesignText(TDesignBox box) const
{
    return Edits[static_cast<int>(box)]->text().toLatin1().toStdString();
}

bool TForm2::UpdateTicked() const { return CBupdate->isChecked(); }
