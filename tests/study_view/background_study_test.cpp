// A study in the background, as the study window runs it: its rows are those
// that zelvar-cli writes, whatever the workers; Cancel returns with every
// worker reaped and the rows merged so far; a sensitivity runs in a worker
// and ranks its results as the command line does.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "study/sensitivity.h"
#include "study/study_run.h"
#include "study/study_summary.h"
#include "study_view/background_study.h"
#include "tests/study/study_test_support.h"
#include "tests/support/same_bits.h"

namespace {

// The processes this test process has started and not reaped.
int ChildProcesses()
{
    int children = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* task = tasks != nullptr ? readdir(tasks) : nullptr) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream file(std::string("/proc/self/task/") + task->d_name + "/children");
        for (std::string pid; file >> pid;)
            ++children;
    }
    if (tasks != nullptr)
        closedir(tasks);
    return children;
}

// Waits, bounded whatever the machine's load, until the study ends.
void WaitForEnd(const TBackgroundStudy& job)
{
    for (int wait = 0; wait < 120000 && job.End() == TBackgroundEnd::Running; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(job.End(), TBackgroundEnd::Running);
}

std::string CsvOf(const std::string& header, const std::vector<TSheetRow>& rows)
{
    std::string csv = header;
    for (const TSheetRow& row : rows)
        csv += row.Csv;
    return csv;
}

TEST(BackgroundStudy, RowsAreThoseOfTheCommandLine)
{
    TStudy worst = Tolerance({{ElC1, 5}, {ElL2, 3}, {ElR2, 1}}, 0);
    worst.Kind = TStudyKind::WorstCase;
    worst.AbsoluteSpread[ElR2] = true;
    worst.Count = 8;
    const struct {
        const char* Why;
        TStudy Study;
        TEditTexts Base;
    } studies[] = {
        {"sweep through faults", Sweep(ElK12, -1.5L, 1.5L, 13), Texts()},
        {"lossy sweep", Sweep(ElC2, 10e-12L, 30e-12L, 41), LossyTexts()},
        {"normal tolerances", Tolerance({{ElC1, 5}, {ElL2, 3}, {ElK12, 1}}, 300, 9, TDistribution::Normal), Texts()},
        {"worst case", worst, LossyTexts()},
    };
    for (const auto& c : studies) {
        SCOPED_TRACE(c.Why);
        const TStudyRun expected = RunToText(c.Study, c.Base, 1);
        for (int jobs : {1, 3}) {
            std::atomic<int> notices{0};
            TBackgroundStudy job(c.Study, c.Base, jobs, [&notices] { ++notices; });
            WaitForEnd(job);
            EXPECT_EQ(job.End(), TBackgroundEnd::Done) << job.Failure();
            EXPECT_GT(notices.load(), 0);
            const std::vector<TSheetRow> rows = job.TakeRows();
            EXPECT_EQ(CsvOf(FormatStudyHeader(c.Study), rows), expected.Output) << jobs << " workers";
            ASSERT_EQ(rows.size(), expected.Figures.size());
            for (std::size_t k = 0; k < rows.size(); ++k) {
                EXPECT_EQ(rows[k].Index, static_cast<std::int64_t>(k));
                EXPECT_TRUE(SameBits(rows[k].Figures.EnergyC3, expected.Figures[k].EnergyC3));
            }
            EXPECT_EQ(job.Done(), c.Study.Count);
            if (c.Study.Kind == TStudyKind::WorstCase) {
                ASSERT_NE(job.Nominal(), nullptr);
                const TCaseFigures nominal = FiguresOf(c.Study, RunNominal(c.Base));
                EXPECT_TRUE(SameBits(job.Nominal()->Vc3, nominal.Vc3));
                EXPECT_TRUE(SameBits(job.Nominal()->PeakTime, nominal.PeakTime));
            } else {
                EXPECT_EQ(job.Nominal(), nullptr);
            }
        }
    }
    EXPECT_EQ(ChildProcesses(), 0);
}

// Cancel returns with every worker reaped; the rows merged before it are the
// first cases of the study, and nothing comes after.
TEST(BackgroundStudy, CancelReapsTheWorkersAndKeepsTheRowsMerged)
{
    const TStudy study = Tolerance({{ElC1, 5}, {ElC2, 5}}, 1000000, 4);
    TBackgroundStudy job(study, Texts(), 3, {});
    std::vector<TSheetRow> rows;
    for (int wait = 0; wait < 120000 && rows.size() < 100; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (TSheetRow& row : job.TakeRows())
            rows.push_back(std::move(row));
    }
    ASSERT_GE(rows.size(), 100u);
    EXPECT_GT(ChildProcesses(), 0);
    job.Cancel();
    EXPECT_EQ(ChildProcesses(), 0);
    EXPECT_EQ(job.End(), TBackgroundEnd::Cancelled);
    for (TSheetRow& row : job.TakeRows())
        rows.push_back(std::move(row));
    EXPECT_TRUE(job.TakeRows().empty());
    EXPECT_EQ(job.Done(), static_cast<std::int64_t>(rows.size()));
    ASSERT_LT(rows.size(), 1000000u);
    TStudy first = study;
    first.Count = static_cast<std::int64_t>(rows.size());
    EXPECT_EQ(CsvOf(FormatStudyHeader(study), rows), RunToText(first, Texts(), 1).Output);
    // A second cancel, and the end, change nothing.
    job.Cancel();
    EXPECT_EQ(job.End(), TBackgroundEnd::Cancelled);
}

TEST(BackgroundStudy, ASensitivityRanksAsTheCommandLineDoes)
{
    TStudy study;
    study.Kind = TStudyKind::Sensitivity;
    study.Elements = {ElC1, ElR1, ElC2, ElL3, ElK12};
    const TEditTexts base = LossyTexts();
    TBackgroundStudy job(base, study.Elements, {});
    WaitForEnd(job);
    EXPECT_EQ(job.End(), TBackgroundEnd::Done) << job.Failure();
    const std::vector<TElementSensitivity> expected = RunSensitivity(base, study.Elements);
    EXPECT_EQ(CsvOf(FormatSensitivityHeader(), job.TakeRows()), FormatSensitivity(study, expected));
    ASSERT_EQ(job.Results().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(job.Results()[i].Element, expected[i].Element);
        EXPECT_TRUE(
            SameBits(job.Results()[i].Sensitivity[QuantityEnergyC3], expected[i].Sensitivity[QuantityEnergyC3]));
    }
    EXPECT_EQ(job.Done(), 5);
    EXPECT_EQ(ChildProcesses(), 0);
}

}  // namespace
