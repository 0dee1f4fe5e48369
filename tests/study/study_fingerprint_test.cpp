// The fingerprint of random studies: sweeps, tolerance studies, grids, worst
// cases and truncated draws with absolute spreads, of random circuits and of
// lossless and lossy variants of the default one, at several
// point counts, some through faults, some as a shard, each hashed into one
// line from its whole CSV output, the bits of every case's figures and its
// summary. The lines must stay byte for byte those of
// tests/fixtures/random-studies.fingerprint: any change to a row, an error
// text or a summary shows here with the study that it changes. Each study
// runs in this process and again on worker processes, which must give the
// same bytes.
//
// ZELVAR_WRITE_STUDY_FINGERPRINT=FILE writes the lines to FILE instead of
// comparing, for a deliberate change of results; ZELVAR_STUDY_DUMP=FILE also
// writes every study's command line, rows and summary to FILE, so that two
// builds' dumps show what such a change changes, row by row.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_state.h"
#include "study/study_options.h"
#include "study/study_summary.h"
#include "study_test_support.h"
#include "tests/support/random_circuits.h"

namespace {

// The sweeps and tolerance studies, then grids, worst cases and truncated
// draws with absolute spreads and yields of several conditions.
constexpr int StudyCount = 200;
constexpr int FirstOfTheLaterKinds = 160;

// A study as the command line gives it: the base circuit, the action's
// words and options, and the workers of its second run.
struct TStudyPlan {
    TEditTexts Base;
    TStudyTexts Texts;
    int Jobs = 2;
};

// The plan as a zelvar-cli command line that runs it.
std::string CommandLine(const TStudyPlan& plan)
{
    std::string line = "zelvar-cli";
    for (int i = 0; i < EditBoxCount; ++i)
        line += std::string(" --") + EditBoxOptions[i] + " '" + plan.Base[i] + "'";
    const TStudyTexts& t = plan.Texts;
    for (const auto& [name, value] :
         {std::pair{"shard", t.Shard}, std::pair{"seed", t.Seed}, std::pair{"spread", t.Spread},
          std::pair{"distribution", t.Distribution}, std::pair{"yield", t.Yield}})
        if (value)
            line += std::string(" --") + name + " " + *value;
    for (const auto& [name, given] : {std::pair{"geometric", t.Geometric}, std::pair{"geometric2", t.Geometric2},
                                      std::pair{"truncate", t.Truncate}})
        if (given)
            line += std::string(" --") + name;
    line += " --jobs " + std::to_string(plan.Jobs) + " --";
    for (const std::string& word : t.Words)
        line += " " + word;
    return line;
}

// The default circuit, lossless or with some losses, over its own window or a longer one.
TEditTexts DefaultVariant(std::mt19937_64& random)
{
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    TEditTexts texts = Texts();
    for (TEditBox box : {TEditBox::Er1, TEditBox::Er2, TEditBox::Er3})
        if (unit(random) < 0.5L)
            texts[static_cast<int>(box)] = Number(powl(10.0L, -1.0L + 2.5L * unit(random)));
    if (unit(random) < 0.3L)
        texts[static_cast<int>(TEditBox::Etmax)] = Number(5e-6L + 55e-6L * unit(random));
    return texts;
}

// A spread of each of some elements of base, an R at 0 in ohms.
std::string RandomSpreads(const TEditTexts& base, std::mt19937_64& random, int most)
{
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    std::string spread;
    for (int e = 0; e < ElementCount; ++e) {
        const bool loss = e % 3 == 2 && e < ElementCount - 1;
        if (unit(random) < 0.3L || (e == ElementCount - 1 && spread.empty())) {
            if (--most < 0)
                break;
            spread += std::string(spread.empty() ? "" : ",") + ElementOptionName(e) + "="
                      + (loss && base[e] == "0" ? Number(0.1L + 2.0L * unit(random)) + "ohm"
                                                : Number(0.1L + 20.0L * unit(random)));
        }
    }
    return spread;
}

// A grid, a worst case or a truncated tolerance study.
TStudyPlan LaterPlan(int index, std::mt19937_64& random)
{
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    TStudyPlan plan;
    plan.Base = index % 2 == 0 ? RandomTexts(random) : DefaultVariant(random);
    plan.Jobs = 2 + index % 4;
    TStudyTexts& t = plan.Texts;
    switch (index % 3) {
    case 0: {
        const int first = static_cast<int>(random() % ElementCount);
        const int second = (first + 1 + static_cast<int>(random() % (ElementCount - 1))) % ElementCount;
        t.Words = {"sweep2"};
        for (int element : {first, second}) {
            long double value = 1.0L;
            try {
                value = ReadNumber(plan.Base[static_cast<int>(ElementBoxes[element])]).v;
            } catch (const TFault&) {
            }
            if (value == 0.0L)
                value = 1.0L;
            t.Words.push_back(ElementOptionName(element));
            t.Words.push_back(Number(value * (0.5L + unit(random))));
            t.Words.push_back(Number(value * (0.5L + unit(random))));
            t.Words.push_back(std::to_string(2 + random() % 4));
        }
        t.Geometric2 = unit(random) < 0.4L;
        break;
    }
    case 1:
        t.Words = {"worstcase"};
        t.Spread = RandomSpreads(plan.Base, random, 5);
        break;
    default:
        t.Words = {"tolerance", std::to_string(2 + random() % 15)};
        t.Spread = RandomSpreads(plan.Base, random, 10);
        t.Seed = std::to_string(random() % 1000);
        t.Distribution = "normal";
        t.Truncate = true;
    }
    t.Summary = true;
    if (unit(random) < 0.6L)
        t.Yield = "99,1e-7<=t_peak_s<=2e-5,|vc3_V|>=" + Number(5.0L * unit(random));
    return plan;
}

TStudyPlan RandomPlan(int index, std::mt19937_64& random)
{
    if (index >= FirstOfTheLaterKinds)
        return LaterPlan(index, random);
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    TStudyPlan plan;
    plan.Base = index % 2 == 0 ? RandomTexts(random) : DefaultVariant(random);
    static constexpr const char* PointCounts[] = {"2", "3", "10", "64", "100", "100", "257", "600"};
    plan.Base[static_cast<int>(TEditBox::Epts)] = PointCounts[random() % std::size(PointCounts)];
    // Now and then a window or a start that the peak search and the report
    // meet seldom: backwards, empty, no voltage, no R factor.
    auto box = [&plan](TEditBox b) -> std::string& { return plan.Base[static_cast<int>(b)]; };
    if (const long double u = unit(random); u < 0.03L)
        std::swap(box(TEditBox::Etmin), box(TEditBox::Etmax));
    else if (u < 0.05L)
        box(TEditBox::Etmax) = box(TEditBox::Etmin);
    else if (u < 0.07L)
        box(TEditBox::Eymax) = box(TEditBox::Eymin);
    else if (u < 0.09L)
        box(TEditBox::Evc1) = "0";
    else if (u < 0.11L)
        box(TEditBox::Ert) = "0";
    static constexpr int JobCounts[] = {2, 3, 4, 6};
    plan.Jobs = JobCounts[index % std::size(JobCounts)];

    TStudyTexts& t = plan.Texts;
    if (unit(random) < 0.6L) {
        const int element = static_cast<int>(random() % ElementCount);
        long double value = 1.0L;  // for a text beyond the range, which the sweep replaces
        try {
            value = ReadNumber(plan.Base[static_cast<int>(ElementBoxes[element])]).v;
        } catch (const TFault&) {
        }
        std::string from, to;
        if (element == ElementCount - 1 && unit(random) < 0.3L) {
            from = "-1";  // through the faults at k12 = -1 and 1
            to = "1";
        } else if (value == 0.0L) {
            from = "0";
            to = Number(powl(10.0L, -1.0L + 3.0L * unit(random)));
        } else {
            from = Number(value * (0.5L + unit(random)));
            to = Number(value * (0.5L + unit(random)));
        }
        const std::string count = std::to_string(2 + random() % 11);
        t.Words = {"sweep", ElementOptionName(element), from, to, count};
        const long double a = ReadNumber(from).v, b = ReadNumber(to).v;
        t.Geometric = a * b > 0.0L && unit(random) < 0.3L;
    } else {
        std::string spread;
        for (int e = 0; e < ElementCount; ++e)
            if (unit(random) < 0.35L || (e == ElementCount - 1 && spread.empty()))
                spread += std::string(spread.empty() ? "" : ",") + ElementOptionName(e) + "="
                          + Number(0.1L + 30.0L * unit(random));
        t.Words = {"tolerance", std::to_string(2 + random() % 15)};
        t.Spread = spread;
        t.Seed = std::to_string(random() % 1000);
        if (unit(random) < 0.4L)
            t.Distribution = "normal";
    }
    if (unit(random) < 0.15L) {
        const std::uint64_t shards = 2 + random() % 3;
        t.Shard = std::to_string(random() % shards) + "/" + std::to_string(shards);
    }
    // The summary of every study is hashed; some give a yield too.
    t.Summary = true;
    if (const long double u = unit(random); u < 0.5L)
        t.Yield = u < 0.25L ? "99.5" : "50";
    return plan;
}

// The later kinds' figures also with their second swept value, the
// conditions met and the margin.
void HashFigures(THash& h, const std::vector<TCaseFigures>& figures, bool later)
{
    for (const TCaseFigures& f : figures) {
        h.Int(f.Failed);
        h.Int(f.HasSwept);
        for (const Extended& x : {f.Swept, f.Vc3, f.EnergyC3, f.PeakTime})
            h.Ext(x);
        if (!later)
            continue;
        h.Ext(f.Swept2);
        h.Int(static_cast<int>(f.Meets));
        h.Ext(f.Margin);
    }
}

// The first error text of the rows, or "-".
std::string FirstError(const std::string& output)
{
    for (const std::string& line : Lines(output)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.front() != "index" && !fields.back().empty())
            return fields.back();
    }
    return "-";
}

struct TStudyPrint {
    std::string Line;
    std::string Dump;
};

TStudyPrint FingerprintOf(int index, std::mt19937_64& random)
{
    const TStudyPlan plan = RandomPlan(index, random);
    TStudy study;
    const std::string usage = ParseStudy(plan.Texts, study);
    EXPECT_EQ(usage, "") << CommandLine(plan);

    State = TAnalysisState{};
    const TStudyRun here = RunToText(study, plan.Base, 1);
    EXPECT_EQ(here.Outcome.End, TStudyEnd::Done) << here.Outcome.Message;
    const TStudyRun workers = RunToText(study, plan.Base, plan.Jobs);
    EXPECT_EQ(workers.Outcome.End, TStudyEnd::Done) << workers.Outcome.Message;
    EXPECT_EQ(workers.Output, here.Output) << CommandLine(plan);
    THash fromWorkers;
    fromWorkers.Text(workers.Output);
    const bool later = index >= FirstOfTheLaterKinds;
    HashFigures(fromWorkers, workers.Figures, later);

    THash rows;
    rows.Text(here.Output);
    HashFigures(rows, here.Figures, later);
    EXPECT_EQ(fromWorkers.Value(), rows.Value()) << "the workers' figures differ: " << CommandLine(plan);
    const std::string summary = study.Kind == TStudyKind::WorstCase ? FormatWorstCaseSummary(
                                    study, here.Figures, FiguresOf(study, RunNominal(plan.Base)))
                                                                    : FormatSummary(study, here.Figures);
    THash summed;
    summed.Text(summary);

    std::size_t failed = 0;
    for (const TCaseFigures& f : here.Figures)
        failed += f.Failed;
    char line[160];
    std::snprintf(line, sizeof line, "%03d %016" PRIx64 " %016" PRIx64 " %zu/%zu %s", index, rows.Value(),
                  summed.Value(), failed, here.Figures.size(), FirstError(here.Output).c_str());
    return {line, "# " + CommandLine(plan) + "\n" + here.Output + summary};
}

TEST(StudyFingerprint, RandomStudiesGiveTheRecordedRowsAndSummaries)
{
    std::mt19937_64 random(20270121);
    std::vector<TStudyPrint> prints;
    for (int i = 0; i < StudyCount; ++i)
        prints.push_back(FingerprintOf(i, random));

    if (const char* dump = std::getenv("ZELVAR_STUDY_DUMP")) {
        std::ofstream file(dump);
        for (const TStudyPrint& print : prints)
            file << print.Dump;
    }
    if (const char* out = std::getenv("ZELVAR_WRITE_STUDY_FINGERPRINT")) {
        std::ofstream file(out);
        for (const TStudyPrint& print : prints)
            file << print.Line << '\n';
        GTEST_SKIP() << "written to " << out;
    }
    const std::vector<std::string> expected = ReadLines(ZELVAR_FIXTURES "/random-studies.fingerprint");
    ASSERT_EQ(expected.size(), prints.size());
    int differences = 0;
    for (int i = 0; i < StudyCount; ++i)
        if (prints[i].Line != expected[i] && ++differences <= 10)
            ADD_FAILURE() << "study " << i << ": " << prints[i].Line << " instead of " << expected[i] << "\n"
                          << prints[i].Dump.substr(0, prints[i].Dump.find('\n'));
    EXPECT_EQ(differences, 0);
}

}  // namespace
