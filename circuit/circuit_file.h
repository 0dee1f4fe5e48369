// Circuit files: the settings of a circuit as plain UTF-8 text, which the
// window's Open circuit… and Save circuit… and zelvar-cli's --load and save
// read and write. One "name=text" line per setting:
//
//   # a comment line; blank lines are allowed too
//   C1=1e-9          the twenty edit boxes, by option or control name (Ec1=1e-9)
//   select=C2,L2     the elements selected for the optimizer ("select=" for none)
//   criterion=0      the optimizer's criterion, 0 to 3
//   mode=1:2:3       the design dialog's mode; design-c1=, design-l3=, design-c3= its elements
//
// Names are read in any case, with blanks around them; the text is all that
// follows the first "=" up to the end of the line, kept byte for byte (a
// CR before the LF is the line end). A setting that a file leaves out keeps
// its current text. A file is read whole or refused whole.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/settings.h"

// Everything a circuit file holds; texts in UTF-8, as typed.
struct TCircuit {
    std::array<std::string, EditBoxCount> EditTexts;
    std::array<bool, ElementCount> Selected{};
    int Criterion = 0;
    std::array<std::string, DesignBoxCount> DesignTexts;
};

// The circuit and settings that the window starts with.
TCircuit DefaultCircuit();

// A line of a circuit file that sets something.
struct TCircuitLine {
    int Number = 0;    // from 1
    std::string Name;  // as written
    TSetting Setting;
    std::string Text;
};

// A line of a file that extends circuit files (a study file) whose name is
// no setting of a circuit: the hook takes it, setting `taken` and returning
// "" or what is wrong with its text, or leaves it to be refused as an
// unknown setting.
using TOtherLine = std::function<std::string(int number, std::string_view name, std::string_view text, bool& taken)>;

// The setting lines of a file's contents, in order, every one checked: on
// the first line that is refused, error is "<fileName>:<line>: <why>"
// ("my.zelvar:7: unknown setting 'C4'") and nothing is returned.
std::vector<TCircuitLine> ParseCircuit(std::string_view contents, const std::string& fileName, std::string& error,
                                       const TOtherLine& other = {});

// Reads the file at path ("-": standard input) and parses it. A file that
// cannot be read gives "<path>: <reason>" ("my.zelvar: No such file or directory").
std::vector<TCircuitLine> LoadCircuitFile(const std::string& path, std::string& error);

// The contents of the file at path ("-": standard input, which messages
// name so in `name`), up to 1 MiB; false, with error, when it cannot be read.
bool ReadSettingsFile(const std::string& path, std::string& contents, std::string& name, std::string& error);

// Sets in circuit what a setting's text says: a box's text, the selection,
// the criterion, or the three texts of a mode. Returns "" or what is wrong
// with the text, as ReadSelection, ReadCriterion and ReadMode say it.
std::string ApplySetting(TCircuit& circuit, TSetting setting, std::string_view text);

// The file of a circuit: a comment line, the twenty boxes by option name,
// select, criterion, mode (Ek=, El=, Em= when a mode text holds a ":") and
// the design dialog's elements, each on a line of its own. Empty, with
// error, when a text holds a line break or another control character and
// so cannot stand on its line.
std::string FormatCircuit(const TCircuit& circuit, std::string& error);

// The text of an edit box (Latin-1, as the window port gives it) in UTF-8.
std::string Latin1ToUtf8(std::string_view text);
