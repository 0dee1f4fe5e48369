// Every control of both windows against their layout tables: kind, name,
// place, size, text, enabled state, creation (stacking) order and tab order;
// the fonts, the element list, the criterion group and the log's first lines.
#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>

#include "app/plot_area.h"
#include "app/shell/version.h"
#include "tests/gui/window_fixture.h"

namespace {

// IsKind ties each value to a widget class, so a new value needs a case there and, if its text is
// to be checked, a branch in TextOf.
enum class TKind { Label, PaintBox, Edit, Button, Memo, ListBox, RadioGroup, CheckBox };

// One expected control. Row order matters, because CheckControls compares the names in table order
// with the window's own list of children.
struct TControlRow {
    const char* Name;
    TKind Kind;
    const char* Text;  // caption or initial text; null where the control shows no single text
    // In pixels relative to the window, compared exactly with the control's geometry().
    int Left, Top, Width, Height;
    // CheckControls sorts by this number, so the tab order need not follow the order of the rows.
    int TabOrder;  // -1: not a tab stop
};

// Form1, in creation order.
const TControlRow MainControls[] = {
    {"Label8", TKind::Label, "Tmin", 8, 304, 23, 13, -1},
    {"Label9", TKind::Label, "Tmax", 8, 328, 26, 13, -1},
    {"Label10", TKind::Label, "Points", 8, 400, 29, 13, -1},
    {"Label11", TKind::Label, "Vmin", 8, 352, 23, 13, -1},
    {"Label12", TKind::Label, "Vmax", 8, 376, 26, 13, -1},
    {"Label13", TKind::Label, "R factor", 8, 280, 38, 13, -1},
    {"Label14", TKind::Label, "VC1(0)", 8, 256, 32, 13, -1},
    {"PaintBox1", TKind::PaintBox, nullptr, 184, 8, 761, 321, -1},
    {"Label1", TKind::Label, "C1", 8, 16, 13, 13, -1},
    {"Label2", TKind::Label, "L1", 8, 40, 12, 13, -1},
    {"Label3", TKind::Label, "R1", 8, 64, 14, 13, -1},
    {"Label4", TKind::Label, "C2", 8, 88, 13, 13, -1},
    {"Label5", TKind::Label, "L2", 8, 112, 12, 13, -1},
    {"Label6", TKind::Label, "R2", 8, 136, 14, 13, -1},
    {"Label7", TKind::Label, "k12", 8, 232, 18, 13, -1},
    {"Label15", TKind::Label, "Intial tol.", 8, 424, 39, 13, -1},
    {"Label16", TKind::Label, "Final tol.", 8, 448, 39, 13, -1},
    {"Label17", TKind::Label, "Attempts", 8, 472, 41, 13, -1},
    {"Label18", TKind::Label, "C3", 8, 160, 13, 13, -1},
    {"Label19", TKind::Label, "L3", 8, 184, 12, 13, -1},
    {"Label20", TKind::Label, "R3", 8, 208, 14, 13, -1},
    {"Ec1", TKind::Edit, "1e-9", 56, 8, 121, 21, 0},
    {"El1", TKind::Edit, "1833.3333333333e-6", 56, 32, 121, 21, 1},
    {"Er1", TKind::Edit, "0", 56, 56, 121, 21, 2},
    {"Ec2", TKind::Edit, "21.3333333333e-12", 56, 80, 121, 21, 3},
    {"El2", TKind::Edit, "83.3333333333e-3", 56, 104, 121, 21, 4},
    {"Er2", TKind::Edit, "0", 56, 128, 121, 21, 5},
    {"Ek12", TKind::Edit, "0.6741998625", 56, 224, 121, 21, 6},
    {"Etmin", TKind::Edit, "0", 56, 296, 121, 21, 7},
    {"Etmax", TKind::Edit, "15e-6", 56, 320, 121, 21, 8},
    {"Epts", TKind::Edit, "100", 56, 392, 121, 21, 9},
    {"Bplot", TKind::Button, "Plot", 296, 336, 105, 25, 10},
    {"Memo1", TKind::Memo, nullptr, 408, 336, 537, 313, 11},
    {"Eymin", TKind::Edit, "-11", 56, 344, 121, 21, 12},
    {"Eymax", TKind::Edit, "11", 56, 368, 121, 21, 13},
    {"Ert", TKind::Edit, "1000", 56, 272, 121, 21, 14},
    {"Evc1", TKind::Edit, "1", 56, 248, 121, 21, 15},
    {"Boptimize", TKind::Button, "Optimize", 232, 336, 57, 25, 16},
    {"LBelemento", TKind::ListBox, nullptr, 184, 336, 41, 137, 17},
    {"Etol1", TKind::Edit, "0.1", 56, 416, 121, 21, 18},
    {"Etol2", TKind::Edit, "0.001", 56, 440, 121, 21, 19},
    {"Etentativas", TKind::Edit, "10", 56, 464, 121, 21, 20},
    {"Bstop", TKind::Button, "Stop", 232, 368, 57, 25, 21},
    {"RGopt", TKind::RadioGroup, "Optimize for:", 232, 400, 169, 89, 22},
    {"Ec3", TKind::Edit, "10e-12", 56, 152, 121, 21, 23},
    {"El3", TKind::Edit, "100e-3", 56, 176, 121, 21, 24},
    {"Er3", TKind::Edit, "0", 56, 200, 121, 21, 25},
    {"Button1", TKind::Button, "Design", 296, 368, 105, 25, 26},
    {"Button2", TKind::Button, "Save table", 8, 496, 75, 25, 27},
};

// Form2, in creation order.
const TControlRow DesignControls[] = {
    {"Label7", TKind::Label, "Mode:", 16, 8, 30, 13, -1},
    {"Label1", TKind::Label, "k", 16, 40, 14, 13, -1},
    {"Label2", TKind::Label, "l", 16, 64, 10, 13, -1},
    {"Label3", TKind::Label, "m", 16, 88, 16, 13, -1},
    {"Ek", TKind::Edit, "1", 40, 32, 121, 21, 0},
    {"El", TKind::Edit, "2", 40, 56, 121, 21, 1},
    {"Em", TKind::Edit, "3", 40, 80, 121, 21, 2},
    {"Label8", TKind::Label, "Elements:", 176, 8, 46, 13, -1},
    {"Label4", TKind::Label, "C1", 176, 40, 13, 13, -1},
    {"Label5", TKind::Label, "L3", 176, 64, 12, 13, -1},
    {"Label6", TKind::Label, "C3", 176, 88, 13, 13, -1},
    {"Ec1", TKind::Edit, "1e-9", 200, 32, 121, 21, 3},
    {"El3", TKind::Edit, "100e-3", 200, 56, 121, 21, 4},
    {"Ec3", TKind::Edit, "10e-12", 200, 80, 121, 21, 5},
    {"Bapply", TKind::Button, "Apply", 16, 112, 75, 25, 6},
    {"CBupdate", TKind::CheckBox, "Update", 112, 120, 97, 17, 7},
};

// Each cast also accepts a subclass and gives null for a null control, so the answer is then
// false. The casts name concrete classes: a check box does not pass as a Button, although both are
// QAbstractButton.
bool IsKind(const QWidget* control, TKind kind)
{
    // clang-format off
    switch (kind) {
    case TKind::Label:
        return qobject_cast<const QLabel*>(control) != nullptr;
    case TKind::PaintBox:
        // dynamic_cast needs only run-time type information, whereas qobject_cast would require
        // TPaintBox to declare Q_OBJECT.
        return dynamic_cast<const TPaintBox*>(control) != nullptr;
    case TKind::Edit:
        return qobject_cast<const QLineEdit*>(control) != nullptr;
    case TKind::Button:
        return qobject_cast<const QPushButton*>(control) != nullptr;
    case TKind::Memo:
        return qobject_cast<const QPlainTextEdit*>(control) != nullptr;
    case TKind::ListBox:
        return qobject_cast<const QListWidget*>(control) != nullptr;
    case TKind::RadioGroup:
        return qobject_cast<const QGroupBox*>(control) != nullptr;
    case TKind::CheckBox:
        return qobject_cast<const QCheckBox*>(control) != nullptr;
    }
    // clang-format on
    return false;
}

// Tries the widget classes in turn. None of them derives from another, so the order of the tests
// does not affect the result.
QString TextOf(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    // The common base class covers both push buttons and check boxes, such as "Plot" and "Update".
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    // The paint box, the memo and the list box end here. Their rows carry a null Text, so
    // CheckControls does not compare this empty string.
    return {};
}

// The window's direct child controls, bottom-most first.
QStringList StackingOrder(const QWidget& window)
{
    QStringList names;
    // Qt keeps children() in creation order until a widget is raised or lowered, which moves it
    // within the list. The type test drops children that are not widgets, such as actions and
    // timers.
    for (QObject* child : window.children())
        if (child->isWidgetType())
            names.append(child->objectName());
    return names;
}

// The tab stops met by the keyboard from the first one round the window; the
// radio buttons of a group count as the group's one stop.
QStringList TabOrder(QWidget* first)
{
    QStringList names;
    QWidget* window = first->window();
    QWidget* widget = first;
    // The focus chain is a ring, so the loop takes `first` before testing and ends on coming back
    // to it. `first` must not be null.
    do {
        // The chain also links labels and the inner parts of compound controls. Only widgets that
        // accept Tab and belong to the window count as stops.
        if ((widget->focusPolicy() & Qt::TabFocus) && window->isAncestorOf(widget)) {
            QString name = widget->objectName();
            // A radio button is reported under its parent's name, so the four buttons inside RGopt
            // all yield "RGopt".
            if (qobject_cast<QRadioButton*>(widget))
                name = widget->parentWidget()->objectName();
            // Only neighbouring repeats are merged: four times "RGopt" in a row becomes one entry,
            // but a group split by another control would appear twice and fail the comparison.
            if (names.isEmpty() || names.last() != name)
                names.append(name);
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

// Checks each row on its own while collecting names and tab stops, then compares the two collected
// lists with the whole window. It must return void for ASSERT_NE, which leaves only this function:
// the calling test carries on.
void CheckControls(QWidget& window, const TControlRow* begin, const TControlRow* end)
{
    QStringList created;
    std::vector<std::pair<int, QString>> tabStops;
    for (const TControlRow* row = begin; row != end; ++row) {
        SCOPED_TRACE(row->Name);
        created.append(QLatin1String(row->Name));
        // Direct children only, so a control of the same name nested inside another one cannot
        // stand in for it.
        auto* control = window.findChild<QWidget*>(QLatin1String(row->Name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsKind(control, row->Kind)) << control->metaObject()->className();
        EXPECT_EQ(control->geometry(), QRect(row->Left, row->Top, row->Width, row->Height));
        if (row->Text != nullptr) {
            EXPECT_EQ(TextOf(control), QLatin1String(row->Text));
        }
        // Only Stop waits for a run of the optimizer.
        EXPECT_EQ(control->isEnabled(), QLatin1String(row->Name) != QLatin1String("Bstop"));
        if (row->Kind == TKind::Label) {
            // Measured in the label's own font, so a bold or larger font that no longer fits is
            // caught too. "k12", for example, may take at most 18 pixels.
            EXPECT_LE(control->fontMetrics().horizontalAdvance(TextOf(control)), row->Width) << "caption cut off";
        }
        if (row->TabOrder >= 0)
            tabStops.emplace_back(row->TabOrder, QLatin1String(row->Name));
    }
    // Catches what the loop cannot: a widget in the window that has no row, as well as a wrong
    // order.
    EXPECT_EQ(StackingOrder(window), created);

    // Pairs compare by their number first, which puts the names in tab order.
    std::sort(tabStops.begin(), tabStops.end());
    QStringList expectedTabs;
    for (const auto& stop : tabStops)
        expectedTabs.append(stop.second);
    // The table must have at least one tab stop, or first() has nothing to return. The walk starts
    // at the stop with the lowest number: Ec1 in Form1, Ek in Form2.
    auto* first = window.findChild<QWidget*>(expectedTabs.first());
    EXPECT_EQ(TabOrder(first), expectedTabs);
}

}  // namespace

TEST_F(TWindowTest, MainWindowControlsAreThoseOfItsLayoutTable)
{
    CheckControls(*Form1, std::begin(MainControls), std::end(MainControls));
}

TEST_F(TWindowTest, DesignDialogControlsAreThoseOfItsLayoutTable)
{
    CheckControls(*Form2, std::begin(DesignControls), std::end(DesignControls));
    // The captions k, l and m; the layout table has no column for fonts.
    for (const char* name : {"Label1", "Label2", "Label3"}) {
        const QFont font = Find<QLabel>(Form2.get(), name)->font();
        EXPECT_TRUE(font.bold() && font.italic()) << name;
    }
    EXPECT_TRUE(Find<QCheckBox>(Form2.get(), "CBupdate")->isChecked());
}

TEST_F(TWindowTest, WindowsHaveTheirCaptionsClientAreasAndFonts)
{
    // The meta-object gives the class's own name only if the class declares Q_OBJECT; otherwise
    // the name of a base class would appear.
    EXPECT_STREQ(Form1->metaObject()->className(), "TForm1");
    EXPECT_EQ(Form1->objectName(), "Form1");
    EXPECT_EQ(Form1->windowTitle(), "Zelvar magnifier optimizer");
    // The bottom- and right-most controls end at 945 and 649, 8 pixels inside.
    EXPECT_EQ(Form1->size(), QSize(953, 657));

    EXPECT_STREQ(Form2->metaObject()->className(), "TForm2");
    EXPECT_EQ(Form2->objectName(), "Form2");
    EXPECT_EQ(Form2->windowTitle(), "Ideal Magnifier Design");
    // size() leaves out the window frame. The lowest controls end at 112 + 25 = 137 and 120 + 17 =
    // 137, ten pixels above the bottom edge.
    EXPECT_EQ(Form2->size(), QSize(362, 147));
    EXPECT_TRUE(Form2->isHidden());

    // The casts give both list entries one type, without which the braced list could not be
    // deduced.
    for (QWidget* window : {static_cast<QWidget*>(Form1.get()), static_cast<QWidget*>(Form2.get())}) {
        // QFontInfo describes the font actually in use, not the one requested, so a substitute for
        // a missing font shows up here.
        const QFontInfo font(window->font());
        EXPECT_EQ(font.family(), "Liberation Sans") << "is fonts-liberation installed?";
        EXPECT_EQ(font.pixelSize(), 11);
        EXPECT_FALSE(font.fixedPitch());
    }
    const QFontInfo log(Memo()->font());
    EXPECT_EQ(log.family(), "Liberation Mono");
    EXPECT_EQ(log.pixelSize(), 11);
    // The circuit drawn in the log lines up only if all characters are equally wide.
    EXPECT_TRUE(log.fixedPitch());
}

TEST_F(TWindowTest, MainWindowIsCentredWhenShown)
{
    Form1->show();
    const QRect screen = Form1->screen()->availableGeometry();
    // Within the pixel that halving an odd size leaves over, on each axis.
    const QPoint offset = Form1->geometry().center() - screen.center();
    // QRect::center() rounds down. On a screen 1920 wide the centre is 959; a window 953 wide has
    // its centre at 959 with its left edge at 483, and at 960 with the edge at 484.
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
}

TEST_F(TWindowTest, ElementListHoldsTenItemsNoneSelected)
{
    Form1->show();
    // Lets the list lay out its items before their rectangles are measured.
    Drain();
    auto* list = Find<QListWidget>(Form1.get(), "LBelemento");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_EQ(list->count(), 10);
    // The position in this list is the index that ElementSelected takes.
    const char* const items[] = {"C1", "L1", "R1", "C2", "L2", "R2", "C3", "L3", "R3", "K12"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(list->item(i)->text(), QLatin1String(items[i]));
        // Ten rows of 13 pixels need 130 of the list box's 137.
        EXPECT_EQ(list->visualItemRect(list->item(i)).height(), 13) << items[i];
        EXPECT_FALSE(Form1->ElementSelected(i));
    }
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // Selecting a second item must keep the first, since several elements can be chosen together.
    list->item(1)->setSelected(true);
    list->item(9)->setSelected(true);
    EXPECT_TRUE(Form1->ElementSelected(1));
    EXPECT_TRUE(Form1->ElementSelected(9));
    EXPECT_FALSE(Form1->ElementSelected(0));
}

TEST_F(TWindowTest, CriterionGroupStartsAtMaximumVoltage)
{
    auto* group = Find<QGroupBox>(Form1.get(), "RGopt");
    // The buttons come in the order in which they were added to the group, so the position here is
    // also the value expected of CriterionIndex.
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 4);
    const char* const items[] = {"Maximum voltage", "Maximum energy", "Complete energy transfer",
                                 "Max Vc3, zero Vc1 and Vc2"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->text(), QLatin1String(items[i]));
        EXPECT_EQ(buttons[i]->isChecked(), i == 0);
        // Both rectangles are in the group's coordinates, so no mapping is needed.
        EXPECT_TRUE(group->rect().contains(buttons[i]->geometry())) << items[i];
    }
    EXPECT_EQ(Form1->CriterionIndex(), 0);
    // Checking one button must clear the one checked before, which the last line confirms.
    buttons[2]->setChecked(true);
    EXPECT_EQ(Form1->CriterionIndex(), 2);
    EXPECT_FALSE(buttons[0]->isChecked());
}

// The frame's top line runs through the middle of the caption, clear of the
// first item's circle, as the window toolkit draws a radio group.
TEST_F(TWindowTest, CriterionFrameRunsAboveTheFirstItem)
{
    Form1->show();
    Drain();
    auto* group = Find<QGroupBox>(Form1.get(), "RGopt");
    QRadioButton* first = group->findChildren<QRadioButton*>().at(0);
    QStyleOptionButton option;
    option.initFrom(first);
    // The style gives the circle relative to the button; the translation moves it into the group's
    // coordinates, which the grabbed picture uses.
    const QRect circle = first->style()
                             ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, first)
                             .translated(first->geometry().topLeft());
    const QImage image = group->grab().toImage();
    const QRgb face = group->palette().color(QPalette::Window).rgb();
    // Right of the caption, the first row off the window's colour is the line.
    int line = -1;
    // Scans down column 150 of the group's 169, from the top to the circle at the latest. If no
    // row differs, `line` stays -1 and the assertion below stops the test.
    for (int y = 0; y < circle.bottom() && line < 0; ++y)
        if (image.pixel(150, y) != face)
            line = y;
    ASSERT_GE(line, 0);
    // Leaves at least two rows between line and circle: with the line at row 6, the circle may
    // start at row 9 at the earliest.
    EXPECT_LE(line + 3, circle.top());
    EXPECT_LT(line, QFontMetrics(group->font()).height()) << "beside the caption";
    EXPECT_EQ(group->title(), QStringLiteral("Optimize for:"));
}

TEST_F(TWindowTest, LogShowsTheInitialText)
{
    QPlainTextEdit* memo = Memo();
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // LogLines flushes the log and then reads text blocks, so a line wrapped on screen still
    // counts once. The 25 lines are 4 of heading and the 21 in `rest`.
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[0], "Zelvar magnifier optimizer");
    EXPECT_EQ(lines[1], "Version " ZELVAR_VERSION);
    // The next two lines must hold some text, but what they say is left open.
    EXPECT_FALSE(lines[2].isEmpty());
    EXPECT_FALSE(lines[3].isEmpty());
    const char* const rest[] = {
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
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(lines[4 + i], QLatin1String(rest[i])) << "line " << 5 + i;
}

TEST_F(TWindowTest, EditBoxesAreThePortsTexts)
{
    for (int box = 0; box < EditBoxCount; ++box)
        EXPECT_EQ(Form1->EditText(static_cast<TEditBox>(box)), EditBoxDefaults[box]);
    // The port's strings are single-byte text: byte B5 is the micro sign, U+00B5 in the box.
    // Reading it back must give the same single byte, not its two-byte UTF-8 form.
    Form1->SetEditText(TEditBox::Ek12, "0.5\xB5");
    EXPECT_EQ(Edit("Ek12")->text(), QString::fromUtf8("0.5\u00B5"));
    EXPECT_EQ(Form1->EditText(TEditBox::Ek12), "0.5\xB5");
    // The design boxes are read through Form1, which reaches Form2 because SetUp joined the two
    // with SetDesignWindow.
    for (int box = 0; box < DesignBoxCount; ++box)
        EXPECT_EQ(Form1->DesignText(static_cast<TDesignBox>(box)), DesignBoxDefaults[box]);
    EXPECT_TRUE(Form1->UpdateTicked());
    // Changes the tick in Form2 itself, to show that Form1 reports its present state rather than
    // the initial one.
    Find<QCheckBox>(Form2.get(), "CBupdate")->setChecked(false);
    EXPECT_FALSE(Form1->UpdateTicked());
}
