// The study window's boxes as zelvar-cli's study texts, and back: each kind
// gives the words and options of the command line, which read back to the
// same boxes; texts that the command line refuses leave the boxes as they are.
#include <gtest/gtest.h>

// GCC 12 warns falsely of overlapping copies where short literals are
// assigned to the strings of the boxes (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include "study_view/study_form.h"

namespace {

TEST(StudyForm, EveryKindGivesTheCommandLinesTexts)
{
    TStudyForm form;
    form.Axes[0] = {3, "10e-12", "30e-12", "41", true};
    form.Axes[1] = {4, "70e-3", "100e-3", "31", false};
    form.Spreads[0] = "5";
    form.Spreads[2] = "0.5";
    form.Absolute[2] = true;
    form.Spreads[9] = "1";
    form.Normal = true;
    form.Truncate = true;
    form.Seed = "3";
    form.Cases = "500";
    form.Sensitive = {true, false, false, true, false, false, false, false, false, true};
    form.Yield = "99";
    const struct {
        TStudyKind Kind;
        std::vector<std::string> Words;
        const char* Spread;
    } kinds[] = {
        {TStudyKind::Sweep, {"sweep", "C2", "10e-12", "30e-12", "41"}, nullptr},
        {TStudyKind::Sweep2, {"sweep2", "C2", "10e-12", "30e-12", "41", "L2", "70e-3", "100e-3", "31"}, nullptr},
        {TStudyKind::Tolerance, {"tolerance", "500"}, "C1=5,R1=0.5ohm,k12=1"},
        {TStudyKind::WorstCase, {"worstcase"}, "C1=5,R1=0.5ohm,k12=1"},
        {TStudyKind::Sensitivity, {"sensitivity", "C1,C2,k12"}, nullptr},
    };
    for (const auto& k : kinds) {
        form.Kind = k.Kind;
        const TStudyTexts texts = FormTexts(form);
        EXPECT_EQ(texts.Words, k.Words);
        EXPECT_EQ(texts.Spread.value_or(""), k.Spread == nullptr ? "" : k.Spread);
        const bool summarized = k.Kind != TStudyKind::Sensitivity;
        EXPECT_EQ(texts.Summary, summarized);
        EXPECT_EQ(texts.Yield.value_or(""), summarized ? "99" : "");
        EXPECT_EQ(texts.Geometric, k.Kind == TStudyKind::Sweep);
        EXPECT_EQ(texts.Geometric1, k.Kind == TStudyKind::Sweep2);
        EXPECT_FALSE(texts.Geometric2);
        EXPECT_EQ(texts.Distribution.value_or(""), k.Kind == TStudyKind::Tolerance ? "normal" : "");
        EXPECT_EQ(texts.Truncate, k.Kind == TStudyKind::Tolerance);
        EXPECT_EQ(texts.Seed.value_or(""), k.Kind == TStudyKind::Tolerance ? "3" : "");

        // Back into boxes that hold something else, and out again.
        TStudyForm back;
        ASSERT_EQ(ReadForm(texts, back), "");
        EXPECT_EQ(back.Kind, k.Kind);
        const TStudyTexts again = FormTexts(back);
        EXPECT_EQ(again.Words, texts.Words);
        EXPECT_EQ(again.Spread, texts.Spread);
        EXPECT_EQ(again.Distribution, texts.Distribution);
        EXPECT_EQ(again.Seed, texts.Seed);
        EXPECT_EQ(again.Truncate, texts.Truncate);
        EXPECT_EQ(again.Geometric, texts.Geometric);
        EXPECT_EQ(again.Geometric1, texts.Geometric1);
        EXPECT_EQ(again.Yield, texts.Yield);
    }
}

TEST(StudyForm, RefusedTextsLeaveTheBoxes)
{
    TStudyTexts texts;
    texts.Words = {"tolerance", "12"};
    texts.Spread = "C1=5,C1=3";
    TStudyForm form;
    form.Cases = "77";
    EXPECT_EQ(ReadForm(texts, form), "--spread: C1 is given twice");
    EXPECT_EQ(form.Kind, TStudyKind::Sweep);
    EXPECT_EQ(form.Cases, "77");
}

}  // namespace
