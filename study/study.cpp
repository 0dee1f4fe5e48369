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
#include "plot/plot.h"
#include "study/case_window.h"
#include "study/study_options.h"

const std::array<const char*, RecordValueCount> RecordNames = {
    "t_peak_s", "vc1_V",  "vc2_V", "vc3_V", "il1_A", "il2_A", "il3_A", "energy_C3_percent", "energy_remaining_percent",
    "ratio2",   "ratio3",
};

namespace {

// x * 2^-64 for the generator's 64 bits: exact in the 64-bit significand, in [0, 1).
Extended UnitFraction(std::uint64_t bits) { return Extended(static_cast<long double>(bits) * 0x1p-64L); }

constexpr long double TwoPi = 6.283185307179586476925286766559005768L;

// z/3 for the standard normal z that Box-Muller makes of two uniform
// fractions: 1 - u lies in (0, 1], so its logarithm is finite.
Extended NormalDeviation(Extended u, Extended turn)
{
    const Extended angle = Extended(TwoPi) * turn;
    const Extended z = Sqrt(Extended(-2) * Ln(Extended(1) - u)) * Cos(angle);
    return z / Extended(3);
}

// The shortest text that reads back to exactly x's bits.
std::string ExactText(Extended x)
{
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, x.v);
    return std::string(text, written.ptr);
}

// A text as one word: every byte that is not printable ASCII, a blank or '%' as %XX.
std::string EncodedText(std::string_view text)
{
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string word;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F && byte != '%') {
            word += c;
            continue;
        }
        word += '%';
        word += Hex[byte >> 4];
        word += Hex[byte & 15];
    }
    return word;
}

}  // namespace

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
    if (study.Count <= study.Shard)
        return 0;
    return (study.Count - 1 - study.Shard) / study.Shards + 1;
}

std::int64_t ShardCaseIndex(const TStudy& study, std::int64_t k) { return study.Shard + k * study.Shards; }

Extended SweepValue(const TStudy& study, std::int64_t index, int axis)
{
    std::int64_t count = study.Count;
    Extended from = study.From, to = study.To;
    bool geometric = study.Geometric;
    if (study.Kind == TStudyKind::Sweep2) {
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
    const Extended steps = Extended(count - 1);
    if (geometric)
        return from * Exp(Ln(to / from) * Extended(index) / steps);
    return from + Extended(index) * (to - from) / steps;
}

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
        label += d[e] > Extended(0) ? '+' : '-';
    }
    return label;
}

std::array<Extended, ElementCount> ToleranceDeviations(TDistribution distribution, std::uint64_t seed,
                                                       std::int64_t index, bool truncate)
{
    const auto n = static_cast<std::uint64_t>(index);
    std::seed_seq words{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                        static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n >> 32)};
    std::mt19937_64 generator(words);
    std::array<Extended, ElementCount> deviations;
    for (Extended& d : deviations) {
        const Extended u = UnitFraction(generator());
        if (distribution == TDistribution::Uniform) {
            d = Extended(2) * u - Extended(1);
            continue;
        }
        d = NormalDeviation(u, UnitFraction(generator()));
        // Truncated: a new pair while beyond the spread (0.27 % of the draws).
        while (truncate && Abs(d) > Extended(1)) {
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
        const Extended value = ReadNumber(base[e]);
        if (study.AbsoluteSpread[e]) {
            texts[e] = FormatSignificant(value + study.Spread[e] * d[e]);
            continue;
        }
        const Extended fraction = study.Spread[e] / Extended(100);
        texts[e] = FormatSignificant(value * (Extended(1) + fraction * d[e]));
    }
    return texts;
}

TCaseRecord RunCase(const TStudy& study, const TEditTexts& base, std::int64_t index)
{
    TCaseRecord record;
    record.Index = index;
    TCaseWindowScope window;
    try {
        window.Texts() = CaseTexts(study, base, index);
        // As the Plot button: the frame too, whose grid can fault, but no expansion logged.
        State.DrawFrame = true;
        State.Verbose = false;
        ReadInputs();
        for (int e = 0; e < ElementCount; ++e)
            record.Elements[e] = Element(State, e);
        record.HasElements = true;
        BuildModel();
        if (!LocatePeakWithoutCurves())
            PlotCurves();
        TPeakReport report;
        FormPeakReport(report, false);
        record.Values = {State.PeakTime, report.VC1,      report.VC2,
                         report.VC3,     report.IL1,      report.IL2,
                         report.IL3,     report.EnergyC3, report.EnergyRemaining,
                         report.Ratio2,  report.Ratio3};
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
    return column + "<=" + FormatSignificant(condition.High);
}

namespace {

Extended ConditionValue(const TYieldCondition& condition, const TCaseRecord& record)
{
    const Extended value = condition.Column < RecordValueCount ? record.Values[condition.Column]
                                                               : record.Elements[condition.Column - RecordValueCount];
    return condition.Magnitude ? Abs(value) : value;
}

Extended BoundScale(Extended bound) { return bound == Extended(0) ? Extended(1) : Abs(bound); }

}  // namespace

bool MeetsCondition(const TYieldCondition& condition, const TCaseRecord& record)
{
    if (!record.HasValues)
        return false;
    const Extended x = ConditionValue(condition, record);
    return (!condition.HasLow || x >= condition.Low) && (!condition.HasHigh || x <= condition.High);
}

Extended ConditionMargin(const TYieldCondition& condition, const TCaseRecord& record)
{
    const Extended x = ConditionValue(condition, record);
    Extended margin;
    bool first = true;
    if (condition.HasLow) {
        margin = (x - condition.Low) / BoundScale(condition.Low);
        first = false;
    }
    if (condition.HasHigh) {
        const Extended high = (condition.High - x) / BoundScale(condition.High);
        margin = first || high < margin ? high : margin;
    }
    return margin;
}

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
    for (const char* name : RecordNames) {
        header += ',';
        header += name;
    }
    header += ",error\n";
    return header;
}

std::string FormatStudyRow(const TStudy& study, const TCaseRecord& record)
{
    std::string row = std::to_string(record.Index);
    const std::string none;
    if (study.Kind == TStudyKind::Sweep || study.Kind == TStudyKind::Sweep2) {
        AppendCsvField(row, record.HasElements ? FormatSignificant(record.Elements[study.Element]) : none);
        if (study.Kind == TStudyKind::Sweep2)
            AppendCsvField(row, record.HasElements ? FormatSignificant(record.Elements[study.Element2]) : none);
    } else {
        if (study.Kind == TStudyKind::WorstCase)
            AppendCsvField(row, CornerLabel(study, record.Index));
        for (const Extended& value : record.Elements)
            AppendCsvField(row, record.HasElements ? FormatSignificant(value) : none);
    }
    for (const Extended& value : record.Values)
        AppendCsvField(row, record.HasValues ? FormatSignificant(value) : none);
    AppendCsvField(row, record.Error);
    row += '\n';
    return row;
}

namespace {

// "C1:5,R1:0.5ohm": the spreads above 0, an absolute one with its unit.
std::string SpreadWords(const TStudy& study)
{
    constexpr std::array<const char*, ElementCount> Units = {"F", "H", "ohm", "F", "H", "ohm", "F", "H", "ohm", ""};
    std::string words;
    for (int e : VariedElements(study)) {
        if (!words.empty())
            words += ',';
        words += ElementOptionName(e);
        words += ':';
        words += ExactText(study.Spread[e]);
        if (study.AbsoluteSpread[e])
            words += Units[e];
    }
    return words;
}

// " element=C2 from=1e-11 to=3e-11 spacing=linear", the second axis of a grid with "2" after each name.
std::string AxisWords(const char* suffix, int element, Extended from, Extended to, bool geometric)
{
    std::string words = " element";
    words += suffix;
    words += '=';
    words += ElementOptionName(element);
    for (const auto& [name, value] : {std::pair{" from", from}, std::pair{" to", to}}) {
        words += name;
        words += suffix;
        words += '=' + ExactText(value);
    }
    words += " spacing";
    words += suffix;
    words += geometric ? "=geometric" : "=linear";
    return words;
}

}  // namespace

// Built by appending: GCC 12 warns falsely on a literal + a temporary. A
// kind of study without its words here is a warning of the switch.
std::string FormatStudySettings(const TStudy& study, const TEditTexts& base)
{
    std::string words = "study=";
    switch (study.Kind) {
    case TStudyKind::Sweep:
        words += "sweep";
        words += AxisWords("", study.Element, study.From, study.To, study.Geometric);
        break;
    case TStudyKind::Sweep2:
        words += "sweep2";
        words += AxisWords("", study.Element, study.From, study.To, study.Geometric);
        words += AxisWords("2", study.Element2, study.From2, study.To2, study.Geometric2);
        words += " count2=" + std::to_string(study.Count2);
        break;
    case TStudyKind::Tolerance:
        words += "tolerance spread=" + SpreadWords(study);
        words += study.Distribution == TDistribution::Uniform ? " distribution=uniform"
                 : study.Truncate                             ? " distribution=truncated-normal"
                                                              : " distribution=normal";
        words += " seed=" + std::to_string(study.Seed);
        break;
    case TStudyKind::WorstCase:
        words += "worstcase spread=" + SpreadWords(study);
        break;
    case TStudyKind::Sensitivity: {
        words += "sensitivity elements=";
        const char* separator = "";
        for (int e : study.Elements) {
            words += separator;
            words += ElementOptionName(e);
            separator = ",";
        }
        break;
    }
    }
    for (int i = 0; i < EditBoxCount; ++i) {
        words += ' ';
        words += EditBoxOptions[i];
        words += '=';
        words += EncodedText(base[i]);
    }
    return words;
}

namespace {

// The words "name=value" by name; false when a word has no '='.
bool SplitWords(std::string_view words, std::map<std::string, std::string, std::less<>>& values)
{
    while (!words.empty()) {
        const std::string_view word = words.substr(0, words.find(' '));
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            return false;
        values[std::string(word.substr(0, equals))] = word.substr(equals + 1);
        words.remove_prefix(std::min(words.size(), word.size() + 1));
    }
    return true;
}

bool ReadExact(const std::string& text, Extended& x)
{
    long double value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    x = Extended(value);
    return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

bool ReadDecoded(std::string_view word, std::string& text)
{
    text.clear();
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            text += word[i];
            continue;
        }
        unsigned byte = 0;
        if (i + 2 >= word.size()
            || std::from_chars(word.data() + i + 1, word.data() + i + 3, byte, 16).ptr != word.data() + i + 3)
            return false;
        text += static_cast<char>(byte);
        i += 2;
    }
    return true;
}

using TWords = std::map<std::string, std::string, std::less<>>;

bool ReadAxis(const TWords& values, const std::string& suffix, int& element, Extended& from, Extended& to,
              bool& geometric)
{
    const auto get = [&values](const std::string& name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    element = FindStudyElement(get("element" + suffix));
    const std::string spacing = get("spacing" + suffix);
    geometric = spacing == "geometric";
    return element >= 0 && (geometric || spacing == "linear") && ReadExact(get("from" + suffix), from)
           && ReadExact(get("to" + suffix), to);
}

bool ReadSpreads(const std::string& list, TStudy& study)
{
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        const std::size_t colon = item.find(':');
        const int element = colon == std::string::npos ? -1 : FindStudyElement(item.substr(0, colon));
        if (element < 0)
            return false;
        std::string amount = item.substr(colon + 1);
        for (const char* unit : {"F", "H", "ohm"})
            if (amount.ends_with(unit)) {
                amount.resize(amount.size() - std::strlen(unit));
                study.AbsoluteSpread[element] = true;
            }
        if (!ReadExact(amount, study.Spread[element]))
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool ReadStudySettings(std::string_view words, TStudy& study, TEditTexts& base)
{
    TWords values;
    if (!SplitWords(words, values))
        return false;
    study = TStudy{};
    const std::string kind = values["study"];
    if (kind == "sweep" || kind == "sweep2") {
        study.Kind = kind == "sweep" ? TStudyKind::Sweep : TStudyKind::Sweep2;
        if (!ReadAxis(values, "", study.Element, study.From, study.To, study.Geometric))
            return false;
        if (study.Kind == TStudyKind::Sweep2) {
            const std::optional<std::uint64_t> count2 = ParseWholeNumber(values["count2"], 1u << 31);
            if (!count2 || *count2 < 2
                || !ReadAxis(values, "2", study.Element2, study.From2, study.To2, study.Geometric2))
                return false;
            study.Count2 = static_cast<std::int64_t>(*count2);
        }
    } else if (kind == "tolerance" || kind == "worstcase") {
        study.Kind = kind == "tolerance" ? TStudyKind::Tolerance : TStudyKind::WorstCase;
        if (!ReadSpreads(values["spread"], study))
            return false;
        if (study.Kind == TStudyKind::Tolerance) {
            const std::string distribution = values["distribution"];
            study.Distribution = distribution == "uniform" ? TDistribution::Uniform : TDistribution::Normal;
            study.Truncate = distribution == "truncated-normal";
            const std::optional<std::uint64_t> seed = ParseWholeNumber(values["seed"], ~std::uint64_t{0});
            if (!seed || (distribution != "uniform" && distribution != "normal" && !study.Truncate))
                return false;
            study.Seed = *seed;
        }
    } else if (kind == "sensitivity") {
        study.Kind = TStudyKind::Sensitivity;
        const std::string list = values["elements"];
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = std::min(list.find(',', start), list.size());
            const int element = FindStudyElement(list.substr(start, end - start));
            if (element < 0)
                return false;
            study.Elements.push_back(element);
            start = end + 1;
        }
    } else {
        return false;
    }
    for (int i = 0; i < EditBoxCount; ++i) {
        const auto found = values.find(EditBoxOptions[i]);
        if (found == values.end() || !ReadDecoded(found->second, base[i]))
            return false;
    }
    return true;
}
