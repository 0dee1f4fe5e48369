// Joining the shards of a study. A shard's output (--shard K/N, and only a
// shard's) begins with its shard line, which says which part of which study
// it holds:
//
//   # zelvar-cli shard=K/N count=COUNT version=VERSION SETTINGS
//
// with SETTINGS as FormatStudySettings writes them. CSV readers skip it as a
// comment (pandas' comment="#"); merge reads it to check that the parts are
// the whole study, every shard once, before it writes what one process would
// have written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/extended.h"
#include "study/study.h"
#include "study/study_run.h"
#include "study/study_settings.h"

// The shard line of the study's shard, with its line end.
std::string FormatShardLine(const TStudy& study, const TEditTexts& base);

// What a shard line says: the shard K/N, the study's count, and the words
// from "count=" on, which every part of one study has the same.
struct TShardLine {
    std::int64_t Shard = 0, Shards = 1, Count = 0;
    std::string Study;
};

// Reads a line without its line end; false when it is no shard line.
bool ReadShardLine(std::string_view line, TShardLine& shard);

struct TMergeRequest {
    std::vector<std::string> Parts;      // the files of the shards' outputs, in any order
    bool Summary = false;                // the summary of the whole instead of its rows
    std::vector<TYieldCondition> Yield;  // the summary's yield
};

// Writes to `out` the header and the rows of all the parts in index order,
// byte for byte one process's output, or with Summary the summary of the
// whole, formed from the rows' values as the study of the shard lines'
// settings forms it (a worst-case study's nominal circuit is run again from
// its base texts). First it checks that the parts are
// the shards of one study (one split, the same settings and header), each
// shard once; then that each part holds exactly its shard's rows, every
// index once. A part that cannot be read, is no shard's output, belongs to
// another study or split, repeats a shard or ends early, and a shard that no
// part holds, fail the merge with a message that names it; the output is then
// incomplete.
TStudyOutcome MergeStudy(const TMergeRequest& request, std::FILE* out);
