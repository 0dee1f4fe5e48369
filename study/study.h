// Parameter sweeps, two-parameter grids, tolerance studies and the corners of
// a tolerance box: many circuits, each the current settings with some
// element values replaced. A case runs what the Plot
// button runs (ReadInputs on the case's texts, BuildModel, the sampling and
// peak search of PlotCurves, the values of the peak report) on a window that
// draws nothing and keeps no log, and records the circuit's state at the
// VC3 peak or the fault that stopped it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/control_names.h"
#include "core/extended.h"

// The twenty edit-box texts of a circuit, in TEditBox order.
using TEditTexts = std::array<std::string, EditBoxCount>;

// Sensitivity is no study of cases (study/sensitivity.h); its settings come
// with the others' because the command line and a window give them alike.
enum class TStudyKind { Sweep, Tolerance, Sweep2, WorstCase, Sensitivity };
enum class TDistribution { Uniform, Normal };

// A condition of the yield: Low <= x <= High (either bound may be absent)
// for x the value of a column of the case's row, or its magnitude.
struct TYieldCondition {
    int Column = 0;
    bool Magnitude = false;
    bool HasLow = false, HasHigh = false;
    Extended Low, High;
};
// At most as many conditions as a case's figures have bits for.
inline constexpr std::size_t MaxYieldConditions = 64;

struct TStudy {
    TStudyKind Kind = TStudyKind::Sweep;
    std::int64_t Count = 0;  // cases in the whole study, indices 0 .. Count - 1

    // A sweep: Element (in the element order) from From to To, evenly spaced
    // or, Geometric, in a constant ratio. A two-parameter sweep adds a
    // second axis, Element2 over Count2 values, and runs the grid with the
    // second element varying fastest: case index = i*Count2 + j.
    int Element = 0;
    Extended From, To;
    bool Geometric = false;
    int Element2 = 0;
    Extended From2, To2;
    std::int64_t Count2 = 0;
    bool Geometric2 = false;

    // A tolerance study: each element with a Spread (percent, 0 for none;
    // with AbsoluteSpread in the element's own unit, ohms for an R) drawn
    // around its current value, uniformly within +-Spread or normally with
    // sigma = Spread/3, with Truncate drawn again beyond +-Spread; the draws
    // of a case depend on Seed and its index. A worst-case study runs every
    // corner of the same box, each varied element at -Spread or +Spread.
    std::array<Extended, ElementCount> Spread{};
    std::array<bool, ElementCount> AbsoluteSpread{};
    TDistribution Distribution = TDistribution::Uniform;
    bool Truncate = false;
    std::uint64_t Seed = 1;

    // A sensitivity: the elements, in the order given.
    std::vector<int> Elements;

    // What the summary counts as a good case, each condition on its own and
    // all together (and what the two-parameter sweep's picture outlines).
    std::vector<TYieldCondition> Yield;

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
// The numbers of a case's row that a yield condition may test: the record's
// values and, after them, the ten elements as used.
inline constexpr int ConditionColumnCount = RecordValueCount + ElementCount;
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
// From + index*(To - From)/(Count - 1), or From*(To/From)^(index/(Count - 1));
// of a two-parameter sweep, on axis 0 or 1 (Element or Element2), each axis
// so over its own count.
Extended SweepValue(const TStudy& study, std::int64_t index, int axis = 0);

// The elements that a tolerance or worst-case study varies (a spread above
// 0), in the element order.
std::vector<int> VariedElements(const TStudy& study);

// Why a tolerance or worst-case study's spread varies nothing, one text per
// element: a relative spread of an element whose value in base is 0
// ("--spread: R1 is 0, so 5 % of it varies nothing; an absolute spread such
// as R1=0.5ohm varies it").
std::vector<std::string> IdleSpreads(const TStudy& study, const TEditTexts& base);

// The most elements whose every corner a worst-case study runs, 2^12
// corners: each element doubles them. There are ten elements to vary.
inline constexpr int MaxCornerElements = 12;

// The corner of case `index` of a worst-case study: for the k-th of its n
// varied elements, +Spread when bit n-1-k of the index is set, -Spread when
// not, so index 0 has every element low and the first element changes
// slowest. Its label names each element with its sign: "C1- L1+ k12-".
std::array<Extended, ElementCount> CornerDeviations(const TStudy& study, std::int64_t index);
std::string CornerLabel(const TStudy& study, std::int64_t index);

// Relative deviations of the ten elements in case `index` of a tolerance
// study, per unit of spread: an element with spread s (percent) takes the
// value v*(1 + s/100*d), or v + s*d for an absolute spread. Uniform: d in
// [-1, 1); normal: d = z/3 for a standard normal z, with truncate drawn again
// until |d| <= 1. All ten are drawn whatever the spreads, from a
// std::mt19937_64 seeded with (seed, index) alone.
std::array<Extended, ElementCount> ToleranceDeviations(TDistribution distribution, std::uint64_t seed,
                                                       std::int64_t index, bool truncate = false);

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

// The case of a study that changes nothing: the circuit of base itself.
TCaseRecord RunNominal(const TEditTexts& base);

// A condition's column by name ("energy_C3_percent", "C1", any case), -1
// for none; and the name of a column.
int FindConditionColumn(std::string_view name);
std::string ConditionColumnName(int column);
// The condition as the summary names it: "energy_C3_percent>=99.5",
// "6e-06<=t_peak_s<=6.4e-06", "|vc3_V|>=9.9".
std::string ConditionLabel(const TYieldCondition& condition);
// Whether a case meets it; a case without values, or without the value that
// the condition tests, meets none.
bool MeetsCondition(const TYieldCondition& condition, const TCaseRecord& record);
// How far a case lies inside the condition, in shares of each bound (the
// bound's magnitude, or 1 for a bound of 0): the smallest over its bounds,
// negative outside (-1 without the value it tests). The picture's outline
// of the good cases is where the smallest over all conditions is 0.
Extended ConditionMargin(const TYieldCondition& condition, const TCaseRecord& record);

// Appends ',' and a field to a CSV row: quoted, with doubled quotes, when it
// holds a comma, a quote or a line end.
void AppendCsvField(std::string& row, const std::string& text);

// The CSV header and a case's row, each with its line end: "index,NAME," and
// the record names for a sweep, "index,NAME1,NAME2," and the record names
// for a two-parameter sweep, "index", the ten elements and the record names
// for a tolerance study, and the same after "index,corner" for a worst-case
// study; then "error" and "warning". A case that failed leaves its values
// empty, and so does a value that is not defined.
std::string FormatStudyHeader(const TStudy& study);
std::string FormatStudyRow(const TStudy& study, const TCaseRecord& record);
