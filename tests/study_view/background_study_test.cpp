// A study in the background, as the study window runs it on its server: its
// rows are those that zelvar-cli writes, whatever the workers; Cancel
// returns with every worker reaped and the rows merged so far; a
// sensitivity ranks its results as the command line does; the server ends
// with its owner.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>

#include "study/sensitivity.h"
#include "study/study_options.h"
#include "study/study_run.h"
#include "study/study_summary.h"
#include "study_view/background_study.h"
#include "tests/study/study_test_support.h"
#include "tests/support/same_bits.h"

namespace {

// The processes that a process has started and not reaped.
int Children(const std::string& pid)
{
    // Linux lists children by the thread that started them, so the count goes through every task
    // of the process and not only its main thread.
    int children = 0;
    const std::string tasks = "/proc/" + pid + "/task";
    DIR* folder = opendir(tasks.c_str());
    // If the process is gone, opendir gives null, the loop doesn't run and the count is 0.
    while (dirent* task = folder != nullptr ? readdir(folder) : nullptr) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream file(tasks + "/" + task->d_name + "/children");
        for (std::string child; file >> child;)
            ++children;
    }
    if (folder != nullptr)
        closedir(folder);
    return children;
}

// The server's workers.
int Workers(const TStudyServer& server) { return Children(std::to_string(server.Process())); }

// zelvar-cli's texts of a study.
TStudyTexts StudyTexts(std::vector<std::string> words, std::optional<std::string> spread = {},
                       std::optional<std::string> distribution = {}, std::optional<std::string> seed = {})
{
    // An option left out stays an empty optional, which is different from an option given with
    // empty text.
    TStudyTexts texts;
    texts.Words = std::move(words);
    texts.Spread = std::move(spread);
    texts.Distribution = std::move(distribution);
    texts.Seed = std::move(seed);
    return texts;
}

TStudy StudyOf(const TStudyTexts& texts)
{
    TStudy study;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(ParseStudy(texts, study), "");
    return study;
}

// Waits, bounded whatever the machine's load, until the study ends.
void WaitForEnd(const TBackgroundStudy& job)
{
    // At most 120000 waits of a millisecond, so at least two minutes pass before a study that
    // hangs is given up.
    for (int wait = 0; wait < 120000 && job.End() == TBackgroundEnd::Running; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This ends only the helper when it fails; the calling test goes on with its own checks.
    ASSERT_NE(job.End(), TBackgroundEnd::Running);
}

// Puts the rows together as the command line's output; each row's text brings its own line end.
std::string CsvOf(const std::string& header, const std::vector<TSheetRow>& rows)
{
    std::string csv = header;
    for (const TSheetRow& row : rows)
        csv += row.Csv;
    return csv;
}

// Each study is first run in this process with one worker as the reference, then in the background
// with one and with three, and must give the same text.
TEST(BackgroundStudy, RowsAreThoseOfTheCommandLine)
{
    const struct {
        const char* Why;
        TStudyTexts Study;
        TEditTexts Base;
    } studies[] = {
        {"sweep through faults", StudyTexts({"sweep", "k12", "-1.5", "1.5", "13"}), Texts()},
        {"lossy sweep", StudyTexts({"sweep", "C2", "10e-12", "30e-12", "41"}), LossyTexts()},
        {"normal tolerances", StudyTexts({"tolerance", "300"}, "C1=5,L2=3,k12=1", "normal", "9"), Texts()},
        {"worst case", StudyTexts({"worstcase"}, "C1=5,L2=3,R2=1ohm"), LossyTexts()},
    };
    // One server runs all the studies in turn, so anything left over from one would show in the
    // next.
    TStudyServer server;
    ASSERT_EQ(server.Failure(), "");
    for (const auto& c : studies) {
        SCOPED_TRACE(c.Why);
        const TStudy study = StudyOf(c.Study);
        const TStudyRun expected = RunToText(study, c.Base, 1);
        for (int jobs : {1, 3}) {
            // Atomic, since the notice may come from another thread, and declared before the job,
            // so that it is destroyed after it.
            std::atomic<int> notices{0};
            TBackgroundStudy job(server, c.Study, c.Base, jobs, [&notices] { ++notices; });
            WaitForEnd(job);
            EXPECT_EQ(job.End(), TBackgroundEnd::Done) << job.Failure();
            EXPECT_GT(notices.load(), 0);
            const std::vector<TSheetRow> rows = job.TakeRows();
            EXPECT_EQ(CsvOf(FormatStudyHeader(study), rows), expected.Output) << jobs << " workers";
            // The loop indexes both vectors, so their sizes must agree first.
            ASSERT_EQ(rows.size(), expected.Figures.size());
            for (std::size_t k = 0; k < rows.size(); ++k) {
                // Rows must come in the order of the cases, whichever worker finishes first.
                EXPECT_EQ(rows[k].Index, static_cast<std::int64_t>(k));
                // Comparing bits is stricter than ==, which takes 0 and -0 as equal and a NaN as
                // unequal to itself.
                EXPECT_TRUE(SameBits(rows[k].Figures.EnergyC3, expected.Figures[k].EnergyC3));
            }
            EXPECT_EQ(job.Done(), study.Count);
            // Only a worst case compares its extremes with the nominal circuit, so other studies
            // must leave it null.
            if (study.Kind == TStudyKind::WorstCase) {
                ASSERT_NE(job.Nominal(), nullptr);
                const TCaseFigures nominal = FiguresOf(study, RunNominal(c.Base));
                EXPECT_TRUE(SameBits(job.Nominal()->Vc3, nominal.Vc3));
                EXPECT_TRUE(SameBits(job.Nominal()->PeakTime, nominal.PeakTime));
            } else {
                EXPECT_EQ(job.Nominal(), nullptr);
            }
        }
    }
    EXPECT_EQ(Workers(server), 0);
    // A study that the command line refuses ends at once.
    TBackgroundStudy wrong(server, StudyTexts({"tolerance", "10"}), Texts(), 2, {});
    // Checked without waiting: the study must already have ended when its constructor returns.
    EXPECT_EQ(wrong.End(), TBackgroundEnd::Failed);
    EXPECT_EQ(wrong.Failure(), "tolerance needs --spread (as in --spread C1=5,L1=2,k12=1)");
}

// Cancel returns with every worker reaped; the rows merged before it are the
// first cases of the study, and nothing comes after. The server runs the
// next study as if there had been none before.
TEST(BackgroundStudy, CancelReapsTheWorkersAndKeepsTheRowsMerged)
{
    // A million cases, so that the study is still running when it is cancelled.
    const TStudyTexts texts = StudyTexts({"tolerance", "1000000"}, "C1=5,C2=5", "uniform", "4");
    TStudyServer server;
    TBackgroundStudy job(server, texts, Texts(), 3, {});
    std::vector<TSheetRow> rows;
    for (int wait = 0; wait < 120000 && rows.size() < 100; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // TakeRows hands over the rows merged since the last call, so they have to be gathered
        // over the calls.
        for (TSheetRow& row : job.TakeRows())
            rows.push_back(std::move(row));
    }
    ASSERT_GE(rows.size(), 100u);
    EXPECT_GT(Workers(server), 0);
    job.Cancel();
    // No wait before this check: the workers must be gone when Cancel returns, not some time
    // later.
    EXPECT_EQ(Workers(server), 0);
    EXPECT_EQ(job.End(), TBackgroundEnd::Cancelled);
    // Rows merged between the last poll and the cancel are still there to take; after that nothing
    // may follow.
    for (TSheetRow& row : job.TakeRows())
        rows.push_back(std::move(row));
    EXPECT_TRUE(job.TakeRows().empty());
    EXPECT_EQ(job.Done(), static_cast<std::int64_t>(rows.size()));
    ASSERT_LT(rows.size(), 1000000u);
    // The same study cut to the number of rows kept must give the same text: after 150 rows, a
    // study of 150 cases. This holds only if a case's draw doesn't depend on the study's count.
    TStudy first = StudyOf(texts);
    first.Count = static_cast<std::int64_t>(rows.size());
    EXPECT_EQ(CsvOf(FormatStudyHeader(first), rows), RunToText(first, Texts(), 1).Output);
    // A second cancel changes nothing.
    job.Cancel();
    EXPECT_EQ(job.End(), TBackgroundEnd::Cancelled);

    const TStudyTexts small = StudyTexts({"sweep", "C2", "1e-11", "3e-11", "5"});
    TBackgroundStudy next(server, small, Texts(), 2, {});
    WaitForEnd(next);
    EXPECT_EQ(next.End(), TBackgroundEnd::Done);
    EXPECT_EQ(CsvOf(FormatStudyHeader(StudyOf(small)), next.TakeRows()), RunToText(StudyOf(small), Texts(), 1).Output);
}

TEST(BackgroundStudy, ASensitivityRanksAsTheCommandLineDoes)
{
    const TStudyTexts texts = StudyTexts({"sensitivity", "C1,R1,C2,L3,k12"});
    const TStudy study = StudyOf(texts);
    const TEditTexts base = LossyTexts();
    TStudyServer server;
    TBackgroundStudy job(server, texts, base, 4, {});
    WaitForEnd(job);
    EXPECT_EQ(job.End(), TBackgroundEnd::Done) << job.Failure();
    // The reference is computed directly in this process; the text, the order of the elements and
    // the bits of the energy's sensitivity must all agree with it.
    const std::vector<TElementSensitivity> expected = RunSensitivity(base, study.Elements);
    EXPECT_EQ(CsvOf(FormatSensitivityHeader(), job.TakeRows()), FormatSensitivity(study, expected));
    ASSERT_EQ(job.Results().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(job.Results()[i].Element, expected[i].Element);
        EXPECT_TRUE(
            SameBits(job.Results()[i].Sensitivity[QuantityEnergyC3], expected[i].Sensitivity[QuantityEnergyC3]));
    }
    // Progress counts the five elements.
    EXPECT_EQ(job.Done(), 5);
}

// The server ends with its owner, and its workers with it; one that died is
// known so.
TEST(BackgroundStudy, TheServerEndsWithItsOwner)
{
    // Kept outside the block, so that the process can still be looked up after the server's
    // destructor has run.
    pid_t pid = -1;
    {
        TStudyServer server;
        pid = server.Process();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(server.Alive());
        TBackgroundStudy job(server, StudyTexts({"tolerance", "1000000"}, "C1=5"), Texts(), 2, {});
        // Once a case is done the workers have started, so the block ends with the study in full
        // progress. The job, declared last, is destroyed before its server.
        for (int wait = 0; wait < 120000 && job.Done() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(Workers(server), 0);
    }
    EXPECT_EQ(Children("self"), 0);
    // Signal 0 sends nothing and only asks whether the process exists. One that ended but was not
    // reaped would still be found, so this checks the reaping too.
    EXPECT_NE(kill(pid, 0), 0);

    TStudyServer crashed;
    // SIGKILL can't be caught, so the server gets no chance to report its end; Alive has to find
    // it out.
    kill(crashed.Process(), SIGKILL);
    for (int wait = 0; wait < 120000 && crashed.Alive(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(crashed.Alive());
    // A study given to a dead server must end as failed instead of staying in the running state.
    TBackgroundStudy job(crashed, StudyTexts({"sweep", "C2", "1e-11", "3e-11", "5"}), Texts(), 2, {});
    WaitForEnd(job);
    EXPECT_EQ(job.End(), TBackgroundEnd::Failed);
}

}  // namespace
