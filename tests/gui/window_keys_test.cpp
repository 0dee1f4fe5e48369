// The keys of the main window and the design dialog, pressed as the window
// system delivers them: Enter in an edit box repaints the plot, Enter and
// Space press the focused button, F5 presses Plot, Escape stops a run and
// closes the design dialog, Ctrl+Shift+S opens "Save picture as", the plot
// area's menu shows every item's key; and every text that the program writes
// into an edit box shows from its first character.
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "optimize/optimizer.h"
#include "tests/gui/window_fixture.h"

namespace {

class TWindowKeysTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Form1->show();
        QApplication::setActiveWindow(Form1.get());
        Drain();
    }

    qsizetype CountLines(const QString& line) const { return LogLines().count(line); }
};

// The edit box as it shows its text now, against a box of the same size that
// shows the text from its first character or from its end.
class TShownText {
public:
    explicit TShownText(QLineEdit* box) : Box(box) {}

    QImage Shown() const { return Box->grab().toImage(); }
    QImage Reference(bool fromStart) const
    {
        QLineEdit reference(Box->parentWidget());
        reference.setGeometry(Box->geometry());
        reference.setText(Box->text());
        reference.setCursorPosition(fromStart ? 0 : static_cast<int>(Box->text().size()));
        reference.show();
        return reference.grab().toImage();
    }

private:
    QLineEdit* Box;
};

}  // namespace

TEST_F(TWindowKeysTest, EnterInAnEditBoxRepaintsThePlotWithoutLogging)
{
    const QImage before = Shown();
    const QStringList log = LogLines();
    QLineEdit* vc1 = Edit("Evc1");
    vc1->setFocus();
    vc1->selectAll();
    QTest::keyClicks(vc1, QStringLiteral("15"));
    Drain();
    EXPECT_EQ(Shown(), before) << "typing alone changes nothing";
    QTest::keyClick(vc1, Qt::Key_Return);
    Drain();
    EXPECT_NE(Shown(), before);
    EXPECT_EQ(LogLines(), log);
    EXPECT_TRUE(State.InitialVC1 == 15.0L);
    EXPECT_TRUE(State.DrawFrame);
    EXPECT_FALSE(State.Verbose);

    // The keypad's Enter as well.
    vc1->setText(QStringLiteral("1"));
    QTest::keyClick(vc1, Qt::Key_Enter, Qt::KeypadModifier);
    Drain();
    EXPECT_TRUE(State.InitialVC1 == 1.0L);
    EXPECT_EQ(Shown(), before);
}

TEST_F(TWindowKeysTest, EnterAndSpacePressTheFocusedButton)
{
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    } presses[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    QPushButton* plot = Button("Bplot");
    plot->setFocus();
    qsizetype reports = 0;
    for (const auto& press : presses) {
        QTest::keyClick(plot, press.Key, press.Modifiers);
        Drain();
        EXPECT_EQ(CountLines(QStringLiteral("Ratio of resonances: 1:  2.0000:  3.0000")), ++reports) << press.Key;
    }
    // In the design dialog too: Enter presses Apply.
    Button("Button1")->click();
    QApplication::setActiveWindow(Form2.get());
    auto* apply = Find<QPushButton>(Form2.get(), "Bapply");
    apply->setFocus();
    QTest::keyClick(apply, Qt::Key_Return);
    Drain();
    EXPECT_EQ(CountLines(QStringLiteral("Ideal Zelvar magnifier:")), 1);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TWindowKeysTest, F5PressesPlotFromAnyControl)
{
    for (const char* name : {"Ec1", "Memo1", "LBelemento"}) {
        auto* control = Find<QWidget>(Form1.get(), name);
        control->setFocus();
        const qsizetype before = CountLines(QStringLiteral("Ratio of resonances: 1:  2.0000:  3.0000"));
        QTest::keyClick(control, Qt::Key_F5);
        Drain();
        EXPECT_EQ(CountLines(QStringLiteral("Ratio of resonances: 1:  2.0000:  3.0000")), before + 1) << name;
    }
}

// Escape during a run is Stop; at rest it does nothing. In the design dialog
// it closes the dialog.
TEST_F(TWindowKeysTest, EscapeStopsARunAndClosesTheDesignDialog)
{
    QTest::keyClick(Edit("Ec1"), Qt::Key_Escape);
    Drain();
    EXPECT_EQ(LogLines().size(), 25);

    for (const char* box : {"Er1", "Er2", "Er3"})
        Edit(box)->setText(QStringLiteral("20"));
    auto* list = Find<QListWidget>(Form1.get(), "LBelemento");
    list->item(3)->setSelected(true);
    list->item(4)->setSelected(true);
    QLineEdit* ec1 = Edit("Ec1");
    QTimer::singleShot(0, ec1, [ec1] { QTest::keyClick(ec1, Qt::Key_Escape); });
    Button("Boptimize")->click();
    const QStringList lines = LogLines();
    const qsizetype interrupted = lines.indexOf(QStringLiteral("Interrupted"));
    ASSERT_GE(interrupted, 0);
    EXPECT_TRUE(lines[interrupted + 1].endsWith(QStringLiteral(" tries, 1 accepted.")));
    EXPECT_FALSE(Button("Bstop")->isEnabled());

    Button("Button1")->click();
    ASSERT_TRUE(Form2->isVisible());
    QApplication::setActiveWindow(Form2.get());
    QTest::keyClick(Find<QWidget>(Form2.get(), "Ek"), Qt::Key_Escape);
    EXPECT_FALSE(Form2->isVisible());
}

// Ctrl+Shift+S opens "Save picture as"; Ctrl+S and Ctrl+O are left for
// circuit files and do nothing yet.
TEST_F(TWindowKeysTest, CtrlShiftSOpensSavePictureAs)
{
    QString opened;
    auto answer = [&opened] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = dialog->windowTitle();
            dialog->close();
        }
    };
    QTimer::singleShot(0, Form1.get(), answer);
    QTest::keyClick(Edit("Ec1"), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened, QStringLiteral("Save picture as"));

    opened.clear();
    QTimer::singleShot(0, Form1.get(), answer);
    QTest::keyClick(Edit("Ec1"), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(Edit("Ec1"), Qt::Key_O, Qt::ControlModifier);
    Drain();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(LogLines().size(), 25);
    EXPECT_EQ(Edit("Ec1")->text(), QStringLiteral("1e-9"));
}

// The plot area's menu shows each item's key beside it (the netlist's export
// has none), and the key does what the item does.
TEST_F(TWindowKeysTest, ThePlotAreasMenuShowsEachItemsKey)
{
    QList<QPair<QString, QString>> items;
    QTimer::singleShot(0, Form1.get(), [&items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items.append({action->text(), action->shortcut().toString()});
        menu->close();
    });
    emit Find<QWidget>(Form1.get(), "PaintBox1")->customContextMenuRequested(QPoint(100, 100));
    const QList<QPair<QString, QString>> expected = {
        {QString::fromUtf8("Save picture as\u2026"), "Ctrl+Shift+S"},
        {QString::fromUtf8("Open circuit\u2026"), "Ctrl+O"},
        {QString::fromUtf8("Save circuit\u2026"), "Ctrl+S"},
        {QString::fromUtf8("Export SPICE netlist\u2026"), ""},
        {"Waveform viewer", "F6"},
        {"Study window", "F7"},
    };
    EXPECT_EQ(items, expected);
    // Each a key of the window, so that the menu's is the one that works.
    for (QAction* action : Form1->actions())
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut) << action->text().toStdString();
}

// A value that the optimizer, Apply or the port writes shows its leading
// digits, where a box that only took the text would show its tail.
TEST_F(TWindowKeysTest, WrittenBoxesShowTheirFirstCharacter)
{
    // No caret in the pictures: the focus is on a button.
    Button("Bplot")->setFocus();
    const char* const written[] = {"2.13333333333333E-11", "-1.00000000465661E-9", "1.83333333333333E+250"};
    for (const char* text : written) {
        SCOPED_TRACE(text);
        Form1->SetEditText(TEditBox::Ec2, text);
        const TShownText box(Edit("Ec2"));
        ASSERT_NE(box.Reference(true), box.Reference(false)) << "the text is longer than the box";
        EXPECT_EQ(box.Shown(), box.Reference(true));
    }
    // Apply with Update writes the design's values.
    Find<QLineEdit>(Form2.get(), "Ek")->setText(QStringLiteral("3"));
    Find<QLineEdit>(Form2.get(), "El")->setText(QStringLiteral("4"));
    Find<QLineEdit>(Form2.get(), "Em")->setText(QStringLiteral("7"));
    Find<QPushButton>(Form2.get(), "Bapply")->click();
    Drain();
    ASSERT_TRUE(Boxes.empty());
    for (const char* name : {"Ec1", "El1", "Ec2", "El2", "Ec3", "El3", "Ek12"}) {
        SCOPED_TRACE(name);
        const TShownText box(Edit(name));
        EXPECT_EQ(box.Shown(), box.Reference(true)) << Edit(name)->text().toStdString();
    }
}
