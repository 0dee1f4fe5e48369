// The study's part of the command line: "sweep NAME FROM TO COUNT",
// "sweep2 NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2", "tolerance COUNT",
// "worstcase", "sensitivity [NAMES]" and the options that shape them, read
// into a TStudy with a clear message for whatever is malformed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/study.h"

// How many of words, from words[at] on, the study action at words[at] takes
// with its own name (5 for sweep, 9 for sweep2, 2 for tolerance, 1 for
// worstcase, 1 and the element lists after it for sensitivity), which may be
// more than there are; 0 when words[at] is no study action.
std::size_t StudyActionWords(const std::vector<std::string>& words, std::size_t at);

// What a study action needs when its words run out: "sweep needs NAME FROM TO COUNT".
std::string StudyActionUsage(std::string_view action);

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
    bool Geometric = false;   // every axis of a sweep
    bool Geometric1 = false;  // the first axis of sweep2
    bool Geometric2 = false;  // the second
    bool Truncate = false;
    bool Summary = false;
    bool Picture = false;  // a picture is asked for (zelvar-cli's --png)
    TSlurmArrayTask Slurm;
};

// Reads the texts into `study`; returns the usage error's message, or an
// empty text when they are well formed. Numbers are read as the edit boxes
// read them, but only texts that are one whole number are accepted.
// --shard slurm takes K from the task's id and N from the array's size, and
// refuses, saying why, when a variable is missing or the array's tasks are
// not 0 to N - 1.
std::string ParseStudy(const TStudyTexts& texts, TStudy& study);

// The yield's conditions alone into the study's Yield (for merge --summary,
// whose parts hold the rest of the study): the usage error's message, or an
// empty text.
std::string ParseYield(const TStudyTexts& texts, TStudy& study);

// Of "C1" ... "k12" in any case, the element's place in the element order, or -1.
int FindStudyElement(std::string_view name);

// A whole decimal number with no sign or blanks, within limit.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t limit);

// A number as an edit box reads it, when the text is one whole decimal number
// ([sign] digits [. digits] [e [sign] digits]) within the extended range.
std::optional<Extended> ParseNumberText(const std::string& text);
