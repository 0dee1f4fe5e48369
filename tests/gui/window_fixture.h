// Both windows, freshly created for each test, with the main window installed
// as the port, the error box replaced by a recorder, and no settings that a
// window remembers from an earlier test.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "app/main_window.h"
#include "design/design_window.h"
#include "qt/file_dialog.h"

// Readable failure messages for texts and lists of lines.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& lines, std::ostream* out)
{
    *out << '{';
    for (const QString& line : lines)
        *out << "\n  \"" << line.toStdString() << '"';
    *out << " }";
}

// Runs the event loop until done() holds, as a window's user waits for a
// background study; five minutes at most, whatever the machine's load.
inline bool ProcessEventsUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(300000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

struct TShownBox {
    QString Title;
    QString Text;
};

class TWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Settings.path());
        State = TAnalysisState{};
        Form1 = std::make_unique<TForm1>();
        Form2 = std::make_unique<TForm2>();
        Form1->SetDesignWindow(Form2.get());
        InstallWindow(Form1.get());
        SavedReporter = ErrorReporter;
        ErrorReporter = [this](QWidget*, const QString& title, const QString& text) { Boxes.push_back({title, text}); };
        ForgetFolders();
    }

    void TearDown() override
    {
        ErrorReporter = SavedReporter;
        InstallWindow(nullptr);
        Form2.reset();
        Form1.reset();
    }

    template <class TControl> TControl* Find(QWidget* window, const char* name) const
    {
        auto* control = window->findChild<TControl*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(Form1.get(), name); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(Form1.get(), name); }
    QPlainTextEdit* Memo() const { return Find<QPlainTextEdit>(Form1.get(), "Memo1"); }

    QStringList LogLines() const
    {
        Form1->FlushLog();
        QStringList lines;
        for (QTextBlock block = Memo()->document()->begin(); block.isValid(); block = block.next())
            lines.append(block.text());
        return lines;
    }

    // What the plot area shows at this moment.
    QImage Shown() const { return Find<QWidget>(Form1.get(), "PaintBox1")->grab().toImage(); }

    // Opens the plot area's menu as a right-click does and triggers the item
    // named `item`, if any; the menu's items in order, "-" for a separator.
    QStringList ChooseFromPlotAreaMenu(const QString& item = {}) const
    {
        QStringList items;
        QTimer::singleShot(0, Form1.get(), [&items, &item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction* action : menu->actions()) {
                items << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (!item.isEmpty() && action->text() == item)
                    action->trigger();
            }
            menu->close();
        });
        emit Find<QWidget>(Form1.get(), "PaintBox1")->customContextMenuRequested(QPoint(100, 100));
        Drain();
        return items;
    }

    // Runs what the event loop would run next: scheduled paints, posted events.
    static void Drain()
    {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir Settings;
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    std::vector<TShownBox> Boxes;
    TErrorReporter SavedReporter;
};
