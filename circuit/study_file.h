// Study files: a circuit file with the settings of a study, which the study
// window's Save study… writes and its Open study… reads, and which
// zelvar-cli --load runs. Beside the lines of a circuit file
// (circuit/circuit_file.h) it holds the study as zelvar-cli is given it:
//
//   # Zelvar study
//   study=sweep C2 10e-12 30e-12 41   the study's action and its words
//   spread=C1=5,L1=2,R1=0.5ohm       its options by their names: spread,
//   distribution=normal              distribution, seed and yield take
//   truncate=yes                     their texts; truncate, geometric,
//   seed=7                           geometric1 and geometric2 are yes or no
//   yield=energy_C3_percent>=99.5
//   C1=1e-9 ...                      the circuit it studies
//
// A study setting without a study= line, a second study= line, and a study
// that zelvar-cli would refuse (on the study= line) refuse the file whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/circuit_file.h"
#include "study/study_options.h"

struct TStudyFile {
    std::vector<TCircuitLine> Circuit;
    std::optional<TStudyTexts> Study;  // none in a plain circuit file
};

// The lines of a study file, or of a circuit file, checked as
// ParseCircuit checks them; on a refusal error is "<fileName>:<line>: <why>".
TStudyFile ParseStudyFile(std::string_view contents, const std::string& fileName, std::string& error);

// Reads the file at path ("-": standard input) and parses it, as LoadCircuitFile does.
TStudyFile LoadStudyFile(const std::string& path, std::string& error);

// The file of a study and the circuit it studies: the comment line, the
// study's lines (those that the texts give), then the circuit's lines as
// FormatCircuit writes them. Empty, with error, when a text cannot stand
// on a line.
std::string FormatStudyFile(const TCircuit& circuit, const TStudyTexts& study, std::string& error);
