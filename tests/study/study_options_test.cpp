// The study's command-line texts: what a well-formed line gives, and the
// message of each malformed one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "study/study_options.h"
#include "study_test_support.h"

namespace {

TStudyTexts Line(std::vector<std::string> words)
{
    TStudyTexts texts;
    texts.Words = std::move(words);
    return texts;
}

TEST(StudyOptions, WellFormedLines)
{
    TStudy study;
    std::optional<Extended> yield;

    TStudyTexts sweep = Line({"sweep", "K12", "0.5", "-1e-1", "7"});
    sweep.Shard = "2/5";
    EXPECT_EQ(ParseStudy(sweep, study, yield), "");
    EXPECT_EQ(study.Kind, TStudyKind::Sweep);
    EXPECT_EQ(study.Element, ElK12);
    EXPECT_EQ(study.From.v, 0.5L);
    EXPECT_EQ(study.To.v, ReadNumber("-1e-1").v);
    EXPECT_EQ(study.Count, 7);
    EXPECT_FALSE(study.Geometric);
    EXPECT_EQ(study.Shard, 2);
    EXPECT_EQ(study.Shards, 5);
    EXPECT_FALSE(yield);

    TStudyTexts tolerance = Line({"tolerance", "1000"});
    tolerance.Spread = "c1=5,L1=2.5,k12=1";
    tolerance.Distribution = "normal";
    tolerance.Seed = "18446744073709551615";
    tolerance.Summary = true;
    tolerance.Yield = "99.5";
    EXPECT_EQ(ParseStudy(tolerance, study, yield), "");
    EXPECT_EQ(study.Kind, TStudyKind::Tolerance);
    EXPECT_EQ(study.Count, 1000);
    EXPECT_EQ(study.Spread[ElC1].v, 5.0L);
    EXPECT_EQ(study.Spread[ElL1].v, 2.5L);
    EXPECT_EQ(study.Spread[ElK12].v, 1.0L);
    EXPECT_EQ(study.Spread[ElC2].v, 0.0L);
    EXPECT_EQ(study.Distribution, TDistribution::Normal);
    EXPECT_EQ(study.Seed, 18446744073709551615ull);
    EXPECT_EQ(study.Shards, 1);
    ASSERT_TRUE(yield);
    EXPECT_EQ(yield->v, ReadNumber("99.5").v);

    EXPECT_EQ(StudyActionWords("sweep"), 5);
    EXPECT_EQ(StudyActionWords("tolerance"), 2);
    EXPECT_EQ(StudyActionWords("plot"), 0);
}

// The task of a Slurm job array of 0 to N - 1 is shard ID/N.
TEST(StudyOptions, SlurmShardIsTheArrayTask)
{
    TStudyTexts tolerance = Line({"tolerance", "100"});
    tolerance.Spread = "C1=5";
    tolerance.Shard = "slurm";
    for (const auto& [id, count] : {std::pair{"0", "1"}, std::pair{"2", "4"}, std::pair{"3", "4"}}) {
        tolerance.Slurm = {id, count, "0", std::to_string(std::stoi(count) - 1)};
        TStudy study;
        std::optional<Extended> yield;
        EXPECT_EQ(ParseStudy(tolerance, study, yield), "");
        EXPECT_EQ(study.Shard, std::stoi(id));
        EXPECT_EQ(study.Shards, std::stoi(count));
    }
}

struct TMalformed {
    const char* Why;
    TStudyTexts Texts;
    const char* Message;
};

TStudyTexts With(TStudyTexts texts, void (*change)(TStudyTexts&))
{
    change(texts);
    return texts;
}

// The texts as a task of a Slurm job array with these variables.
TStudyTexts SlurmTask(TStudyTexts texts, TSlurmArrayTask task)
{
    texts.Shard = "slurm";
    texts.Slurm = std::move(task);
    return texts;
}

TEST(StudyOptions, MalformedLinesSayWhatIsWrong)
{
    const TStudyTexts sweep = Line({"sweep", "C2", "1e-11", "3e-11", "5"});
    TStudyTexts tolerance = Line({"tolerance", "100"});
    tolerance.Spread = "C1=5";
    const TMalformed cases[] = {
        {"unknown element", Line({"sweep", "C4", "1", "2", "5"}),
         "sweep: unknown element 'C4' (the elements are C1, L1, R1, C2, L2, R2, C3, L3, R3, k12)"},
        {"COUNT below 2", Line({"sweep", "C2", "1", "2", "1"}), "sweep: COUNT '1' is not a whole number of at least 2"},
        {"COUNT not a number", Line({"sweep", "C2", "1", "2", "5x"}),
         "sweep: COUNT '5x' is not a whole number of at least 2"},
        {"COUNT beyond 64 bits", Line({"sweep", "C2", "1", "2", "99999999999999999999"}),
         "sweep: COUNT '99999999999999999999' is not a whole number of at least 2"},
        {"tolerance COUNT 0", Line({"tolerance", "0"}), "tolerance: COUNT '0' is not a whole number of at least 1"},
        {"FROM with a unit", Line({"sweep", "C2", "10p", "2", "5"}), "sweep: FROM '10p' is not a number"},
        {"TO beyond the extended range", Line({"sweep", "C2", "1", "1e5000", "5"}),
         "sweep: TO '1e5000' is not a number"},
        {"geometric through 0", With(Line({"sweep", "R1", "-1", "1", "5"}), [](TStudyTexts& t) { t.Geometric = true; }),
         "--geometric: FROM and TO must both be above 0 or both below 0"},
        {"seed for a sweep", With(sweep, [](TStudyTexts& t) { t.Seed = "3"; }),
         "--seed applies to tolerance, not to sweep"},
        {"no spread", Line({"tolerance", "100"}), "tolerance needs --spread (as in --spread C1=5,L1=2,k12=1)"},
        {"spread without percent", With(tolerance, [](TStudyTexts& t) { t.Spread = "C1=5,L1"; }),
         "--spread: 'L1' is not NAME=PERCENT (as in C1=5,L1=2,k12=1)"},
        {"spread with a trailing comma", With(tolerance, [](TStudyTexts& t) { t.Spread = "C1=5,"; }),
         "--spread: '' is not NAME=PERCENT (as in C1=5,L1=2,k12=1)"},
        {"spread of an unknown element", With(tolerance, [](TStudyTexts& t) { t.Spread = "X1=5"; }),
         "--spread: unknown element 'X1' (the elements are C1, L1, R1, C2, L2, R2, C3, L3, R3, k12)"},
        {"spread given twice", With(tolerance, [](TStudyTexts& t) { t.Spread = "C1=5,c1=3"; }),
         "--spread: C1 is given twice"},
        {"negative spread", With(tolerance, [](TStudyTexts& t) { t.Spread = "L2=-3"; }),
         "--spread: the tolerance '-3' of L2 is not a percentage of 0 or more"},
        {"spread in words", With(tolerance, [](TStudyTexts& t) { t.Spread = "L2=five"; }),
         "--spread: the tolerance 'five' of L2 is not a percentage of 0 or more"},
        {"unknown distribution", With(tolerance, [](TStudyTexts& t) { t.Distribution = "gauss"; }),
         "--distribution: 'gauss' is not uniform or normal"},
        {"seed beyond 64 bits", With(tolerance, [](TStudyTexts& t) { t.Seed = "18446744073709551616"; }),
         "--seed: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
        {"shard K = N", With(sweep, [](TStudyTexts& t) { t.Shard = "3/3"; }),
         "--shard: '3/3' is out of range: K/N needs 0 <= K < N"},
        {"shard of none", With(sweep, [](TStudyTexts& t) { t.Shard = "0/0"; }),
         "--shard: '0/0' is out of range: K/N needs 0 <= K < N"},
        {"shard negative", With(sweep, [](TStudyTexts& t) { t.Shard = "-1/3"; }),
         "--shard: '-1/3' is not K/N (as in 0/4)"},
        {"shard without a slash", With(sweep, [](TStudyTexts& t) { t.Shard = "2"; }),
         "--shard: '2' is not K/N (as in 0/4)"},
        {"slurm outside an array", SlurmTask(sweep, {}),
         "--shard slurm: SLURM_ARRAY_TASK_ID is not set: run the study as a task of a Slurm job array "
         "(sbatch --array=0-3 for 4 shards)"},
        {"slurm without the array's size", SlurmTask(sweep, {"1", std::nullopt, "0", "3"}),
         "--shard slurm: SLURM_ARRAY_TASK_COUNT is not set: run the study as a task of a Slurm job array "
         "(sbatch --array=0-3 for 4 shards)"},
        {"slurm id not a number", SlurmTask(sweep, {"x", "4", "0", "3"}),
         "--shard slurm: SLURM_ARRAY_TASK_ID 'x' is not a whole number"},
        {"slurm array from 1", SlurmTask(sweep, {"2", "4", "1", "4"}),
         "--shard slurm: the job array starts at task 1 (SLURM_ARRAY_TASK_MIN), not at 0: submit it as --array=0-3"},
        {"slurm array with a step", SlurmTask(sweep, {"2", "4", "0", "6"}),
         "--shard slurm: the job array's 4 tasks are not 0 to 3 (SLURM_ARRAY_TASK_MAX is 6): submit it as "
         "--array=0-3, without a step or gaps"},
        {"slurm task beyond the array", SlurmTask(sweep, {"4", "4", "0", "3"}),
         "--shard slurm: SLURM_ARRAY_TASK_ID 4 is not below the array's size 4"},
        {"slurm array of none", SlurmTask(sweep, {"0", "0", "0", "0"}), "--shard slurm: SLURM_ARRAY_TASK_COUNT is 0"},
        {"yield without summary", With(tolerance, [](TStudyTexts& t) { t.Yield = "90"; }),
         "--yield adds to --summary, which is not given"},
        {"yield not a number",
         With(tolerance,
              [](TStudyTexts& t) {
                  t.Summary = true;
                  t.Yield = "most";
              }),
         "--yield: 'most' is not a number"},
    };
    for (const TMalformed& c : cases) {
        TStudy study;
        std::optional<Extended> yield;
        EXPECT_EQ(ParseStudy(c.Texts, study, yield), c.Message) << c.Why;
    }
}

// Numbers are the edit boxes' numbers, but only whole texts of one.
TEST(StudyOptions, NumberTexts)
{
    for (const char* text : {"1", "-2.5", "+.5", "5.", "1e-9", "1833.3333333333e-6", "2E+3"}) {
        const std::optional<Extended> value = ParseNumberText(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(value->v, ReadNumber(text).v) << text;
    }
    for (const char* text : {"", ".", "e5", "1e", "1e+", " 1", "1 ", "1,5", "2.2k", "inf", "nan", "0x10", "1e99999"})
        EXPECT_FALSE(ParseNumberText(text)) << text;
}

}  // namespace
