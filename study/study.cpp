#include "study/study.h"

#include <charconv>
#include <cstdio>
#include <random>
#include <string_view>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "plot/peak.h"
#include "plot/plot.h"
#include "study/case_window.h"

const std::array<const char*, RecordValueCount> RecordNames = {
    "t_peak_s", "vc1_V",  "vc2_V", "vc3_V", "il1_A", "il2_A", "il3_A", "energy_C3_percent", "energy_remaining_percent",
    "ratio2",   "ratio3",
};

namespace {

// x * 2^-64 for the generator's 64 bits: exact in the 64-bit significand, in [0, 1).
Extended UnitFraction(std::uint64_t bits) { return Extended(static_cast<long double>(bits) * 0x1p-64L); }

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

Extended SweepValue(const TStudy& study, std::int64_t index)
{
    const Extended steps = Extended(study.Count - 1);
    if (study.Geometric)
        return study.From * Exp(Ln(study.To / study.From) * Extended(index) / steps);
    return study.From + Extended(index) * (study.To - study.From) / steps;
}

std::array<Extended, ElementCount> ToleranceDeviations(TDistribution distribution, std::uint64_t seed,
                                                       std::int64_t index)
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
        // Box-Muller: 1 - u lies in (0, 1], so its logarithm is finite.
        const Extended angle = Extended(TwoPi) * UnitFraction(generator());
        const Extended z = Sqrt(Extended(-2) * Ln(Extended(1) - u)) * Cos(angle);
        d = z / Extended(3);
    }
    return deviations;
}

TEditTexts CaseTexts(const TStudy& study, const TEditTexts& base, std::int64_t index)
{
    TEditTexts texts = base;
    if (study.Kind == TStudyKind::Sweep) {
        texts[study.Element] = FormatSignificant(SweepValue(study, index));
        return texts;
    }
    const std::array<Extended, ElementCount> d = ToleranceDeviations(study.Distribution, study.Seed, index);
    for (int e = 0; e < ElementCount; ++e) {
        if (study.Spread[e] == Extended(0))
            continue;
        const Extended fraction = study.Spread[e] / Extended(100);
        texts[e] = FormatSignificant(ReadNumber(base[e]) * (Extended(1) + fraction * d[e]));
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

std::string FormatStudyHeader(const TStudy& study)
{
    std::string header = "index";
    if (study.Kind == TStudyKind::Sweep) {
        header += ',';
        header += ElementOptionName(study.Element);
    } else {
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
    if (study.Kind == TStudyKind::Sweep) {
        AppendCsvField(row, record.HasElements ? FormatSignificant(record.Elements[study.Element]) : none);
    } else {
        for (const Extended& value : record.Elements)
            AppendCsvField(row, record.HasElements ? FormatSignificant(value) : none);
    }
    for (const Extended& value : record.Values)
        AppendCsvField(row, record.HasValues ? FormatSignificant(value) : none);
    AppendCsvField(row, record.Error);
    row += '\n';
    return row;
}

// Built by appending: GCC 12 warns falsely on a literal + a temporary. A
// kind of study without its words here is a warning of the switch.
std::string FormatStudySettings(const TStudy& study, const TEditTexts& base)
{
    std::string words = "study=";
    switch (study.Kind) {
    case TStudyKind::Sweep:
        words += "sweep element=";
        words += ElementOptionName(study.Element);
        words += " from=" + ExactText(study.From);
        words += " to=" + ExactText(study.To);
        words += study.Geometric ? " spacing=geometric" : " spacing=linear";
        break;
    case TStudyKind::Tolerance: {
        words += "tolerance spread=";
        const char* separator = "";
        for (int e = 0; e < ElementCount; ++e) {
            if (study.Spread[e] == Extended(0))
                continue;
            words += separator;
            words += ElementOptionName(e);
            words += ':';
            words += ExactText(study.Spread[e]);
            separator = ",";
        }
        words += study.Distribution == TDistribution::Uniform ? " distribution=uniform" : " distribution=normal";
        words += " seed=" + std::to_string(study.Seed);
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
