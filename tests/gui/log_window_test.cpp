// The log of the main window: AddLine appends at the end whatever the user
// did with the caret, splits a carriage return and line feed, reads Latin-1,
// and keeps the new line in view.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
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

// After Ctrl+A the selection holds the log as it was; new lines stay out.
TEST_F(TWindowTest, NewLinesStayOutOfTheUsersSelection)
{
    QPlainTextEdit* memo = Memo();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    const QString selected = memo->textCursor().selectedText();
    ASSERT_EQ(selected.size(), memo->document()->characterCount() - 1);
    AddLine("appended");
    AddLine("and another");
    ASSERT_EQ(LogLines().back(), "and another");
    EXPECT_EQ(memo->textCursor().selectedText(), selected);

    // A selection ending anywhere else is kept too, and so is a plain caret.
    QTextCursor part = memo->textCursor();
    part.setPosition(5);
    part.setPosition(20, QTextCursor::KeepAnchor);
    memo->setTextCursor(part);
    AddLine("third");
    LogLines();
    EXPECT_EQ(memo->textCursor().anchor(), 5);
    EXPECT_EQ(memo->textCursor().position(), 20);
}

// Tabbing into the log shows the focus on its frame, in the highlight
// colour, as the edit boxes show theirs; tabbing on takes it away.
TEST_F(TWindowTest, LogShowsTheFocusWhenTabbedInto)
{
    Form1->show();
    QApplication::setActiveWindow(Form1.get());
    Drain();
    QPlainTextEdit* memo = Memo();
    const QRgb highlight = memo->palette().color(QPalette::Highlight).rgb();
    auto framed = [&] {
        const QImage image = memo->grab().toImage();
        const int w = image.width(), h = image.height();
        return image.pixel(0, h / 2) == highlight && image.pixel(w / 2, 0) == highlight
               && image.pixel(w - 1, h / 2) == highlight && image.pixel(w / 2, h - 1) == highlight;
    };
    EXPECT_FALSE(framed());
    QPushButton* plot = Button("Bplot");
    plot->setFocus();
    QTest::keyClick(plot, Qt::Key_Tab);
    ASSERT_TRUE(memo->hasFocus());
    EXPECT_TRUE(framed());
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_FALSE(memo->hasFocus());
    EXPECT_FALSE(framed());
}
