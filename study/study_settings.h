// A study's settings as words of a shard line, exact, and read back: what
// makes two shards parts of one study.
#pragma once

#include <string>
#include <string_view>

#include "study/study.h"

// What makes the study's rows besides its count and shard, as words
// "name=value" joined by blanks: the kind and its own settings (a sweep's
// element, range and spacing, and a grid's second axis and its count; the
// spreads, an absolute one with its unit, of a tolerance or worst-case
// study, and the distribution and seed of a tolerance study; the elements of
// a sensitivity), then the twenty base texts by option name. Values are
// exact (an extended value in its shortest text that reads back to the same
// bits, a text byte for byte with %XX for a blank, '%' and any byte outside
// printable ASCII), so two studies with the same words have the same rows.
// Every kind of study puts all of its settings here: merge takes shards as
// parts of one study only when these words are the same.
std::string FormatStudySettings(const TStudy& study, const TEditTexts& base);
// Reads such words (others, such as a shard line's count= and version=,
// are passed over) back into the study's settings and the base texts;
// false when they are not such words. Count, the shard and the yield are no
// part of them.
bool ReadStudySettings(std::string_view words, TStudy& study, TEditTexts& base);
