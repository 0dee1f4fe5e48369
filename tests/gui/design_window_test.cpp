// The Design button and the dialog: shown without blocking the main window,
// brought to the front also when already visible, hidden by closing, and its
// Apply wired to the design.
#include <cstdlib>

#include <QApplication>
#include <QCheckBox>

#include "tests/gui/window_fixture.h"

TEST_F(TWindowTest, DesignShowsTheDialogAndBringsItToTheFront)
{
    Form1->show();
    Form1->activateWindow();
    // Activation and showing arrive as events, so they are let through before Design is pressed;
    // the dialog then has to take the front from an active main window.
    Drain();
    Button("Button1")->click();
    Drain();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form2->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), Form2.get());
    // QRect::center() rounds to whole pixels, so a centred dialog may be one pixel off in either
    // direction.
    const QRect screen = Form2->screen()->availableGeometry();
    const QPoint offset = Form2->geometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);

    // Working in the main window, then Design again.
    Form1->activateWindow();
    Drain();
    // Without this check the last one could pass merely because the dialog had never lost the
    // activation.
    EXPECT_EQ(QApplication::activeWindow(), Form1.get());
    Button("Button1")->click();
    Drain();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), Form2.get());
}

TEST_F(TWindowTest, ClosingTheDialogOnlyHidesIt)
{
    Button("Button1")->click();
    Find<QLineEdit>(Form2.get(), "Ek")->setText(QStringLiteral("3"));
    EXPECT_TRUE(Form2->close());
    EXPECT_TRUE(Form2->isHidden());
    Button("Button1")->click();
    EXPECT_TRUE(Form2->isVisible());
    // The typed 3 outlives both the close and the second Design: reopening does not reset the
    // boxes.
    EXPECT_EQ(Form1->DesignText(TDesignBox::Ek), "3");
}

TEST_F(TWindowTest, ApplyWithUpdateWritesTheMainWindowAndRepaints)
{
    Button("Button1")->click();
    Find<QLineEdit>(Form2.get(), "El")->setText(QStringLiteral("4"));
    Find<QLineEdit>(Form2.get(), "Em")->setText(QStringLiteral("5"));
    Find<QLineEdit>(Form2.get(), "Ek")->setText(QStringLiteral("3"));
    // The update box is left as the dialog starts it, which is checked.
    Find<QPushButton>(Form2.get(), "Bapply")->click();
    EXPECT_TRUE(Form2->isHidden());
    EXPECT_EQ(LogLines().last(), QString::fromUtf8("Energy transfer time:    12.5663706144 \u00B5s ( 2.0 cycles)"));
    EXPECT_EQ(Edit("El2")->text(), "0.014");
    EXPECT_EQ(Edit("Ec1")->text(), "1E-9");
    EXPECT_TRUE(State.PeakTime == 0.0L);
    Drain();  // the repaint that Apply asked for
    EXPECT_TRUE(State.DrawFrame);
    // The text 0.014 has to arrive in full long double precision; rounded through a narrower type
    // it would differ from 0.014L.
    EXPECT_TRUE(State.L2 == 0.014L);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TWindowTest, ApplyWithoutUpdateOnlyLogs)
{
    Button("Button1")->click();
    Find<QCheckBox>(Form2.get(), "CBupdate")->setChecked(false);
    Find<QPushButton>(Form2.get(), "Bapply")->click();
    EXPECT_TRUE(Form2->isVisible());
    // The log starts with 25 lines, so the design adds 12.
    EXPECT_EQ(LogLines().size(), 25 + 12);
    for (int box = 0; box < EditBoxCount; ++box)
        EXPECT_EQ(Form1->EditText(static_cast<TEditBox>(box)), EditBoxDefaults[box]);
}

TEST_F(TWindowTest, FaultInTheDesignLeavesTheHeadingLines)
{
    Button("Button1")->click();
    // Odd differences, but k = 0 makes the divisor of L2 zero.
    Find<QLineEdit>(Form2.get(), "Ek")->setText(QStringLiteral("0"));
    // With k, l, m = 0, 1, 2 both neighbouring differences are 1, thus odd, which leaves the zero
    // divisor as the fault.
    Find<QLineEdit>(Form2.get(), "El")->setText(QStringLiteral("1"));
    Find<QLineEdit>(Form2.get(), "Em")->setText(QStringLiteral("2"));
    Find<QPushButton>(Form2.get(), "Bapply")->click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title, "Zelvar coil optimizer");
    // Skipping the 25 starting lines leaves just what was logged before the fault.
    EXPECT_EQ(LogLines().mid(25), (QStringList{"Ideal Zelvar magnifier:", "Energy transfer from C1 to C3"}));
    EXPECT_TRUE(Form2->isVisible());
}
