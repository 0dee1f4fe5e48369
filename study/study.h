// Parameter sweeps and tolerance studies: many circuits, each the current
// settings with some element values replaced. A case runs what the Plot
// button runs (ReadInputs on the case's texts, BuildModel, the sampling and
// peak search of PlotCurves, the values of the peak report) on a window that
// draws nothing and keeps no log, and records the circuit's state at the
// VC3 peak or the fault that stopped it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/control_names.h"
#include "core/extended.h"

// The twenty edit-box texts of a circuit, in TEditBox order.
using TEditTexts = std::array<std::string, EditBoxCount>;

enum class TStudyKind { Sweep, Tolerance };
enum class TDistribution { Uniform, Normal };

struct TStudy {
    TStudyKind Kind = TStudyKind::Sweep;
    std::int64_t Count = 0;  // cases in the whole study, indices 0 .. Count - 1

    // A sweep: Element (in the element order) from From to To, evenly spaced
    // or, Geometric, in a constant ratio.
    int Element = 0;
    Extended From, To;
    bool Geometric = false;

    // A tolerance study: each element with a Spread (percent, 0 for none)
    // drawn around its current value, uniformly within +-Spread or normally
    // with sigma = Spread/3; the draws of a case depend on Seed and its index.
    std::array<Extended, ElementCount> Spread{};
    TDistribution Distribution = TDistribution::Uniform;
    std::uint64_t Seed = 1;

    // The shard K/N runs only the cases whose index is K modulo N.
    std::int64_t Shard = 0;
    std::int64_t Shards = 1;

    // Each case also gives the largest |VC3| of its closed form, by a dense
    // search (RefinePeak), in columns of their own.
    bool Refine = false;
};

// The recorded values of a case, in the order of the CSV columns: the
// figures of the peak (plot/peak_figures.h), the currents in amperes, the
// resonance ratios the oscillation frequencies over the lowest; with
// Refine, the refined peak's three after them.
inline constexpr int RecordValueCount = 14;
inline constexpr int RefinedRecordValues = 3;
extern const std::array<const char*, RecordValueCount> RecordNames;
enum {
    RecordPeakTime,
    RecordVC1,
    RecordVC2,
    RecordVC3,
    RecordIL1,
    RecordIL2,
    RecordIL3,
    RecordEnergyC3,
    RecordEnergyRemaining,
    RecordRatio2,
    RecordRatio3,
    RecordRefinedTime,
    RecordRefinedVC3,
    RecordRefinedEnergyC3
};

// How many of the recorded values the study's rows show.
int RecordColumns(const TStudy& study);

struct TCaseRecord {
    std::int64_t Index = 0;
    bool HasElements = false;                       // ReadInputs read the case's texts
    std::array<Extended, ElementCount> Elements{};  // the element values as used
    bool HasValues = false;                         // the analysis ran to its end
    // Each value that is defined; the warnings say why one is not.
    std::array<std::optional<Extended>, RecordValueCount> Values{};
    std::string Error;    // the fault's message when the analysis did not run to its end
    std::string Warning;  // the case's warnings, joined by "; "
};

// The cases of the study's shard: how many, and the index of the k-th.
std::int64_t ShardCaseCount(const TStudy& study);
std::int64_t ShardCaseIndex(const TStudy& study, std::int64_t k);

// The value of the swept element in case `index` of a sweep:
// From + index*(To - From)/(Count - 1), or From*(To/From)^(index/(Count - 1)).
Extended SweepValue(const TStudy& study, std::int64_t index);

// Relative deviations of the ten elements in case `index` of a tolerance
// study, per unit of spread: an element with spread s (percent) takes the
// value v*(1 + s/100*d). Uniform: d in [-1, 1); normal: d = z/3 for a
// standard normal z. All ten are drawn whatever the spreads, from a
// std::mt19937_64 seeded with (seed, index) alone.
std::array<Extended, ElementCount> ToleranceDeviations(TDistribution distribution, std::uint64_t seed,
                                                       std::int64_t index);

// The edit-box texts of case `index`: the base texts with the varied
// elements' texts replaced by their values' 17-digit texts, which ReadInputs
// reads back as exactly the value that the CSV row shows. A value beyond the
// extended range raises its fault.
TEditTexts CaseTexts(const TStudy& study, const TEditTexts& base, std::int64_t index);

// Runs case `index` on State through a window of its own that draws nothing
// and keeps no log, and puts the installed window back. An arithmetic fault
// or a failed expansion ends only the case, with its message in Error; a
// figure that is not defined is left out, with the reason in Warning.
TCaseRecord RunCase(const TStudy& study, const TEditTexts& base, std::int64_t index);

// Appends ',' and a field to a CSV row: quoted, with doubled quotes, when it
// holds a comma, a quote or a line end.
void AppendCsvField(std::string& row, const std::string& text);

// The CSV header and a case's row, each with its line end: "index,NAME," and
// the record names for a sweep, "index", the ten elements and the record
// names for a tolerance study, then "error" and "warning". A case that
// failed leaves its values empty, and so does a value that is not defined.
std::string FormatStudyHeader(const TStudy& study);
std::string FormatStudyRow(const TStudy& study, const TCaseRecord& record);

// What makes the study's rows besides its count and shard, as words
// "name=value" joined by blanks: the kind and its own settings (a sweep's
// element, range and spacing; a tolerance study's spreads, distribution and
// seed), then the twenty base texts by option name. Values are exact (an
// extended value in its shortest text that reads back to the same bits, a
// text byte for byte with %XX for a blank, '%' and any byte outside printable
// ASCII), so two studies with the same words have the same rows. Every kind
// of study puts all of its settings here: merge takes shards as parts of one
// study only when these words are the same.
std::string FormatStudySettings(const TStudy& study, const TEditTexts& base);
