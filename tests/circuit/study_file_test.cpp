// Study files: a circuit file with a study's settings, read and written back
// to the same texts, refused whole with the file and line of what is wrong.
#include <gtest/gtest.h>

#include "circuit/study_file.h"

namespace {

TEST(StudyFile, ReadsTheStudyBesideTheCircuit)
{
    std::string error;
    // Mixes the forms that the reader must accept: a comment, blanks around the words of the study
    // and a setting name with a capital. Spread and yield contain further equals signs, so a line
    // must be split at its first one.
    const TStudyFile file = ParseStudyFile("# Zelvar study\n"
                                           "study=  tolerance 250 \n"
                                           "Spread=C1=5,R1=0.5ohm\n"
                                           "distribution=normal\n"
                                           "truncate=yes\n"
                                           "geometric=no\n"
                                           "seed=7\n"
                                           "yield=energy_C3_percent>=99,|vc3_V|>=9.5\n"
                                           "C1=2e-9\n"
                                           "select=C2,L2\n",
                                           "lab.zelvar-study", error);
    ASSERT_EQ(error, "");
    // Must stay ahead of the dereference below, which is undefined for an empty optional.
    ASSERT_TRUE(file.Study.has_value());
    const TStudyTexts& texts = *file.Study;
    EXPECT_EQ(texts.Words, (std::vector<std::string>{"tolerance", "250"}));
    EXPECT_EQ(texts.Spread, "C1=5,R1=0.5ohm");
    EXPECT_EQ(texts.Distribution, "normal");
    // The seed stays a text, as do the numbers in the words of the study; yes and no become bool.
    EXPECT_EQ(texts.Seed, "7");
    EXPECT_EQ(texts.Yield, "energy_C3_percent>=99,|vc3_V|>=9.5");
    EXPECT_TRUE(texts.Truncate);
    EXPECT_FALSE(texts.Geometric);
    ASSERT_EQ(file.Circuit.size(), 2u);
    // Lines are counted through the whole file, with the comment and the study's own lines
    // included: C1 stands on the ninth line although it is the first circuit setting.
    EXPECT_EQ(file.Circuit[0].Number, 9);
    EXPECT_EQ(file.Circuit[0].Text, "2e-9");
    EXPECT_EQ(file.Circuit[1].Name, "select");

    // A circuit file is a study file without a study.
    const TStudyFile plain = ParseStudyFile("C1=2e-9\n", "plain.zelvar", error);
    ASSERT_EQ(error, "");
    EXPECT_FALSE(plain.Study.has_value());
    EXPECT_EQ(plain.Circuit.size(), 1u);
}

TEST(StudyFile, RefusesWhatZelvarCliWouldWithTheLine)
{
    // The number in an error is the line at fault. A second study is reported on its own line, 3,
    // and cites the first; a missing spread is reported on the study line, with the empty line
    // before it counted.
    const struct {
        const char* Contents;
        const char* Error;
    } cases[] = {
        {"C1=1e-9\nseed=3\n", "f:2: a study's setting without a study= line"},
        {"study=tolerance 5\nspread=C1=5\nstudy=worstcase\n", "f:3: study: a second study (the first is on line 1)"},
        {"study=sweep C2 1e-11 3e-11 4\ngeometric=maybe\n", "f:2: geometric: 'maybe' is not yes or no"},
        {"study=sweep C9 1e-11 3e-11 4\n",
         "f:1: sweep: unknown element 'C9' (the elements are C1, L1, R1, C2, L2, R2, C3, L3, R3, k12)"},
        {"C1=1e-9\n\nstudy=tolerance 5\n", "f:3: tolerance needs --spread (as in --spread C1=5,L1=2,k12=1)"},
        {"study=sweep C2 1e-11 3e-11 4\nC4=1\n", "f:2: unknown setting 'C4'"},
    };
    for (const auto& c : cases) {
        std::string error;
        const TStudyFile file = ParseStudyFile(c.Contents, "f", error);
        EXPECT_EQ(error, c.Error) << c.Contents;
        // Nothing read before the error may survive: not the valid sweep ahead of "C4=1", nor the
        // valid C1 ahead of the stray seed.
        EXPECT_FALSE(file.Study.has_value());
        EXPECT_TRUE(file.Circuit.empty());
    }
    // Circuit files themselves still refuse a study's lines.
    std::string error;
    ParseCircuit("study=worstcase\n", "f", error);
    EXPECT_EQ(error, "f:1: unknown setting 'study'");
}

TEST(StudyFile, WritesWhatItReadsBack)
{
    TCircuit circuit = DefaultCircuit();
    // Two changes from the defaults, one text and one flag. Index 0 is C1 in both arrays, and flag
    // 3 is C2.
    circuit.EditTexts[0] = "1.5e-9";
    circuit.Selected[3] = true;
    TStudyTexts texts;
    texts.Words = {"sweep2", "C2", "1e-11", "3e-11", "5", "L2", "0.07", "0.1", "4"};
    texts.Geometric2 = true;
    texts.Yield = "energy_C3_percent>=99";
    std::string error;
    const std::string file = FormatStudyFile(circuit, texts, error);
    ASSERT_EQ(error, "");
    // The order is fixed by the writer: the study, its settings, then the circuit. Settings left
    // unset here, such as the seed, the spread and Geometric1, get no line.
    const std::string head = "# Zelvar study\n"
                             "study=sweep2 C2 1e-11 3e-11 5 L2 0.07 0.1 4\n"
                             "yield=energy_C3_percent>=99\n"
                             "geometric2=yes\n"
                             "C1=1.5e-9\n";
    EXPECT_EQ(file.substr(0, head.size()), head);
    const TStudyFile back = ParseStudyFile(file, "f", error);
    ASSERT_EQ(error, "");
    ASSERT_TRUE(back.Study.has_value());
    EXPECT_EQ(back.Study->Words, texts.Words);
    EXPECT_EQ(back.Study->Yield, texts.Yield);
    EXPECT_TRUE(back.Study->Geometric2);
    // It had no line in the file, so its absence must read back as false and not be confused with
    // geometric2.
    EXPECT_FALSE(back.Study->Geometric1);
    // Starts from the defaults again, so the changed C1 and the selected C2 can come from the
    // file's lines alone.
    TCircuit read = DefaultCircuit();
    for (const TCircuitLine& line : back.Circuit)
        ApplySetting(read, line.Setting, line.Text);
    EXPECT_EQ(read.EditTexts, circuit.EditTexts);
    EXPECT_EQ(read.Selected, circuit.Selected);

    // Written out, this seed would break into "seed=1" and a stray line "2". The writer must
    // refuse it and return an empty text, not a partial file.
    texts.Seed = "1\n2";
    EXPECT_EQ(FormatStudyFile(circuit, texts, error), "");
    EXPECT_EQ(error, "the study's seed holds a line break or another control character");
}

}  // namespace
