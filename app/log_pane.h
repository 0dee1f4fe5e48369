// The log, Memo1: the program's lines in a fixed-pitch font below the
// greeting it opens with, a focus frame as the edit boxes show one, Tab
// moving the focus on, and no undo of what the program wrote.
//
// Qt lays out every block that is appended on its own, at some 50
// microseconds a line; lines appended together cost a tenth of that. A
// handler's lines are therefore gathered and written when the event loop
// runs next, which is also the first moment the log can be seen.
#pragma once

#include <string_view>

#include <QPlainTextEdit>
#include <QStringList>

class TLogPane : public QPlainTextEdit {
public:
    explicit TLogPane(QWidget* parent);

    // Appends one entry (Latin-1 text); an entry holding a carriage return
    // and line feed shows as two lines. It shows after the next Flush, which
    // the event loop runs.
    void Append(std::string_view text);
    // Writes the entries appended since the last flush at the end, keeping
    // the user's selection, and scrolls to the end.
    void Flush();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QStringList Pending;
};
