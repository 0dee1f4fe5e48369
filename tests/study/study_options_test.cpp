// The study's command-line texts: what a well-formed line gives, and the
// message of each malformed one.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "study/study_options.h"
#include "study_test_support.h"

namespace {

// Builds the texts of a line from its bare words alone; every option stays as TStudyTexts
// initialises it, so a test sets only the options it is about.
TStudyTexts Line(std::vector<std::string> words)
{
    TStudyTexts texts;
    texts.Words = std::move(words);
    return texts;
}

// One study object goes through all the parses here, so the checks also show that ParseStudy
// replaces what the line before left in it. The sweep leaves Shards at 5, for example, and the
// tolerance line, which has no shard text, must bring it back to 1.
TEST(StudyOptions, WellFormedLines)
{
    TStudy study;

    TStudyTexts sweep = Line({"sweep", "K12", "0.5", "-1e-1", "7"});
    // K/N counts shards from 0, so this is the third of five and K can be at most 4.
    sweep.Shard = "2/5";
    EXPECT_EQ(ParseStudy(sweep, study), "");
    EXPECT_EQ(study.Kind, TStudyKind::Sweep);
    EXPECT_EQ(study.Element, ElK12);
    EXPECT_EQ(study.From.v, 0.5L);
    // 0.5 is exact in binary, so a literal serves for From. -0.1 is not, so the expected value
    // comes from ReadNumber, and the check does not depend on the compiler rounding its literal
    // the same way.
    EXPECT_EQ(study.To.v, ReadNumber("-1e-1").v);
    EXPECT_EQ(study.Count, 7);
    EXPECT_FALSE(study.Geometric);
    EXPECT_EQ(study.Shard, 2);
    EXPECT_EQ(study.Shards, 5);
    EXPECT_TRUE(study.Yield.empty());

    TStudyTexts tolerance = Line({"tolerance", "1000"});
    // Covers the forms a tolerance can take: a bare number is a percentage, and a number followed
    // by the element's own unit is an absolute amount. Element names and units are accepted in
    // either case, as c1, k12 and OHM show.
    tolerance.Spread = "c1=5,L1=2.5,k12=1,R2=0.5OHM,C3=1e-12f";
    tolerance.Distribution = "normal";
    tolerance.Truncate = true;
    // This is 2^64 - 1, the largest seed accepted. The malformed lines below try the next number
    // up.
    tolerance.Seed = "18446744073709551615";
    tolerance.Summary = true;
    // A number without a column is short for a lower bound on energy_C3_percent, which the label
    // below spells out.
    tolerance.Yield = "99.5";
    EXPECT_EQ(ParseStudy(tolerance, study), "");
    EXPECT_EQ(study.Kind, TStudyKind::Tolerance);
    EXPECT_EQ(study.Count, 1000);
    EXPECT_EQ(study.Spread[ElC1].v, 5.0L);
    EXPECT_EQ(study.Spread[ElL1].v, 2.5L);
    EXPECT_EQ(study.Spread[ElK12].v, 1.0L);
    // An element that the spread text does not list has a spread of 0, which means that it does
    // not vary.
    EXPECT_EQ(study.Spread[ElC2].v, 0.0L);
    EXPECT_EQ(study.Spread[ElR2].v, 0.5L);
    EXPECT_EQ(study.Spread[ElC3].v, ReadNumber("1e-12").v);
    // The flags go by element index, in the order C1, L1, R1, C2, L2, R2, C3, L3, R3, k12. R2 is 5
    // and C3 is 6, the two given with a unit; the last three flags are left out of the initialiser
    // and are therefore false.
    EXPECT_EQ(study.AbsoluteSpread, (std::array<bool, ElementCount>{false, false, false, false, false, true, true}));
    EXPECT_EQ(study.Distribution, TDistribution::Normal);
    EXPECT_TRUE(study.Truncate);
    EXPECT_EQ(study.Seed, 18446744073709551615ull);
    EXPECT_EQ(study.Shards, 1);
    // This must be an ASSERT, since the next two checks index the first condition and would read
    // past the end of an empty list.
    ASSERT_EQ(study.Yield.size(), 1u);
    EXPECT_EQ(ConditionLabel(study.Yield[0]), "energy_C3_percent>=99.5");
    EXPECT_EQ(study.Yield[0].Low.v, ReadNumber("99.5").v);

    // The grid's second axis varies fastest; each axis geometric on its own.
    TStudyTexts grid = Line({"sweep2", "C2", "1e-11", "3e-11", "5", "r1", "0.1", "100", "4"});
    // Only the second axis is made geometric, so the C2 axis must stay linear. The values checked
    // below differ between the two spacings.
    grid.Geometric2 = true;
    grid.Picture = true;
    // A yield is accepted here without a summary because the picture uses it too. The last
    // malformed line below has neither and is refused.
    grid.Yield = "energy_C3_percent>=99";
    EXPECT_EQ(ParseStudy(grid, study), "");
    EXPECT_EQ(study.Kind, TStudyKind::Sweep2);
    EXPECT_EQ(study.Element, ElC2);
    EXPECT_EQ(study.Element2, ElR1);
    // Count is the number of cases in the whole grid, 5 * 4 = 20, and not the first axis's own
    // count; Count2 is the second axis alone. The length of the first axis is therefore Count /
    // Count2.
    EXPECT_EQ(study.Count, 20);
    EXPECT_EQ(study.Count2, 4);
    EXPECT_FALSE(study.Geometric);
    EXPECT_TRUE(study.Geometric2);
    EXPECT_EQ(study.From2.v, ReadNumber("0.1").v);
    EXPECT_EQ(study.To2.v, 100.0L);
    EXPECT_EQ(FormatSignificant(SweepValue(study, 0, 0)), "1e-11");
    // Case 7 is row 7 / 4 = 1 and column 7 % 4 = 3. The linear C2 axis has 4 steps from 1e-11 to
    // 3e-11, so row 1 is 1e-11 + 2e-11 / 4 = 1.5e-11.
    EXPECT_EQ(FormatSignificant(SweepValue(study, 7, 0)), "1.5e-11");  // row 1
    EXPECT_EQ(FormatSignificant(SweepValue(study, 7, 1)), "100");      // column 3
    // Case 5 is row 1, column 1. The geometric R1 axis covers a ratio of 1000 in 3 steps, a factor
    // of 10 each, so column 1 is 0.1 * 10 = 1. Linear spacing would give 33.4.
    EXPECT_EQ(FormatSignificant(SweepValue(study, 5, 1)), "1");        // column 1

    // Every corner of the elements with a spread above 0.
    TStudyTexts corners = Line({"worstcase"});
    // L1 is listed with 0 and so adds no corners. C1, k12 and R3 are left, each at two ends, which
    // makes 2^3 = 8 cases.
    corners.Spread = "C1=5,L1=0,k12=1,R3=2ohm";
    EXPECT_EQ(ParseStudy(corners, study), "");
    EXPECT_EQ(study.Kind, TStudyKind::WorstCase);
    EXPECT_EQ(study.Count, 8);
    // The varied elements come in index order, not in the order of the text, where k12 stands
    // before R3.
    EXPECT_EQ(VariedElements(study), (std::vector<int>{ElC1, ElR3, ElK12}));

    // Names may be split over words and joined by commas in any mixture. Their order on the line
    // is kept, unlike that of VariedElements above, and there is one count for each name.
    TStudyTexts some = Line({"sensitivity", "k12", "C2,l2"});
    EXPECT_EQ(ParseStudy(some, study), "");
    EXPECT_EQ(study.Kind, TStudyKind::Sensitivity);
    EXPECT_EQ(study.Elements, (std::vector<int>{ElK12, ElC2, ElL2}));
    EXPECT_EQ(study.Count, 3);
    // Without names the study takes all ten elements, and they must replace the three left over
    // from the parse before.
    EXPECT_EQ(ParseStudy(Line({"sensitivity"}), study), "");
    EXPECT_EQ(study.Elements, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// How many words an action takes with its own name: sensitivity takes the
// element lists that follow it, to the next word that is none.
TEST(StudyOptions, ActionWords)
{
    // At is the index of the action's word and Taken counts that word too; 0 means that the word
    // there is no action. For the sweeps the count is fixed by the action and not checked against
    // the line: sweep2 gives 1 + 8 = 9 though only two words are there. A list counts only if all
    // its names are known, so "C1,X2" is not taken.
    const struct {
        std::vector<std::string> Words;
        std::size_t At, Taken;
    } cases[] = {
        {{"sweep", "C2", "1", "2", "3"}, 0, 5},
        {{"plot", "sweep2", "C2"}, 1, 9},
        {{"tolerance", "5"}, 0, 2},
        {{"worstcase", "plot"}, 0, 1},
        {{"sensitivity"}, 0, 1},
        {{"sensitivity", "C1", "L1,k12", "plot", "C2"}, 0, 3},
        {{"sensitivity", "C1,X2"}, 0, 1},
        {{"plot"}, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StudyActionWords(c.Words, c.At), c.Taken) << c.Words[c.At] << " " << c.Words.size();
    EXPECT_EQ(StudyActionUsage("sweep2"), "sweep2 needs NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2");
}

// The conditions of the yield as they are written, and as the summary names them.
TEST(StudyOptions, YieldConditions)
{
    // A label is a normal form of the condition, not its text. A single bound is written with the
    // column first, so 9.9<=|vc3_V| turns round; a double bound runs from low to high; the column
    // takes its own spelling whatever the case typed; and numbers are reformatted, so 6.4e-6
    // becomes 6.4e-06.
    const struct {
        const char* Text;
        std::vector<std::string> Labels;
    } cases[] = {
        {"99.5", {"energy_C3_percent>=99.5"}},
        {"energy_C3_percent>=99.5,t_peak_s<=6.4e-6", {"energy_C3_percent>=99.5", "t_peak_s<=6.4e-06"}},
        {"6.2e-6<=T_PEAK_S<=6.4e-6", {"6.2e-06<=t_peak_s<=6.4e-06"}},
        {"6.4e-6>=t_peak_s>=6.2e-6", {"6.2e-06<=t_peak_s<=6.4e-06"}},
        {"9.9<=|vc3_V|", {"|vc3_V|>=9.9"}},
        {"1e-9>=C1,-1<=ratio2", {"C1<=1e-09", "ratio2>=-1"}},
        {"1<=x2<=1", {}},  // no such column: refused below
    };
    for (const auto& c : cases) {
        if (c.Labels.empty())
            continue;
        TStudyTexts texts = Line({"tolerance", "10"});
        // A spread and a summary are both needed before a yield is accepted. Without them
        // ParseStudy would return a message about the missing option instead.
        texts.Spread = "C1=1";
        texts.Summary = true;
        texts.Yield = c.Text;
        TStudy study;
        ASSERT_EQ(ParseStudy(texts, study), "") << c.Text;
        std::vector<std::string> labels;
        for (const TYieldCondition& condition : study.Yield)
            labels.push_back(ConditionLabel(condition));
        // Comparing whole lists checks the number and the order of the conditions as well as each
        // label.
        EXPECT_EQ(labels, c.Labels) << c.Text;
    }
}

// Why only names the case when a check fails. Message is compared in full, so any change to the
// wording of an error has to be made here as well.
struct TMalformed {
    const char* Why;
    TStudyTexts Texts;
    const char* Message;
};

// Takes the texts by value, so the change is made to a copy and the sweep and tolerance lines
// shared by many cases stay well-formed. The lambdas passed in capture nothing, which lets them
// convert to a plain function pointer.
TStudyTexts With(TStudyTexts texts, void (*change)(TStudyTexts&))
{
    change(texts);
    return texts;
}

// The texts as a task of a Slurm job array with these variables.
TStudyTexts SlurmTask(TStudyTexts texts, TSlurmArrayTask task)
{
    // The word slurm in place of K/N makes the parser take the shard from the job array's
    // variables. They are passed in as values, in the order task id, task count, lowest id,
    // highest id, so the cases need no environment set up.
    texts.Shard = "slurm";
    texts.Slurm = std::move(task);
    return texts;
}

TEST(StudyOptions, MalformedLinesSayWhatIsWrong)
{
    const TStudyTexts sweep = Line({"sweep", "C2", "1e-11", "3e-11", "5"});
    TStudyTexts tolerance = Line({"tolerance", "100"});
    // A tolerance line without a spread is refused, so the shared line has one; otherwise the
    // cases built on it could meet that message before their own.
    tolerance.Spread = "C1=5";
    // Several numbers sit at or past a limit. 4294967296 is 2^32, so two such counts make 2^64
    // cases, past 2^63 - 1; 18446744073709551616 is 2^64, one above the largest seed; 1e5000
    // exceeds the largest extended number, about 1.19e4932. The sweep2 cases show that --geometric
    // reaches the second axis too, and that the message names whichever option was given. An array
    // of 4 tasks must end at 3, so a highest id of 6 betrays a step or a gap.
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
        {"spread for a sweep", With(sweep, [](TStudyTexts& t) { t.Spread = "C1=3"; }),
         "--spread applies to tolerance and worstcase, not to sweep"},
        {"geometric for a tolerance study", With(tolerance, [](TStudyTexts& t) { t.Geometric = true; }),
         "--geometric applies to sweep and sweep2, not to tolerance"},
        {"the first axis geometric for a sweep", With(sweep, [](TStudyTexts& t) { t.Geometric1 = true; }),
         "--geometric1 applies to sweep2, not to sweep"},
        {"a summary of sensitivities", With(Line({"sensitivity"}), [](TStudyTexts& t) { t.Summary = true; }),
         "--summary applies to sweep, sweep2, tolerance and worstcase, not to sensitivity"},
        {"truncated uniform draws", With(tolerance, [](TStudyTexts& t) { t.Truncate = true; }),
         "--truncate applies to --distribution normal; uniform draws stay within the spread"},
        {"sweep2 missing a word", Line({"sweep2", "C2", "1", "2", "3", "L2", "1", "2"}),
         "a study is sweep NAME FROM TO COUNT, sweep2 NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2, tolerance COUNT, "
         "worstcase or sensitivity [NAMES]"},
        {"sweep2 of one element twice", Line({"sweep2", "C2", "1", "2", "3", "c2", "1", "2", "3"}),
         "sweep2: C2 is on both axes"},
        {"sweep2's second count", Line({"sweep2", "C2", "1", "2", "3", "L2", "1", "2", "1"}),
         "sweep2: COUNT2 '1' is not a whole number of at least 2"},
        {"sweep2's first FROM", Line({"sweep2", "C2", "x", "2", "3", "L2", "1", "2", "3"}),
         "sweep2: FROM1 'x' is not a number"},
        {"sweep2 beyond 64 bits of cases", Line({"sweep2", "C2", "1", "2", "4294967296", "L2", "1", "2", "4294967296"}),
         "sweep2: COUNT1 times COUNT2 is beyond 9223372036854775807 cases"},
        {"sweep2 geometric through 0",
         With(Line({"sweep2", "C2", "1", "2", "3", "R1", "0", "2", "3"}), [](TStudyTexts& t) { t.Geometric = true; }),
         "--geometric: FROM2 and TO2 must both be above 0 or both below 0"},
        {"sweep2's second axis geometric through 0",
         With(Line({"sweep2", "C2", "1", "2", "3", "R1", "0", "2", "3"}), [](TStudyTexts& t) { t.Geometric2 = true; }),
         "--geometric2: FROM2 and TO2 must both be above 0 or both below 0"},
        {"worst case without spread", Line({"worstcase"}), "worstcase needs --spread (as in --spread C1=5,L1=2,k12=1)"},
        {"worst case of nothing", With(Line({"worstcase"}), [](TStudyTexts& t) { t.Spread = "C1=0,L1=0ohm"; }),
         "--spread: the tolerance '0ohm' of L1 is not a percentage of 0 or more nor an amount of 0 or more in H"},
        {"worst case of no spread above 0", With(Line({"worstcase"}), [](TStudyTexts& t) { t.Spread = "C1=0"; }),
         "worstcase: no element has a spread above 0"},
        {"worst case with a seed",
         With(Line({"worstcase"}),
              [](TStudyTexts& t) {
                  // The spread makes the line acceptable on its own, so the seed is the only thing
                  // left to refuse.
                  t.Spread = "C1=1";
                  t.Seed = "2";
              }),
         "--seed applies to tolerance, not to worstcase"},
        {"sensitivity of an element twice", Line({"sensitivity", "C2", "L2,c2"}), "sensitivity: C2 is given twice"},
        {"an absolute spread of k12", With(tolerance, [](TStudyTexts& t) { t.Spread = "k12=0.01ohm"; }),
         "--spread: the tolerance '0.01ohm' of k12 is not a percentage of 0 or more"},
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
         "--spread: the tolerance '-3' of L2 is not a percentage of 0 or more nor an amount of 0 or more in H"},
        {"spread in words", With(tolerance, [](TStudyTexts& t) { t.Spread = "L2=five"; }),
         "--spread: the tolerance 'five' of L2 is not a percentage of 0 or more nor an amount of 0 or more in H"},
        {"spread in the unit of another element", With(tolerance, [](TStudyTexts& t) { t.Spread = "R1=0.5H"; }),
         "--spread: the tolerance '0.5H' of R1 is not a percentage of 0 or more nor an amount of 0 or more in ohm"},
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
                  // The summary is switched on in this and the following yield cases because a
                  // yield without one is refused before its text matters here.
                  t.Summary = true;
                  t.Yield = "most";
              }),
         "--yield: 'most' is not a number or a condition (as in energy_C3_percent>=99.5,6.2e-6<=t_peak_s<=6.4e-6)"},
        {"yield of an unknown column",
         With(tolerance,
              [](TStudyTexts& t) {
                  t.Summary = true;
                  // The first condition is good, and the message quotes only the second, so a long
                  // list still points at the part that failed.
                  t.Yield = "99,vc4_V>=2";
              }),
         "--yield: 'vc4_V>=2': unknown column 'vc4_V' (the columns are t_peak_s, vc1_V, vc2_V, vc3_V, il1_A, il2_A, "
         "il3_A, energy_C3_percent, energy_remaining_percent, ratio2, ratio3, t_refined_s, vc3_refined_V, "
         "energy_C3_refined_percent, C1, L1, R1, C2, L2, R2, C3, L3, R3, k12)"},
        {"yield with a bound in words",
         With(tolerance,
              [](TStudyTexts& t) {
                  t.Summary = true;
                  // The column and the comparison are sound and only the bound fails, so the
                  // message quotes both the condition and the bound.
                  t.Yield = "t_peak_s<=soon";
              }),
         "--yield: 't_peak_s<=soon': 'soon' is not a number"},
        {"yield between bounds the wrong way",
         With(tolerance,
              [](TStudyTexts& t) {
                  t.Summary = true;
                  // Both comparisons of a double bound must point the same way. Either direction
                  // will do, as 6.4e-6>=t_peak_s>=6.2e-6 is accepted above, but not a mixture.
                  t.Yield = "2<=ratio2>=1";
              }),
         "--yield: '2<=ratio2>=1' is not a condition (as in energy_C3_percent>=99.5,6.2e-6<=t_peak_s<=6.4e-6)"},
        {"yield of no value",
         With(tolerance,
              [](TStudyTexts& t) {
                  t.Summary = true;
                  // The form is right, but the low bound 3 lies above the high bound 2, so no case
                  // could ever meet it.
                  t.Yield = "3<=ratio2<=2";
              }),
         "--yield: '3<=ratio2<=2' holds for no value"},
        {"yield with a lone comparison",
         With(tolerance,
              [](TStudyTexts& t) {
                  t.Summary = true;
                  // Only <= and >= count as comparisons. A lone > is not recognised, so the whole
                  // text is reported as neither a number nor a condition.
                  t.Yield = "ratio2>2";
              }),
         "--yield: 'ratio2>2' is not a number or a condition (as in energy_C3_percent>=99.5,6.2e-6<=t_peak_s<=6.4e-6)"},
        {"yield for sweep2 without summary or picture",
         With(Line({"sweep2", "C2", "1", "2", "3", "L2", "1", "2", "3"}), [](TStudyTexts& t) { t.Yield = "99"; }),
         "--yield adds to --summary or to --png, neither of which is given"},
    };
    for (const TMalformed& c : cases) {
        TStudy study;
        // EXPECT rather than ASSERT lets the rest of the table run after a mismatch. Only the
        // message is checked; what a refused line leaves in the study is not.
        EXPECT_EQ(ParseStudy(c.Texts, study), c.Message) << c.Why;
    }
}

// Numbers are the edit boxes' numbers, but only whole texts of one.
TEST(StudyOptions, NumberTexts)
{
    // Digits on one side of the point are enough, and a leading plus and a capital E are allowed.
    // Each value must equal what ReadNumber gives for the same text.
    for (const char* text : {"1", "-2.5", "+.5", "5.", "1e-9", "1833.3333333333e-6", "2E+3"}) {
        const std::optional<Extended> value = ParseNumberText(text);
        // The optional is dereferenced on the next line, so an empty one has to end the test here.
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(value->v, ReadNumber(text).v) << text;
    }
    // The C library's strtold would accept some of these, such as a leading space, inf, nan and
    // 0x10, or stop early and ignore the rest of "2.2k" or "1,5". The parser must refuse them all,
    // along with an exponent that has no digits and a value too large to represent.
    for (const char* text : {"", ".", "e5", "1e", "1e+", " 1", "1 ", "1,5", "2.2k", "inf", "nan", "0x10", "1e99999"})
        EXPECT_FALSE(ParseNumberText(text)) << text;
}

}  // namespace
