// The merge of a study's shards: the shard line names everything that makes
// the rows, the parts in any order give one process's bytes and summary, and
// every way in which the parts are not the whole study is refused with a
// message that names the part or the shard.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/version.h"
#include "study/sensitivity.h"
#include "study/study_merge.h"
#include "study/study_summary.h"
#include "study_test_support.h"
#include "tests/support/numbers.h"

namespace {

// Shard k of n as zelvar-cli writes it: the shard line, the header, the rows.
std::string ShardOutput(TStudy study, const TEditTexts& base, std::int64_t k, std::int64_t n)
{
    // The study is passed by value, so setting the shard leaves the caller's copy whole. Both the
    // run and the shard line read these two fields, so they are set before either call: the rows
    // and the line then speak of the same shard.
    study.Shard = k;
    study.Shards = n;
    const TStudyRun run = RunToText(study, base, 2);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a string. After a failed run the text is still handed back, and the test goes on
    // with the failure recorded.
    EXPECT_EQ(run.Outcome.End, TStudyEnd::Done) << run.Outcome.Message;
    // The shard line ends with its own newline, so the header of the run's output starts the
    // second line of the part.
    return FormatShardLine(study, base) + run.Output;
}

// A folder of its own for the parts, removed at the end.
class StudyMergeTest : public ::testing::Test {
public:
    // An empty name gives the folder with its trailing slash. The refusal test uses that both as a
    // path that is a folder and as the text that stands for DIR/ in the expected messages.
    std::string Path(const std::string& name) const { return Folder + "/" + name; }

    void Write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps each byte as given, and opening the file drops what it held before.
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // merge opens the file.
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    std::string Read(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string, with no failure reported here.
        // Tests that edit a part therefore rely on WriteShards having written it first.
        std::ifstream file(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Writes the n shards as part0.csv ... and returns their paths, last first.
    std::vector<std::string> WriteShards(const TStudy& study, const TEditTexts& base, std::int64_t n) const
    {
        std::vector<std::string> parts;
        // Counting down hands the merge its parts in the wrong order: three shards come as part2,
        // part1, part0. A merge that merely joined its parts as given would fail the comparisons
        // with the whole study.
        for (std::int64_t k = n - 1; k >= 0; --k) {
            const std::string name = "part" + std::to_string(k) + ".csv";
            Write(name, ShardOutput(study, base, k, n));
            parts.push_back(Path(name));
        }
        return parts;
    }

    // The merge's output and outcome.
    std::pair<std::string, TStudyOutcome> Merge(const std::vector<std::string>& parts, bool summary = false,
                                                const std::vector<TYieldCondition>& yield = {}) const
    {
        TMergeRequest request;
        request.Parts = parts;
        request.Summary = summary;
        request.Yield = yield;
        char* buffer = nullptr;
        std::size_t size = 0;
        // MergeStudy writes to a FILE, so a stream in memory stands in for standard output. The
        // buffer and the size are valid only after a flush or a close, which is why the stream is
        // closed before the text is built from them.
        FILE* out = open_memstream(&buffer, &size);
        const TStudyOutcome outcome = MergeStudy(request, out);
        std::fclose(out);
        // Built from the size and not from a terminating zero, so a stray zero byte in the output
        // would show up in a comparison instead of cutting the text short.
        std::string text(buffer, size);
        // The buffer of open_memstream belongs to the caller, and closing the stream does not
        // release it.
        std::free(buffer);
        return {text, outcome};
    }

protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so the pattern must be a writable array and not a
        // pointer to a literal. Each test gets a new folder, so tests that run at the same time do
        // not share part names.
        char pattern[] = "/tmp/zelvar-merge-XXXXXX";
        // A fatal failure in SetUp skips the test's body, so no test writes its parts to a path
        // that starts with an empty folder name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

private:
    std::string Folder;
};

// The words name the kind, its own settings and every base text, exactly.
TEST_F(StudyMergeTest, SettingsNameEverythingThatMakesTheRows)
{
    TEditTexts base = LossyTexts();
    base[static_cast<int>(TEditBox::Ec1)] = "1e-9 ";       // a trailing blank, which ReadNumber stops at
    base[static_cast<int>(TEditBox::Etmax)] = "15%\xB5s";  // '%' and a Latin-1 byte
    // A blank separates the words, so one inside a text is written as %20, and the escape sign
    // itself as %25. The byte B5 becomes %B5, which keeps the line plain ASCII. The blank after
    // 1e-9 is kept as well, since the base texts are recorded as typed.
    const std::string texts = " C1=1e-9%20 L1=1833.3333333333e-6 R1=3 C2=21.3333333333e-12 L2=83.3333333333e-3 R2=5"
                              " C3=10e-12 L3=100e-3 R3=2 k12=0.6741998625 vc1=1 rfactor=1000 tmin=0 tmax=15%25%B5s"
                              " vmin=-11 vmax=11 points=100 tol1=0.1 tol2=0.001 attempts=10";
    // The sweep's 5 cases do not appear in the words: the count stands in the shard line, ahead of
    // the settings. The bounds are written as numbers, so 15e-12 comes out as 1.5e-11, while the
    // base texts stay as they are.
    EXPECT_EQ(FormatStudySettings(Sweep(ElC2, 15e-12L, 25e-12L, 5, true), base),
              "study=sweep element=C2 from=1.5e-11 to=2.5e-11 spacing=geometric" + texts);
    // Only elements with a spread are listed, as name:percent pairs joined by commas. The 100
    // cases are again left to the shard line.
    EXPECT_EQ(
        FormatStudySettings(Tolerance({{ElC1, 5}, {ElL1, 2.5L}, {ElK12, 1}}, 100, 7, TDistribution::Normal), base),
        "study=tolerance spread=C1:5,L1:2.5,k12:1 distribution=normal seed=7" + texts);

    // Whatever changes the rows changes the words, down to the last bit of a value.
    struct TChange {
        // One setting to alter: a study and a function that changes it. The lambdas below capture
        // nothing, so they convert to a plain function pointer.
        const char* Why;
        TStudy Study;
        void (*Change)(TStudy&);
    };
    // Two entries are easy to miss. Moving From to the next long double towards 1 changes its last
    // bit, which a text of too few digits would hide. Swapping two spreads moves the 5 % from C1
    // to L1, so the words must name the element as well as the amount.
    const TChange changes[] = {
        {"element", Sweep(ElC2, 15e-12L, 25e-12L, 5), [](TStudy& s) { s.Element = ElL2; }},
        {"from by one bit", Sweep(ElC2, 15e-12L, 25e-12L, 5),
         [](TStudy& s) { s.From = Extended(nextafterl(s.From.v, 1.0L)); }},
        {"to", Sweep(ElC2, 15e-12L, 25e-12L, 5), [](TStudy& s) { s.To = Extended(26e-12L); }},
        {"spacing", Sweep(ElC2, 15e-12L, 25e-12L, 5), [](TStudy& s) { s.Geometric = true; }},
        {"seed", Tolerance({{ElC1, 5}}, 100, 7), [](TStudy& s) { s.Seed = 8; }},
        {"distribution", Tolerance({{ElC1, 5}}, 100, 7), [](TStudy& s) { s.Distribution = TDistribution::Normal; }},
        {"spread value", Tolerance({{ElC1, 5}}, 100, 7), [](TStudy& s) { s.Spread[ElC1] = 5.5L; }},
        {"spread element", Tolerance({{ElC1, 5}}, 100, 7),
         [](TStudy& s) { std::swap(s.Spread[ElC1], s.Spread[ElL1]); }},
    };
    for (const TChange& c : changes) {
        TStudy changed = c.Study;
        c.Change(changed);
        EXPECT_NE(FormatStudySettings(changed, base), FormatStudySettings(c.Study, base)) << c.Why;
    }
    // Without the trailing blank the text still reads as the same number, yet the words must
    // differ: base texts are compared as text and not by value.
    TEditTexts other = base;
    other[static_cast<int>(TEditBox::Ec1)] = "1e-9";
    EXPECT_NE(FormatStudySettings(changes[0].Study, other), FormatStudySettings(changes[0].Study, base));
}

TEST_F(StudyMergeTest, ShardLineReadsBack)
{
    TStudy study = Tolerance({{ElC1, 5}}, 20000, 3);
    study.Shard = 2;
    study.Shards = 4;
    const std::string line = FormatShardLine(study, Texts());
    const std::string settings = FormatStudySettings(study, Texts());
    EXPECT_EQ(line, "# zelvar-cli shard=2/4 count=20000 version=" ZELVAR_VERSION " " + settings + "\n");
    TShardLine read;
    // FormatShardLine ends the line with a newline, and ReadShardLine takes the line without it.
    ASSERT_TRUE(ReadShardLine(line.substr(0, line.size() - 1), read));
    EXPECT_EQ(read.Shard, 2);
    EXPECT_EQ(read.Shards, 4);
    EXPECT_EQ(read.Count, 20000);
    // The Study text begins with the count and the version, ahead of the settings. Comparing this
    // one string therefore also tells apart two parts whose settings agree but whose counts
    // differ.
    EXPECT_EQ(read.Study, "count=20000 version=" ZELVAR_VERSION " " + settings);

    // Each line is wrong in its own way. Shards are numbered from 0, so 4/4 is one past the last
    // and 1/0 has no valid shard at all. The others lack the slash, use another word for the
    // count, give a count that is no number, name another program, or are no shard line.
    for (const char* other : {"# zelvar-cli shard=4/4 count=10 x", "# zelvar-cli shard=1/0 count=10 x",
                              "# zelvar-cli shard=1 count=10 x", "# zelvar-cli shard=1/4 cases=10 x",
                              "# zelvar-cli shard=1/4 count=ten x", "# zelvar shard=1/4 count=10 x", "index,C1,L1", ""})
        EXPECT_FALSE(ReadShardLine(other, read)) << other;
}

// A study, the circuit it starts from and the number of shards to split it into. Why is only the
// label shown when a case fails.
struct TMergedStudy {
    const char* Why;
    TStudy Study;
    TEditTexts Base;
    std::int64_t Shards;
};

// The parts, given in any order, are byte for byte one process's output;
// also when some shards hold no case.
TEST_F(StudyMergeTest, PartsInAnyOrderAreTheWholeStudy)
{
    // Case i belongs to shard i modulo n, so neighbouring rows come from different parts and the
    // merge has to interleave them. With 3 cases in 5 shards, shards 3 and 4 hold no row, only
    // their shard line and header, and must still be accepted.
    const TMergedStudy studies[] = {
        {"sweep through faults", Sweep(ElK12, -1.5L, 1.5L, 13), Texts(), 3},
        {"lossy geometric sweep", Sweep(ElC2, 5e-12L, 50e-12L, 11, true), LossyTexts(), 4},
        {"normal tolerances", Tolerance({{ElC1, 5}, {ElL2, 3}, {ElK12, 40}}, 17, 9, TDistribution::Normal), Texts(), 2},
        {"one shard", Tolerance({{ElC2, 10}}, 5, 2), LossyTexts(), 1},
        {"more shards than cases", Sweep(ElR1, 0, 10, 3), Texts(), 5},
    };
    for (const TMergedStudy& s : studies) {
        SCOPED_TRACE(s.Why);
        // This study keeps its own shard settings and no shard line is put in front of its output,
        // so the comparison also shows that the merge drops the shard lines and writes the header
        // once.
        const std::string whole = RunToText(s.Study, s.Base, 1).Output;
        const auto [merged, outcome] = Merge(WriteShards(s.Study, s.Base, s.Shards));
        EXPECT_EQ(outcome.End, TStudyEnd::Done) << outcome.Message;
        EXPECT_EQ(merged, whole);
    }
}

// A grid, the corners of a box and a sensitivity merge as the others do.
TEST_F(StudyMergeTest, EveryKindOfStudyMerges)
{
    // The 12 cases of this 3 x 4 grid go to 5 shards, which hold 3, 3, 2, 2 and 2 of them. Shard 0
    // has cases 0, 5 and 10, so no part lines up with one value of the first axis.
    TStudy grid = Grid(Sweep(ElC2, 15e-12L, 25e-12L, 3), ElR1, 1, 8, 4);
    grid.Geometric2 = true;
    const TMergedStudy studies[] = {
        {"a grid", grid, LossyTexts(), 5},
        {"the corners of a box", Corners({{ElC1, 5}, {ElL2, 3}, {ElR3, 0.5L}}, {ElR3}), Texts(), 3},
        {"truncated normal tolerances", Truncated(Tolerance({{ElC1, 5}, {ElK12, 40}}, 30, 4, TDistribution::Normal)),
         Texts(), 2},
    };
    for (const TMergedStudy& s : studies) {
        SCOPED_TRACE(s.Why);
        const std::string whole = RunToText(s.Study, s.Base, 1).Output;
        const auto [merged, outcome] = Merge(WriteShards(s.Study, s.Base, s.Shards));
        EXPECT_EQ(outcome.End, TStudyEnd::Done) << outcome.Message;
        EXPECT_EQ(merged, whole);
        // The settings read back to the same study.
        TStudy read;
        TEditTexts base;
        ASSERT_TRUE(ReadStudySettings(FormatStudySettings(s.Study, s.Base), read, base));
        // The settings read back are formatted again and compared as text, so a setting lost or
        // altered in reading shows up as a changed word.
        EXPECT_EQ(FormatStudySettings(read, base), FormatStudySettings(s.Study, s.Base));
        EXPECT_EQ(base, s.Base);
    }

    // A sensitivity's shards each rank every element and keep their rows.
    TStudy sensitivity;
    sensitivity.Kind = TStudyKind::Sensitivity;
    sensitivity.Elements = {ElK12, ElC2, ElR1, ElL2, ElC3};
    // A sensitivity has one row for each element, so the count must equal the length of Elements.
    sensitivity.Count = 5;
    // The results are computed once for all five elements and handed to every shard.
    // FormatSensitivity then picks the rows of its shard, so the rows of different parts come from
    // one and the same ranking.
    const std::vector<TElementSensitivity> results = RunSensitivity(LossyTexts(), sensitivity.Elements);
    std::vector<std::string> parts;
    for (std::int64_t k = 0; k < 3; ++k) {
        TStudy shard = sensitivity;
        shard.Shard = k;
        shard.Shards = 3;
        const std::string name = "sensitivity" + std::to_string(k) + ".csv";
        Write(name, FormatShardLine(shard, LossyTexts()) + FormatSensitivity(shard, results));
        parts.push_back(Path(name));
    }
    const auto [merged, outcome] = Merge(parts);
    EXPECT_EQ(outcome.End, TStudyEnd::Done) << outcome.Message;
    EXPECT_EQ(merged, FormatSensitivity(sensitivity, results));
    // The header and five element rows, so no element is lost or doubled among the three parts.
    EXPECT_EQ(Lines(merged).size(), 6u);
    EXPECT_EQ(Merge(parts, true).second.Message, "merge --summary: a sensitivity has no summary; merge its rows.");
    TStudy read;
    TEditTexts base;
    ASSERT_TRUE(ReadStudySettings(FormatStudySettings(sensitivity, LossyTexts()), read, base));
    EXPECT_EQ(read.Kind, TStudyKind::Sensitivity);
    // The elements come back in the order given, which is not the order of their indexes.
    EXPECT_EQ(read.Elements, sensitivity.Elements);
}

// The summary of the parts is one process's summary of the same study: its
// counts, yields, minimum and maximum and best cases exactly, the other
// figures to the 17 digits that the rows carry; a worst-case study's nominal
// circuit as it is.
TEST_F(StudyMergeTest, SummaryOfThePartsIsTheWholeStudys)
{
    TYieldCondition energy;
    energy.Column = RecordEnergyC3;
    // Only the lower bound is set, so this condition has no upper limit. The next one sets both
    // and asks for a peak time between 6.2 and 6.35 microseconds.
    energy.HasLow = true;
    energy.Low = 99.5L;
    TYieldCondition time;
    time.Column = RecordPeakTime;
    time.HasLow = time.HasHigh = true;
    time.Low = 6.2e-6L;
    time.High = 6.35e-6L;
    const TMergedStudy studies[] = {
        {"sweep through faults", Sweep(ElK12, -1.5L, 1.5L, 13), Texts(), 3},
        {"tolerances", Tolerance({{ElC1, 5}, {ElL1, 2}, {ElC2, 5}, {ElL2, 2}, {ElK12, 1}}, 400, 1), Texts(), 4},
        {"a grid", Grid(Sweep(ElC2, 15e-12L, 25e-12L, 4), ElL2, 80e-3L, 90e-3L, 3), LossyTexts(), 2},
        {"the corners of a box", Corners({{ElC1, 5}, {ElL2, 3}, {ElK12, 2}}), LossyTexts(), 3},
    };
    // Taken by value, because the yield conditions are added to each study inside the loop.
    for (TMergedStudy s : studies) {
        SCOPED_TRACE(s.Why);
        // The single run finds its yield conditions in the study, the merge in its request. The
        // same list goes to both, or the yield lines could not agree.
        s.Study.Yield = {energy, time};
        const TStudyRun run = RunToText(s.Study, s.Base, 1);
        // A worst-case summary also shows the nominal circuit, which is none of the corners and so
        // stands in no row. Here it comes from a run of its own, while the merge gets nothing but
        // the parts and must arrive at the same text.
        const std::string whole = s.Study.Kind == TStudyKind::WorstCase ? FormatWorstCaseSummary(
                                      s.Study, run.Figures, FiguresOf(s.Study, RunNominal(s.Base)))
                                                                        : FormatSummary(s.Study, run.Figures);
        const auto [merged, outcome] = Merge(WriteShards(s.Study, s.Base, s.Shards), true, s.Study.Yield);
        ASSERT_EQ(outcome.End, TStudyEnd::Done) << outcome.Message;
        const std::vector<std::string> ours = Lines(merged), theirs = Lines(whole);
        ASSERT_EQ(ours.size(), theirs.size()) << merged;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const std::vector<std::string> a = Fields(ours[i]), b = Fields(theirs[i]);
            ASSERT_EQ(a.size(), b.size()) << ours[i];
            for (std::size_t f = 0; f < a.size(); ++f) {
                // quantity, min, p5, median, mean, p95, max, sd: the first, min and max as they are.
                const bool formed = s.Study.Kind != TStudyKind::WorstCase && i >= 1 && i <= 3 && f >= 2 && f != 6;
                // An empty field has no number to read, so it is compared as text, as are the
                // header, the counts, the yields and every field of a worst-case summary.
                if (!formed || a[f].empty()) {
                    EXPECT_EQ(a[f], b[f]) << ours[i];
                    continue;
                }
                const long double x = ReadMachineNumber(a[f]), y = ReadMachineNumber(b[f]);
                // A value rounded to 17 significant digits is off by at most 5e-17 of itself, so
                // 1e-13 leaves ample room for such errors to add up in a mean or a deviation. The
                // bound is relative: where the whole study gives 0, the merge must give exactly 0.
                EXPECT_LE(std::fabs(x - y), 1e-13L * std::fabs(y)) << a[f] << " against " << b[f];
            }
        }
    }
}

// One way to break a set of parts and the message it must cause. Parts is a std::function because
// its lambdas carry captured names, studies or edits, which a plain function pointer cannot hold.
struct TBrokenParts {
    const char* Why;
    // Changes the parts part0.csv, part1.csv, part2.csv of a study split in
    // three (or adds others) and returns the names to merge.
    std::function<std::vector<std::string>(StudyMergeTest&)> Parts;
    const char* Message;  // with "DIR/" for the parts' folder
};

// Its 17 cases do not divide evenly by three: shards 0 and 1 hold six each and shard 2 holds five.
// The last case, 16, falls in shard 1, the part that most edits below change.
TStudy RefusedStudy() { return Tolerance({{ElC1, 5}, {ElK12, 1}}, 17, 9); }

// Each way in which the parts are not the whole study fails the merge with a
// message that names the part or the missing shard.
TEST_F(StudyMergeTest, RefusesPartsThatAreNotTheWholeStudy)
{
    // Gives a step that changes no file and only names the parts to merge. The list is captured by
    // copy, since the returned lambda outlives this call, and a name given twice stays twice.
    const auto names = [](std::vector<std::string> list) {
        return [list](StudyMergeTest& test) {
            std::vector<std::string> parts;
            for (const std::string& name : list)
                parts.push_back(test.Path(name));
            return parts;
        };
    };
    // Part 1 (cases 1, 4, 7, 10, 13, 16) rewritten by change, then all three.
    const auto editedPart1 = [](std::string (*change)(const std::string&)) {
        return [change](StudyMergeTest& test) {
            // The old text is read and changed in full before Write opens the file and empties it.
            test.Write("part1.csv", change(test.Read("part1.csv")));
            return std::vector<std::string>{test.Path("part0.csv"), test.Path("part1.csv"), test.Path("part2.csv")};
        };
    };
    // Part 1 replaced by shard k/n of another study.
    const auto withOther = [](TStudy other, TEditTexts base, std::int64_t k, std::int64_t n) {
        // Captures by copy, because the lambda runs later in the loop, when these parameters are
        // gone. The other shard goes to a file of its own, and part1.csv stays in the folder
        // without being named.
        return [=](StudyMergeTest& test) {
            test.Write("other.csv", ShardOutput(other, base, k, n));
            return std::vector<std::string>{test.Path("part0.csv"), test.Path("other.csv"), test.Path("part2.csv")};
        };
    };
    TStudy seed10 = RefusedStudy();
    seed10.Seed = 10;
    TStudy longer = RefusedStudy();
    longer.Count = 18;
    // The first part named is the one the others are compared with, so messages about a mismatch
    // cite part0.csv. In the edits that cut or repeat the last row, the search starts at size() -
    // 2 to step over the final newline and find the one before that row.
    const TBrokenParts cases[] = {
        {"a shard missing", names({"part0.csv", "part2.csv"}),
         "Shard 1/3 is missing: no part holds it, so the study is incomplete."},
        {"two shards missing", names({"part2.csv"}),
         "Shards 0/3 and 1/3 are missing: no part holds them, so the study is incomplete."},
        {"a split into a billion shards",
         [](StudyMergeTest& test) {
             std::string text = test.Read("part1.csv");
             // Only the shard line changes, and 9 is the length of shard=1/3. One shard of
             // 1000000000 is present, so 999999999 are missing; the message names eight and counts
             // the other 999999991.
             text.replace(text.find("shard=1/3"), 9, "shard=1/1000000000");
             test.Write("part1.csv", text);
             return std::vector<std::string>{test.Path("part1.csv")};
         },
         "Shards 0/1000000000, 2/1000000000, 3/1000000000, 4/1000000000, 5/1000000000, 6/1000000000, 7/1000000000, "
         "8/1000000000 and 999999991 more are missing: no part holds them, so the study is incomplete."},
        {"a shard twice", names({"part0.csv", "part1.csv", "part2.csv", "part1.csv"}),
         "DIR/part1.csv and DIR/part1.csv are both shard 1/3."},
        {"a part of another seed", withOther(seed10, Texts(), 1, 3),
         "DIR/other.csv is a part of another study than DIR/part0.csv: it has 'seed=10' where DIR/part0.csv has "
         "'seed=9'."},
        {"a part of another circuit", withOther(RefusedStudy(), LossyTexts(), 1, 3),
         "DIR/other.csv is a part of another study than DIR/part0.csv: it has 'R1=3' where DIR/part0.csv has "
         "'R1=0'."},
        {"a part of a longer study", withOther(longer, Texts(), 1, 3),
         "DIR/other.csv is a part of another study than DIR/part0.csv: it has 'count=18' where DIR/part0.csv has "
         "'count=17'."},
        {"a part of another split", withOther(RefusedStudy(), Texts(), 1, 2),
         "DIR/other.csv is shard 1/2, but DIR/part0.csv is shard 0/3: the parts come from different splits of the "
         "study."},
        {"an edited header", editedPart1([](const std::string& text) {
             std::string edited = text;
             // The shard line has no vc3_V, so the first match is the column in the header. The
             // rows stay as they were, and the header alone must cause the refusal.
             edited.replace(edited.find("vc3_V"), 5, "VC3");
             return edited;
         }),
         "DIR/part1.csv's header differs from DIR/part0.csv's."},
        {"a shard cut after a row",
         editedPart1([](const std::string& text) { return text.substr(0, text.rfind('\n', text.size() - 2) + 1); }),
         "DIR/part1.csv ends before case 16: shard 1/3 did not finish, so its part is incomplete."},
        {"a shard cut inside a row",
         editedPart1([](const std::string& text) { return text.substr(0, text.size() - 9); }),
         "DIR/part1.csv ends inside the row of case 16: shard 1/3 did not finish, so its part is incomplete."},
        {"a row too many",
         editedPart1([](const std::string& text) { return text + text.substr(text.rfind('\n', text.size() - 2) + 1); }),
         "DIR/part1.csv holds more rows than shard 1/3 of a study of 17 cases has."},
        {"rows out of order", editedPart1([](const std::string& text) {
             // The three positions are the starts of the rows of cases 1, 4 and 7. Putting the
             // second row before the first leaves the number of rows right, so only a check of
             // each row's index can notice the swap.
             const std::size_t first = text.find("\n1,") + 1;
             const std::size_t second = text.find('\n', first) + 1;
             const std::size_t third = text.find('\n', second) + 1;
             return text.substr(0, first) + text.substr(second, third - second) + text.substr(first, second - first)
                    + text.substr(third);
         }),
         "DIR/part1.csv holds the row '4,...' where case 1 of shard 1/3 was due."},
        {"a whole study",
         [](StudyMergeTest& test) {
             test.Write("whole.csv", RunToText(RefusedStudy(), Texts(), 1).Output);
             return std::vector<std::string>{test.Path("whole.csv")};
         },
         "DIR/whole.csv is a whole study, not a shard's output: it begins with the header, not with a shard line "
         "(# zelvar-cli shard=K/N ...)."},
        {"a shard's summary", editedPart1([](const std::string& text) {
             // Keeps the valid shard line and puts a summary after it, so the part can be told
             // from a shard's rows only by its second line.
             return text.substr(0, text.find('\n') + 1) + "quantity,min,p5,median,mean,p95,max\ncases,6\n";
         }),
         "DIR/part1.csv holds a shard's summary, not its rows: run the shards without --summary and give their rows "
         "to merge --summary."},
        {"an empty part", editedPart1([](const std::string&) { return std::string(); }),
         "DIR/part1.csv is empty: its shard wrote nothing, so it is incomplete."},
        {"a shard line alone", editedPart1([](const std::string& text) { return text.substr(0, text.find('\n') + 1); }),
         "DIR/part1.csv ends after its shard line: the shard wrote no header, so it is incomplete."},
        {"some other file", editedPart1([](const std::string&) { return std::string("C1=1e-9\nL1=1e-3\n"); }),
         "DIR/part1.csv is not a shard's output: it does not begin with a shard line (# zelvar-cli shard=K/N ...)."},
        {"no such file", names({"part0.csv", "part9.csv"}), "Cannot read DIR/part9.csv: No such file or directory."},
        {"a folder", names({""}), "Cannot read DIR/: Is a directory."},
    };
    for (const TBrokenParts& c : cases) {
        SCOPED_TRACE(c.Why);
        // Written afresh for each entry, because many of them change part1.csv in place and would
        // otherwise pass the damage on to the next.
        WriteShards(RefusedStudy(), Texts(), 3);
        const auto [merged, outcome] = Merge(c.Parts(*this));
        EXPECT_EQ(outcome.End, TStudyEnd::Failed);
        std::string message = c.Message;
        const std::string folder = Path("");
        // The search goes on behind the inserted folder. Its random name could itself end in DIR,
        // and searching the new text again would then never finish.
        for (std::size_t at = 0; (at = message.find("DIR/", at)) != std::string::npos; at += folder.size())
            message.replace(at, 4, folder);
        // The whole message is compared, not a part of it. The text written before the refusal is
        // not checked, so a failed merge may leave some output behind.
        EXPECT_EQ(outcome.Message, message);
    }
}

// The summary needs the columns it summarizes; a write that fails says why.
TEST_F(StudyMergeTest, SummaryColumnsAndFailedWrites)
{
    std::vector<std::string> parts = WriteShards(RefusedStudy(), Texts(), 2);
    // Both parts get the same edit; with only one changed, the merge would already refuse them for
    // differing headers.
    for (const char* name : {"part0.csv", "part1.csv"}) {
        std::string text = Read(name);
        text.replace(text.find("energy_C3_percent"), 17, "energy");
        Write(name, text);
    }
    // Joining rows does not need to know the columns, so the renamed one passes. Only the summary
    // looks for it by name.
    EXPECT_EQ(Merge(parts).second.End, TStudyEnd::Done);
    EXPECT_EQ(Merge(parts, true).second.Message,
              "merge --summary: the parts' rows have no energy_C3_percent column to summarize.");

    // Replaces the edited parts, so that the write is the only thing left to fail.
    parts = WriteShards(RefusedStudy(), Texts(), 2);
    for (const bool summary : {false, true}) {
        TMergeRequest request;
        request.Parts = parts;
        request.Summary = summary;
        // /dev/full opens normally and fails each write for lack of space. Output this short can
        // sit in the stream's buffer until a flush, and the outcome is taken before fclose, so
        // MergeStudy has to flush and check the stream itself to report the failure.
        FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        const TStudyOutcome outcome = MergeStudy(request, full);
        std::fclose(full);
        EXPECT_EQ(outcome.End, TStudyEnd::Failed);
        EXPECT_EQ(outcome.Message, "Cannot write the study: No space left on device.");
    }
}

}  // namespace
