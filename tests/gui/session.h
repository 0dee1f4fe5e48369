// The main window's session of Plot, an optimization and Plot again, and
// what it leaves in the main window and in the analysis state: the log, the
// edit boxes, the picture, the fields that the optimizer compares and the
// generator's state. A test uses a window of its own in it: when the window
// is shown (Opened) and after the optimization (Optimized).
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "app/main_window.h"
#include "design/design_window.h"
#include "optimize/optimizer.h"
#include "tests/support/same_bits.h"

struct TSessionOutcome {
    QStringList Log;
    QStringList Edits;
    QImage Picture;
    std::vector<long double> Numbers;
    std::uint32_t Seed = 0;
};

struct TSessionUse {
    std::function<void(TForm1&)> Opened;
    std::function<void(TForm1&)> Optimized;
};

// Runs what the event loop would run next: scheduled paints, posted events.
inline void DrainEvents()
{
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

inline TSessionOutcome RunMainWindowSession(const TSessionUse& use)
{
    State = TAnalysisState{};
    RandomSeed = 0;
    TForm1 form1;
    TForm2 form2;
    form1.SetDesignWindow(&form2);
    InstallWindow(&form1);
    const TErrorReporter saved = ErrorReporter;
    QStringList boxes;
    ErrorReporter = [&boxes](QWidget*, const QString&, const QString& text) { boxes.append(text); };
    const auto drain = DrainEvents;
    auto button = [&form1](const char* name) { return form1.findChild<QPushButton*>(QLatin1String(name)); };
    auto edit = [&form1](const char* name) { return form1.findChild<QLineEdit*>(QLatin1String(name)); };

    form1.show();
    drain();
    if (use.Opened) {
        use.Opened(form1);
        drain();
    }
    button("Bplot")->click();
    drain();
    for (const char* box : {"Er1", "Er2", "Er3"})
        edit(box)->setText(QStringLiteral("20"));
    edit("Etentativas")->setText(QStringLiteral("4"));
    auto* list = form1.findChild<QListWidget*>(QStringLiteral("LBelemento"));
    list->item(3)->setSelected(true);
    list->item(4)->setSelected(true);
    button("Boptimize")->click();
    drain();
    if (use.Optimized) {
        use.Optimized(form1);
        drain();
    }
    button("Bplot")->click();
    drain();

    TSessionOutcome outcome;
    form1.FlushLog();
    auto* memo = form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        outcome.Log.append(block.text());
    outcome.Log.append(boxes);
    for (const char* name : EditBoxNames)
        outcome.Edits.append(edit(name)->text());
    outcome.Picture = form1.findChild<QWidget*>(QStringLiteral("PaintBox1"))->grab().toImage();
    auto add = [&outcome](Extended x) { outcome.Numbers.push_back(x.v); };
    for (int e = 0; e < 10; ++e)
        add(Element(State, e));
    add(State.PeakTime);
    add(State.TimeStep);
    for (int a = VC1; a <= IL3; ++a) {
        const TOutputRecord& o = State.Outputs[a];
        for (const Extended x : {o.PeakValue, o.SavedPeakValue, o.LargestSample, Extended(o.LargestIndex)})
            add(x);
        for (int i = 1; i <= State.Points; ++i)
            add(o.Samples[i]);
    }
    for (int i = 1; i <= State.Points; ++i)
        add(State.SampleTimes[i]);
    outcome.Seed = RandomSeed;

    ErrorReporter = saved;
    InstallWindow(nullptr);
    return outcome;
}

// The outcomes of two sessions are the same, bit for bit.
inline void ExpectSameSessions(const TSessionOutcome& with, const TSessionOutcome& without)
{
    EXPECT_GT(without.Log.size(), 100);
    EXPECT_EQ(with.Log, without.Log);
    EXPECT_EQ(with.Edits, without.Edits);
    EXPECT_TRUE(with.Picture == without.Picture);
    ASSERT_EQ(with.Numbers.size(), without.Numbers.size());
    for (std::size_t i = 0; i < with.Numbers.size(); ++i)
        ASSERT_TRUE(SameBits(with.Numbers[i], without.Numbers[i])) << i;
    EXPECT_EQ(with.Seed, without.Seed);
    EXPECT_NE(without.Seed, 0u);
}
