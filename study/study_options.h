// The study's part of the command line: "sweep NAME FROM TO COUNT",
// "sweep2 NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2", "tolerance COUNT",
// "worstcase", "sensitivity [NAMES]" and the options that shape them, read
// into a TStudy with a clear message for whatever is malformed, and written
// back as the words that give them.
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
};

// Reads the texts into `study`; returns the usage error's message, or an
// empty text when they are well formed. Numbers are read as the edit boxes
// read them, but only texts that are one whole number are accepted.
std::string ParseStudy(const TStudyTexts& texts, TStudy& study);

// The options and action words that give the texts back, as zelvar-cli
// takes them: "--spread", "C1=5", "--summary", "tolerance", "100". The
// picture's file is no setting of the study and is left out.
std::vector<std::string> StudyArguments(const TStudyTexts& texts);

// Of "C1" ... "k12" in any case, the element's place in the element order, or -1.
int FindStudyElement(std::string_view name);

// A whole decimal number with no sign or blanks, within limit.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t limit);

// A number as an edit box reads it, when the text is one whole decimal number
// ([sign] digits [. digits] [e [sign] digits]) within the extended range.
std::optional<Extended> ParseNumberText(const std::string& text);
