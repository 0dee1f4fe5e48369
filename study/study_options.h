// The study's part of the command line: "sweep NAME FROM TO COUNT",
// "tolerance COUNT" and the options that shape them, read into a TStudy with
// a clear message for whatever is malformed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/study.h"

// How many words a study action takes with its own name (5 for sweep, 2 for
// tolerance), or 0 for a word that is no study action.
int StudyActionWords(std::string_view word);

// The variables that Slurm sets for a task of a job array
// (SLURM_ARRAY_TASK_ID, _COUNT, _MIN, _MAX), which --shard slurm reads; one
// not set is empty.
struct TSlurmArrayTask {
    std::optional<std::string> Id, Count, Min, Max;
};

// The texts as given; an option not given is empty.
struct TStudyTexts {
    std::vector<std::string> Words;  // the action and its arguments
    std::optional<std::string> Shard, Seed, Spread, Distribution, Yield;
    bool Geometric = false;
    bool Summary = false;
    TSlurmArrayTask Slurm;
};

// Reads the texts into `study` and the yield bound of the summary into
// `yield`; returns the usage error's message, or an empty text when they are
// well formed. Numbers are read as the edit boxes read them, but only texts
// that are one whole number are accepted.
// --shard slurm takes K from the task's id and N from the array's size, and
// refuses, saying why, when a variable is missing or the array's tasks are
// not 0 to N - 1.
std::string ParseStudy(const TStudyTexts& texts, TStudy& study, std::optional<Extended>& yield);

// The yield bound alone (for merge --summary, whose parts hold the study):
// the usage error's message, or an empty text.
std::string ParseYield(const TStudyTexts& texts, std::optional<Extended>& yield);

// Of "C1" ... "k12" in any case, the element's place in the element order, or -1.
int FindStudyElement(std::string_view name);

// A whole decimal number with no sign or blanks, within limit.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t limit);

// A number as an edit box reads it, when the text is one whole decimal number
// ([sign] digits [. digits] [e [sign] digits]) within the extended range.
std::optional<Extended> ParseNumberText(const std::string& text);
