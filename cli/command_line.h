// zelvar-cli's command line: the options that set the edit boxes, the design
// dialog and the study, the circuit files they load, and the actions in the
// order they run. Options apply before the first action, wherever they stand
// on the line.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "circuit/circuit_file.h"
#include "cli/cli_study.h"
#include "exchange/formulas.h"

enum class TActionKind {
    Paint,
    Plot,
    Table,
    Design,
    Optimize,
    Inputs,
    Png,
    Svg,
    Save,
    Csv,
    Json,
    Spice,
    Formula,
    Study
};

struct TAction {
    TActionKind Kind;
    QString File;  // the actions that take one
};

struct TCommandLine {
    QString Answer;  // what --help or --version asks for; then no action runs
    // The settings as the options and loaded files leave them, in UTF-8.
    TCircuit Circuit = DefaultCircuit();
    bool Update = true;
    int Jobs = 0;                                    // 0: every processor
    TFormulaFormat Format = TFormulaFormat::Python;  // of the formula actions
    bool Refine = false;                             // json and the studies give the refined peak
    std::vector<TAction> Actions;
    std::optional<TStudyCommand> Study;  // of the one sweep or tolerance action
    std::optional<TMergeRequest> Merge;  // merge PARTS..., which runs alone
    // Lines for standard error before the actions run.
    std::vector<QString> Warnings;
};

// Reads the arguments (the program's name first) with parser; a malformed
// line throws TUsageError. A word with one dash is a long option (-help,
// -platform), so that a Qt option is refused by its name rather than taken
// as a row of letters.
TCommandLine ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments);
