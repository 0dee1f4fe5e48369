#include "app/log_pane.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>

#include "app/shell/version.h"
#include "qt/qt_convert.h"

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

QFont LogFont()
{
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    return font;
}

}  // namespace

TLogPane::TLogPane(QWidget* parent) : QPlainTextEdit(parent)
{
    setFont(LogFont());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus on, as in the other controls.
    setTabChangesFocus(true);
    QStringList lines;
    for (const char* line : InitialLog)
        lines.append(QLatin1String(line));
    setPlainText(lines.join(QLatin1Char('\n')));
    // An undo must never take back lines that the program wrote, and 100,000
    // appended lines should not keep an undo history beside them.
    setUndoRedoEnabled(false);
}

void TLogPane::Append(std::string_view text)
{
    Pending.append(FromLatin1(text));
    if (Pending.size() == 1)
        QMetaObject::invokeMethod(this, &TLogPane::Flush, Qt::QueuedConnection);
}

void TLogPane::Flush()
{
    if (Pending.isEmpty())
        return;
    // A cursor of our own at the end, whatever the user's caret; inserting
    // turns a carriage return and line feed into a line break. A selection
    // that reaches the end (Ctrl+A) would grow with the new lines: it is
    // kept as the user made it.
    QTextCursor user = textCursor();
    const int anchor = user.anchor();
    const int position = user.position();
    const QChar lineBreak(QChar::ParagraphSeparator);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(lineBreak + Pending.join(lineBreak));
    Pending.clear();
    if (anchor != position) {
        user.setPosition(anchor);
        user.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(user);
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool TLogPane::event(QEvent* event)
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

void TLogPane::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void TLogPane::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}
