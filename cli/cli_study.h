// zelvar-cli's studies: "sweep NAME FROM TO COUNT", "sweep2 ...",
// "tolerance COUNT", "worstcase" and "sensitivity [NAMES]", their options,
// and their run from the current edit boxes.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "study/study.h"
#include "study/study_merge.h"
#include "study/study_options.h"

struct TCliDrawing;

struct TStudyOptions {
    QCommandLineOption Shard, Seed, Spread, Distribution, Truncate, Geometric, Geometric1, Geometric2, Summary, Yield,
        Png;
};

// Adds the study's options to the tool's parser.
TStudyOptions AddStudyOptions(QCommandLineParser& parser);
// Each of them.
std::vector<const QCommandLineOption*> StudyOptionList(const TStudyOptions& options);

// When words[i] is a study action, copies it and its arguments into
// studyWords and returns how many words it takes; 0 for another action. A
// second study, missing arguments, or merge after other actions throw
// TUsageError.
qsizetype TakeStudyWords(const QStringList& words, qsizetype i, QStringList& studyWords);

// What the command line asks of a study.
struct TStudyCommand {
    TStudyTexts Texts;  // as given
    TStudy Study;
    QString Png;           // the figure's file, empty for none
    bool Sharded = false;  // --shard given: the output begins with the shard line
};

// The study of the action's words and of the options; without words, the
// study that a loaded study file gives (`loaded`), each of its settings
// overridden by the option of that name, its yield kept only for what uses
// it (--summary, sweep2's --png); none when there is neither. A malformed
// study, or a study option without a study, throws TUsageError.
std::optional<TStudyCommand> ReadStudyCommand(const QCommandLineParser& parser, const TStudyOptions& options,
                                              const QStringList& words,
                                              const std::optional<TStudyTexts>& loaded = std::nullopt);

// "merge PARTS..." with --summary and --yield, when the words begin with
// merge (empty otherwise); merge takes no other action or option, else
// TUsageError.
std::optional<TMergeRequest> ReadMergeCommand(const QCommandLineParser& parser, const TStudyOptions& options,
                                              const QStringList& words);

// Merges the parts onto standard output; false when it failed, after
// `report` has shown why.
bool RunMergeCommand(const TMergeRequest& request, void (*report)(const QString& message));

// Runs the study from the current edit-box texts on `jobs` workers (0 for
// every core) and writes its CSV rows, or its summary, on standard output,
// then its figure, drawn by the drawing module (null without --png); a shard's output begins with its shard line. A
// sensitivity takes some milliseconds and runs in this process. A spread
// that varies nothing is a line for `warn` first. False
// when it failed, after `report` has shown why; an interrupted study stops
// the workers, reports, and ends the program by the signal that interrupted
// it.
bool RunStudyCommand(const TStudyCommand& command, const TEditTexts& base, int jobs, const TCliDrawing* drawing,
                     void (*report)(const QString& message), void (*warn)(const QString& message));
