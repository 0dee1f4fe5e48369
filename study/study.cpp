/*
 * Turns a study and a set of base texts into circuits, analyses each one and renders it as a CSV
 * row. CaseTexts derives a case's texts from the study, the base and the index alone, so shards
 * can run their own indices and still agree with a run of the whole. RunCase puts those texts
 * through the shared State and gathers elements, peak values, warnings or a fault into a
 * TCaseRecord. The yield conditions and the row formatter read only that record and the study,
 * through one column numbering: the recorded values first, the elements after them.
 */
#include "study/study.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string_view>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "plot/peak.h"
#include "plot/peak_figures.h"
#include "plot/plot.h"
#include "study/case_window.h"
#include "study/study_options.h"

// The order must match both the Record... enum and the positional list that RunCase fills. The
// three refined names have to stay last, because RecordColumns hides them by shortening the count.
const std::array<const char*, RecordValueCount> RecordNames = {
    "t_peak_s",
    "vc1_V",
    "vc2_V",
    "vc3_V",
    "il1_A",
    "il2_A",
    "il3_A",
    "energy_C3_percent",
    "energy_remaining_percent",
    "ratio2",
    "ratio3",
    "t_refined_s",
    "vc3_refined_V",
    "energy_C3_refined_percent",
};

int RecordColumns(const TStudy& study)
{
    // Without Refine this is 14 - 3 = 11 columns, up to and including ratio3.
    return study.Refine ? RecordValueCount : RecordValueCount - RefinedRecordValues;
}

namespace {

// x * 2^-64 for the generator's 64 bits: exact in the 64-bit significand, in [0, 1).
Extended UnitFraction(std::uint64_t bits) { return Extended(static_cast<long double>(bits) * 0x1p-64L); }

// z/3 for the standard normal z that Box-Muller makes of two uniform
// fractions: 1 - u lies in (0, 1], so its logarithm is finite.
Extended NormalDeviation(Extended u, Extended turn)
{
    // A turn in [0, 1) covers the full circle once. The logarithm below is of a number no greater
    // than 1, so -2 ln is never negative and the root is defined.
    const Extended angle = Extended(TwoPi) * turn;
    const Extended z = Sqrt(Extended(-2) * Ln(Extended(1) - u)) * Cos(angle);
    // Dividing by 3 makes one spread three sigma. The tail is finite: the largest u leaves 1 - u =
    // 2^-64, so z is at most about 9.42 and an untruncated deviation at most about 3.14 spreads.
    return z / Extended(3);
}

}  // namespace

// The comma goes in first, so the row must already hold its first field. An empty text still adds
// its comma, which keeps later fields in their columns. The text a"b,c is appended as ,"a""b,c".
void AppendCsvField(std::string& row, const std::string& text)
{
    row += ',';
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        row += text;
        return;
    }
    row += '"';
    for (char c : text) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

std::int64_t ShardCaseCount(const TStudy& study)
{
    // Needed because integer division truncates toward zero: with Count 2, Shard 2 of 3, the
    // formula below would give -1/3 + 1 = 1 case instead of none.
    if (study.Count <= study.Shard)
        return 0;
    // For Count 10, shard 1 of 3 has (10 - 1 - 1)/3 + 1 = 3 cases, the indices 1, 4 and 7; shard 0
    // has 9/3 + 1 = 4.
    return (study.Count - 1 - study.Shard) / study.Shards + 1;
}

std::int64_t ShardCaseIndex(const TStudy& study, std::int64_t k) { return study.Shard + k * study.Shards; }

Extended SweepValue(const TStudy& study, std::int64_t index, int axis)
{
    std::int64_t count = study.Count;
    Extended from = study.From, to = study.To;
    bool geometric = study.Geometric;
    if (study.Kind == TStudyKind::Sweep2) {
        // Count is the size of the whole grid, so the first axis has Count/Count2 values. With
        // Count 12 and Count2 4, index 7 is value 1 of 3 on axis 0 and value 3 of 4 on axis 1,
        // both counted from 0.
        count = study.Count / study.Count2;
        if (axis == 0) {
            index /= study.Count2;
        } else {
            index %= study.Count2;
            count = study.Count2;
            from = study.From2;
            to = study.To2;
            geometric = study.Geometric2;
        }
    }
    // The axis needs at least two values, since count - 1 divides below.
    const Extended steps = Extended(count - 1);
    // Equal steps in the logarithm give the constant ratio: three values from 1 to 100 have exp(ln
    // 100 * 1/2) = 10 in the middle. The ends must be nonzero and of one sign for the logarithm to
    // exist.
    if (geometric)
        return from * Exp(Ln(to / from) * Extended(index) / steps);
    return from + Extended(index) * (to - from) / steps;
}

// The order of this list fixes which bit of a corner's index belongs to which element, and the
// order of the signs in its label.
std::vector<int> VariedElements(const TStudy& study)
{
    std::vector<int> varied;
    for (int e = 0; e < ElementCount; ++e)
        if (study.Spread[e] != Extended(0))
            varied.push_back(e);
    return varied;
}

std::vector<std::string> IdleSpreads(const TStudy& study, const TEditTexts& base)
{
    std::vector<std::string> idle;
    if (study.Kind != TStudyKind::Tolerance && study.Kind != TStudyKind::WorstCase)
        return idle;
    // The unit of an absolute spread that would vary it.
    constexpr std::array<const char*, ElementCount> Examples = {"1e-12F", "1e-6H",  "0.5ohm", "1e-12F", "1e-6H",
                                                                "0.5ohm", "1e-12F", "1e-6H",  "0.5ohm", ""};
    for (int e : VariedElements(study)) {
        // An absolute spread is added to the value and so moves an element at 0; a relative one
        // multiplies it, and 0 * (1 + 0.05 * d) stays 0 for every d.
        if (study.AbsoluteSpread[e])
            continue;
        try {
            if (ReadNumber(base[e]) != Extended(0))
                continue;
        } catch (const TFault&) {
            continue;  // beyond the range: the cases fault
        }
        const std::string name = ElementOptionName(e);
        std::string text = "--spread: " + name + " is 0, so " + FormatSignificant(study.Spread[e])
                           + " % of it varies nothing";
        if (*Examples[e] != '\0')
            text += std::string("; an absolute spread such as ") + name + '=' + Examples[e] + " varies it";
        idle.push_back(text);
    }
    return idle;
}

std::array<Extended, ElementCount> CornerDeviations(const TStudy& study, std::int64_t index)
{
    std::array<Extended, ElementCount> deviations{};
    const std::vector<int> varied = VariedElements(study);
    const auto n = static_cast<int>(varied.size());
    // The first varied element takes the highest of the n bits. With three varied elements, index
    // 5 is binary 101 and gives +, -, +. Elements without a spread keep the deviation 0.
    for (int k = 0; k < n; ++k)
        deviations[varied[k]] = (index >> (n - 1 - k) & 1) != 0 ? Extended(1) : Extended(-1);
    return deviations;
}

std::string CornerLabel(const TStudy& study, std::int64_t index)
{
    const std::array<Extended, ElementCount> d = CornerDeviations(study, index);
    std::string label;
    for (int e : VariedElements(study)) {
        if (!label.empty())
            label += ' ';
        label += ElementOptionName(e);
        // A varied element's deviation is exactly +1 or -1, so the sign test leaves no third case.
        label += d[e] > Extended(0) ? '+' : '-';
    }
    return label;
}

std::array<Extended, ElementCount> ToleranceDeviations(TDistribution distribution, std::uint64_t seed,
                                                       std::int64_t index, bool truncate)
{
    const auto n = static_cast<std::uint64_t>(index);
    // seed_seq works on 32-bit words, so both 64-bit numbers go in as halves and no bit of either
    // is dropped. The standard fixes the output of seed_seq and mt19937_64, so a case's raw bits
    // are the same with any library.
    std::seed_seq words{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                        static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n >> 32)};
    std::mt19937_64 generator(words);
    std::array<Extended, ElementCount> deviations;
    // Drawing for every element, varied or not, keeps one element's deviation the same when
    // another's spread is added or removed.
    for (Extended& d : deviations) {
        // The first fraction is drawn in a statement of its own. Two generator calls among the
        // arguments of one function call would have no fixed order, and the same seed could then
        // give different deviations under different compilers.
        const Extended u = UnitFraction(generator());
        if (distribution == TDistribution::Uniform) {
            // Maps [0, 1) onto [-1, 1): u = 0.75 gives 0.5.
            d = Extended(2) * u - Extended(1);
            continue;
        }
        d = NormalDeviation(u, UnitFraction(generator()));
        // Truncated: a new pair while beyond the spread (0.27 % of the draws).
        while (truncate && Abs(d) > Extended(1)) {
            // A redraw uses up further numbers and so shifts the draws of the elements after it,
            // but the result still depends on seed and index alone.
            const Extended again = UnitFraction(generator());
            d = NormalDeviation(again, UnitFraction(generator()));
        }
    }
    return deviations;
}

TEditTexts CaseTexts(const TStudy& study, const TEditTexts& base, std::int64_t index)
{
    TEditTexts texts = base;
    if (study.Kind == TStudyKind::Sweep || study.Kind == TStudyKind::Sweep2) {
        texts[study.Element] = FormatSignificant(SweepValue(study, index));
        if (study.Kind == TStudyKind::Sweep2)
            texts[study.Element2] = FormatSignificant(SweepValue(study, index, 1));
        return texts;
    }
    const std::array<Extended, ElementCount> d = study.Kind == TStudyKind::WorstCase
                                                     ? CornerDeviations(study, index)
                                                     : ToleranceDeviations(study.Distribution, study.Seed, index,
                                                                           study.Truncate);
    for (int e = 0; e < ElementCount; ++e) {
        if (study.Spread[e] == Extended(0))
            continue;
        // Read only for elements with a spread; the other texts stay exactly as typed. A text that
        // raises a fault here ends the case, since RunCase calls this inside its try block.
        const Extended value = ReadNumber(base[e]);
        if (study.AbsoluteSpread[e]) {
            texts[e] = FormatSignificant(value + study.Spread[e] * d[e]);
            continue;
        }
        // For a value of 10, a spread of 5 and d = -1, the relative form gives 10 * (1 - 0.05) =
        // 9.5, the absolute form above 10 - 5 = 5.
        const Extended fraction = study.Spread[e] / Extended(100);
        texts[e] = FormatSignificant(value * (Extended(1) + fraction * d[e]));
    }
    return texts;
}

TCaseRecord RunCase(const TStudy& study, const TEditTexts& base, std::int64_t index)
{
    TCaseRecord record;
    record.Index = index;
    // Declared outside the try block, so the case's window stays in place until the function
    // returns, after a fault as well.
    TCaseWindowScope window;
    try {
        window.Texts() = CaseTexts(study, base, index);
        // As the Plot button: the frame too, whose grid can fault, but no expansion logged.
        State.DrawFrame = true;
        State.Verbose = false;
        ReadInputs();
        // Copied before the model is built, so a case that faults later still shows its element
        // values in its row.
        for (int e = 0; e < ElementCount; ++e)
            record.Elements[e] = Element(State, e);
        record.HasElements = true;
        BuildModel();
        // The row reads VC3's largest sample alone.
        if (!LocatePeakWithoutCurves(false))
            PlotCurves();
        // Has to follow the peak search above, whose result it reports.
        TPeakFigures f = FormPeakFigures();
        // Filled by position in the order of the enum. The last three start out undefined and
        // remain so unless RefinePeak finds a peak.
        record.Values = {f.PeakTime,
                         f.VC1,
                         f.VC2,
                         f.VC3,
                         f.Currents[0],
                         f.Currents[1],
                         f.Currents[2],
                         f.Energies[6],
                         f.Energies[7],
                         f.Ratios[1],
                         f.Ratios[2],
                         {},
                         {},
                         {}};
        if (study.Refine)
            if (const std::optional<TRefinedPeak> refined = RefinePeak(f.Modes, f.Warnings)) {
                record.Values[RecordRefinedTime] = refined->Time;
                record.Values[RecordRefinedVC3] = refined->VC3;
                record.Values[RecordRefinedEnergyC3] = refined->EnergyC3;
            }
        // Joined only after RefinePeak, which is handed the same list, so that anything it adds
        // reaches the row too.
        for (const std::string& warning : f.Warnings)
            record.Warning += (record.Warning.empty() ? "" : "; ") + warning;
        // Set last, so a fault in any earlier step leaves it false and MeetsCondition rejects the
        // case.
        record.HasValues = true;
    } catch (const TFault& fault) {
        record.Error = fault.what();
    }
    return record;
}

TCaseRecord RunNominal(const TEditTexts& base)
{
    // A tolerance study without spreads changes no text.
    TStudy nothing;
    // The default kind is Sweep, for which CaseTexts would overwrite the text of element 0.
    nothing.Kind = TStudyKind::Tolerance;
    return RunCase(nothing, base, 0);
}

int FindConditionColumn(std::string_view name)
{
    for (int c = 0; c < ConditionColumnCount; ++c)
        if (SameName(name, ConditionColumnName(c)))
            return c;
    return -1;
}

std::string ConditionColumnName(int column)
{
    // Columns 0 to 13 are recorded values and 14 to 23 the ten elements, so column 14 is element
    // 0. ConditionValue splits the range in the same way.
    return column < RecordValueCount ? RecordNames[column] : ElementOptionName(column - RecordValueCount);
}

std::string ConditionLabel(const TYieldCondition& condition)
{
    std::string column = ConditionColumnName(condition.Column);
    if (condition.Magnitude)
        column = '|' + column + '|';
    if (condition.HasLow && condition.HasHigh)
        return FormatSignificant(condition.Low) + "<=" + column + "<=" + FormatSignificant(condition.High);
    if (condition.HasLow)
        return column + ">=" + FormatSignificant(condition.Low);
    // Reached with no low bound, so the condition must have a high one.
    return column + "<=" + FormatSignificant(condition.High);
}

namespace {

// None where the record's value is not defined.
std::optional<Extended> ConditionValue(const TYieldCondition& condition, const TCaseRecord& record)
{
    const std::optional<Extended> value = condition.Column < RecordValueCount
                                              ? record.Values[condition.Column]
                                              : record.Elements[condition.Column - RecordValueCount];
    if (!value)
        return std::nullopt;
    return condition.Magnitude ? Abs(*value) : *value;
}

// Dividing by the bound's size makes margins of volts, seconds and percent comparable; a bound of
// 0 has no size to divide by and counts as 1.
Extended BoundScale(Extended bound) { return bound == Extended(0) ? Extended(1) : Abs(bound); }

}  // namespace

bool MeetsCondition(const TYieldCondition& condition, const TCaseRecord& record)
{
    const std::optional<Extended> value = ConditionValue(condition, record);
    // An element column yields a value even for a case whose analysis faulted, so testing the
    // value alone would let such a case pass.
    if (!record.HasValues || !value)
        return false;
    const Extended x = *value;
    return (!condition.HasLow || x >= condition.Low) && (!condition.HasHigh || x <= condition.High);
}

Extended ConditionMargin(const TYieldCondition& condition, const TCaseRecord& record)
{
    const std::optional<Extended> value = ConditionValue(condition, record);
    // A value that is not defined lies outside, by a whole bound.
    if (!value)
        return Extended(-1);
    const Extended x = *value;
    Extended margin;
    bool first = true;
    if (condition.HasLow) {
        margin = (x - condition.Low) / BoundScale(condition.Low);
        first = false;
    }
    if (condition.HasHigh) {
        const Extended high = (condition.High - x) / BoundScale(condition.High);
        // The smaller distance wins. For bounds 6 and 10, x = 7 gives min(1/6, 3/10), about 0.17,
        // and x = 12 gives min(1, -0.2) = -0.2. The flag keeps a margin that no low bound has set
        // out of the comparison.
        margin = first || high < margin ? high : margin;
    }
    return margin;
}

// Branches on the kind exactly as FormatStudyRow does; a column added to one must be added to the
// other at the same place, or names and values drift apart.
std::string FormatStudyHeader(const TStudy& study)
{
    std::string header = "index";
    if (study.Kind == TStudyKind::Sweep || study.Kind == TStudyKind::Sweep2) {
        header += ',';
        header += ElementOptionName(study.Element);
        if (study.Kind == TStudyKind::Sweep2) {
            header += ',';
            header += ElementOptionName(study.Element2);
        }
    } else {
        if (study.Kind == TStudyKind::WorstCase)
            header += ",corner";
        for (int e = 0; e < ElementCount; ++e) {
            header += ',';
            header += ElementOptionName(e);
        }
    }
    for (int v = 0; v < RecordColumns(study); ++v) {
        header += ',';
        header += RecordNames[static_cast<std::size_t>(v)];
    }
    header += ",error,warning\n";
    return header;
}

std::string FormatStudyRow(const TStudy& study, const TCaseRecord& record)
{
    std::string row = std::to_string(record.Index);
    const std::string none;
    if (study.Kind == TStudyKind::Sweep || study.Kind == TStudyKind::Sweep2) {
        // Without elements the record still holds its initial values, so the field is left empty
        // rather than showing them as if used.
        AppendCsvField(row, record.HasElements ? FormatSignificant(record.Elements[study.Element]) : none);
        if (study.Kind == TStudyKind::Sweep2)
            AppendCsvField(row, record.HasElements ? FormatSignificant(record.Elements[study.Element2]) : none);
    } else {
        // The label comes from the study and the index, not from the analysis, so a failed corner
        // is still named.
        if (study.Kind == TStudyKind::WorstCase)
            AppendCsvField(row, CornerLabel(study, record.Index));
        for (const Extended& value : record.Elements)
            AppendCsvField(row, record.HasElements ? FormatSignificant(value) : none);
    }
    for (int v = 0; v < RecordColumns(study); ++v) {
        const std::optional<Extended>& value = record.Values[static_cast<std::size_t>(v)];
        AppendCsvField(row, value ? FormatSignificant(*value) : none);
    }
    // Messages are free text that may contain commas or quotes, so they need the quoting as much
    // as the separators.
    AppendCsvField(row, record.Error);
    AppendCsvField(row, record.Warning);
    row += '\n';
    return row;
}
