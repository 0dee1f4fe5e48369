// The log of the main window: AddLine appends at the end whatever the user
// did with the caret, splits a carriage return and line feed, reads Latin-1,
// and keeps the new line in view.
#include <QScrollBar>
#include <QTextCursor>

#include "tests/gui/window_fixture.h"

TEST_F(TWindowTest, AddLineAppendsAtTheEndWhereverTheCaretIs)
{
    QPlainTextEdit* memo = Memo();
    QTextCursor caret = memo->textCursor();
    caret.movePosition(QTextCursor::Start);
    caret.insertText(QStringLiteral("typed "));
    memo->setTextCursor(caret);

    AddLine("first");
    AddLine("");
    AddLine("second");

    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 28);
    EXPECT_EQ(lines[0], "typed Zelvar magnifier optimizer");
    EXPECT_EQ(lines.mid(25), (QStringList{"first", "", "second"}));
    // The user's caret stays where the user left it.
    EXPECT_EQ(memo->textCursor().position(), 6);
}

TEST_F(TWindowTest, LinesAddedByOneHandlerReachTheLogWithTheNextEvents)
{
    AddLine("a");
    AddLine("b");
    Drain();
    Form1->FlushLog();  // nothing left to write
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 27);
    EXPECT_EQ(lines.mid(25), (QStringList{"a", "b"}));
}

TEST_F(TWindowTest, AddLineShowsCarriageReturnLineFeedAsTwoLinesAndReadsLatin1)
{
    AddLine("#1: (0.18750*cos(-15.00000*t)+\r\n     -0.00000*sin(-15.00000*t))");
    AddLine("L1=  1833.3333333333 \xB5H");
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 28);
    EXPECT_EQ(lines[25], "#1: (0.18750*cos(-15.00000*t)+");
    EXPECT_EQ(lines[26], "     -0.00000*sin(-15.00000*t))");
    EXPECT_EQ(lines[27], QString::fromUtf8("L1=  1833.3333333333 \u00B5H"));
}

TEST_F(TWindowTest, AddLineScrollsTheNewLineIntoView)
{
    Form1->show();
    Drain();
    QScrollBar* bar = Memo()->verticalScrollBar();
    for (int i = 0; i < 200; ++i)
        AddLine("line");
    Drain();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Also when the user has scrolled back to the top.
    bar->setValue(0);
    AddLine("last");
    Drain();
    EXPECT_EQ(bar->value(), bar->maximum());
}
