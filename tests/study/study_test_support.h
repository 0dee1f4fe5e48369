// What the study suites share: the base texts of a circuit, studies of each
// kind, the Plot button's window on texts, a study's whole output as text,
// and the fields of a CSV line.
#pragma once

#include <stdio.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/control_names.h"
#include "app/shell/headless_window.h"
#include "plot/handlers.h"
#include "study/study.h"
#include "study/study_run.h"

// The default texts of the edit boxes with some replaced.
inline TEditTexts Texts(std::initializer_list<std::pair<TEditBox, const char*>> changes = {})
{
    TEditTexts texts;
    for (int i = 0; i < EditBoxCount; ++i)
        texts[i] = EditBoxDefaults[i];
    for (const auto& [box, text] : changes)
        texts[static_cast<int>(box)] = text;
    return texts;
}

// The default circuit with losses in all three loops.
inline TEditTexts LossyTexts() { return Texts({{TEditBox::Er1, "3"}, {TEditBox::Er2, "5"}, {TEditBox::Er3, "2"}}); }

inline TStudy Sweep(int element, long double from, long double to, std::int64_t count, bool geometric = false)
{
    TStudy study;
    study.Kind = TStudyKind::Sweep;
    study.Element = element;
    study.From = from;
    study.To = to;
    study.Count = count;
    study.Geometric = geometric;
    return study;
}

inline TStudy Tolerance(std::initializer_list<std::pair<int, long double>> spreads, std::int64_t count,
                        std::uint64_t seed = 1, TDistribution distribution = TDistribution::Uniform)
{
    TStudy study;
    study.Kind = TStudyKind::Tolerance;
    study.Count = count;
    study.Seed = seed;
    study.Distribution = distribution;
    for (const auto& [element, spread] : spreads)
        study.Spread[element] = spread;
    return study;
}

// Element places in the element order.
enum { ElC1, ElL1, ElR1, ElC2, ElL2, ElR2, ElC3, ElL3, ElR3, ElK12 };

// A grid of first's sweep and a second axis of count2 values.
inline TStudy Grid(TStudy first, int element2, long double from2, long double to2, std::int64_t count2)
{
    first.Kind = TStudyKind::Sweep2;
    first.Element2 = element2;
    first.From2 = from2;
    first.To2 = to2;
    first.Count2 = count2;
    first.Count *= count2;
    return first;
}

// Every corner of a box; the elements in `absolute` with a spread in their unit.
inline TStudy Corners(std::initializer_list<std::pair<int, long double>> spreads,
                      std::initializer_list<int> absolute = {})
{
    TStudy study = Tolerance(spreads, std::int64_t{1} << spreads.size());
    study.Kind = TStudyKind::WorstCase;
    for (int e : absolute)
        study.AbsoluteSpread[e] = true;
    return study;
}

inline TStudy Truncated(TStudy study)
{
    study.Truncate = true;
    return study;
}

// The Plot button on the case's texts, on a fresh state: its window.
inline THeadlessWindow PlotOf(const TEditTexts& texts)
{
    State = TAnalysisState{};
    THeadlessWindow window;
    window.EditTexts = texts;
    InstallWindow(&window);
    RunHandler(BplotClick);
    InstallWindow(nullptr);
    return window;
}

// A study run into memory: what it wrote, how it ended and what it kept.
struct TStudyRun {
    std::string Output;
    TStudyOutcome Outcome;
    std::vector<TCaseFigures> Figures;
};

inline TStudyRun RunToText(const TStudy& study, const TEditTexts& base, int jobs, bool rows = true)
{
    TStudyRequest request;
    request.Study = study;
    request.Base = base;
    request.Jobs = jobs;
    request.Rows = rows;
    TStudyRun run;
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    run.Outcome = RunStudy(request, out, &run.Figures, nullptr);
    std::fclose(out);
    run.Output.assign(buffer, size);
    std::free(buffer);
    return run;
}

// The fields of one CSV line without its line end (no quoted fields).
inline std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (!fields.empty() && !fields.back().empty() && fields.back().back() == '\n')
        fields.back().pop_back();
    return fields;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}
