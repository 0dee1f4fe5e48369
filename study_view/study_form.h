// The study window's settings as its boxes hold them, and the study texts of
// zelvar-cli's command line (study/study_options.h) that they stand for, so
// that the window and the command line read a study by the same rules and
// run the same cases.
#pragma once

#include <array>
#include <string>

#include "study/study_options.h"

// One axis of a sweep: the element, the range, the count of values.
struct TSweepAxis {
    int Element = 0;
    std::string From, To, Count;
    bool Geometric = false;
};

struct TStudyForm {
    TStudyKind Kind = TStudyKind::Sweep;
    // A sweep's axis, and a two-parameter sweep's second.
    std::array<TSweepAxis, 2> Axes = {{{3, "10e-12", "30e-12", "41", false}, {4, "70e-3", "100e-3", "31", false}}};
    // A tolerance or worst-case study: each element's spread ("" for none),
    // in percent or, Absolute, in the element's unit.
    std::array<std::string, ElementCount> Spreads{};
    std::array<bool, ElementCount> Absolute{};
    // A tolerance study's draws and its count of cases.
    bool Normal = false;
    bool Truncate = false;
    std::string Seed = "1";
    std::string Cases = "1000";
    // A sensitivity's elements.
    std::array<bool, ElementCount> Sensitive = {true, true, true, true, true, true, true, true, true, true};
    // The yield's conditions, as --yield takes them; "" for none.
    std::string Yield = "energy_C3_percent>=99.5";
};

// The texts that zelvar-cli would be given for the form's study: the action's
// words, --spread, --distribution, --truncate, --seed, --geometric1/2 (or
// --geometric for a sweep) and --yield, with --summary for the kinds that
// have one, as the window always shows it.
TStudyTexts FormTexts(const TStudyForm& form);

// The form of study texts, as a study file gives them; "" or what is wrong
// with them, as ParseStudy words it, and then the form is as it was. Boxes
// that the texts leave out keep their texts.
std::string ReadForm(const TStudyTexts& texts, TStudyForm& form);
