// The study on worker processes: the same bytes for any number of workers,
// shards whose union is the whole, draws that depend on the seed and the
// index alone, and a study that ends in an interruption or a failed write
// reports it, stops its workers and leaves the program's state as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis_state.h"
#include "study/progress_bar.h"
#include "study/study_run.h"
#include "study_test_support.h"
#include "tests/support/same_bits.h"

namespace {

struct TStudyCase {
    const char* Why;
    TStudy Study;
    TEditTexts Base;
};

std::vector<TStudyCase> Studies()
{
    return {
        {"sweep through faults", Sweep(ElK12, -1.5L, 1.5L, 13), Texts()},
        {"lossy geometric sweep", Sweep(ElC2, 5e-12L, 50e-12L, 11, true), LossyTexts()},
        {"normal tolerances", Tolerance({{ElC1, 5}, {ElL2, 3}, {ElK12, 40}}, 17, 9, TDistribution::Normal), Texts()},
    };
}

bool SameFigures(const std::vector<TCaseFigures>& a, const std::vector<TCaseFigures>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Failed != b[i].Failed || a[i].HasSwept != b[i].HasSwept || !SameBits(a[i].Swept, b[i].Swept)
            || !SameBits(a[i].Vc3, b[i].Vc3) || !SameBits(a[i].EnergyC3, b[i].EnergyC3)
            || !SameBits(a[i].PeakTime, b[i].PeakTime))
            return false;
    return true;
}

// Any worker count gives the bytes of the study run in this process, more
// workers than cases too, and the same figures in the same order.
TEST(StudyRun, OutputIsTheSameForAnyNumberOfWorkers)
{
    for (const TStudyCase& c : Studies()) {
        SCOPED_TRACE(c.Why);
        const TStudyRun one = RunToText(c.Study, c.Base, 1);
        ASSERT_EQ(one.Outcome.End, TStudyEnd::Done) << one.Outcome.Message;
        EXPECT_EQ(Lines(one.Output).size(), static_cast<std::size_t>(c.Study.Count) + 1);
        for (int jobs : {2, 4, 64}) {
            const TStudyRun many = RunToText(c.Study, c.Base, jobs);
            ASSERT_EQ(many.Outcome.End, TStudyEnd::Done) << many.Outcome.Message;
            EXPECT_EQ(many.Output, one.Output) << jobs << " workers";
            EXPECT_TRUE(SameFigures(many.Figures, one.Figures)) << jobs << " workers";
        }
    }
}

// Each shard's rows, merged by index under one header, are the whole study.
TEST(StudyRun, ShardsMergeIntoTheWholeStudy)
{
    for (const TStudyCase& c : Studies()) {
        SCOPED_TRACE(c.Why);
        const std::string whole = RunToText(c.Study, c.Base, 3).Output;
        std::map<long long, std::string> merged;
        std::string header;
        for (int shard = 0; shard < 3; ++shard) {
            TStudy part = c.Study;
            part.Shard = shard;
            part.Shards = 3;
            const TStudyRun run = RunToText(part, c.Base, 2);
            ASSERT_EQ(run.Outcome.End, TStudyEnd::Done) << run.Outcome.Message;
            const std::vector<std::string> lines = Lines(run.Output);
            ASSERT_FALSE(lines.empty());
            header = lines[0];
            for (std::size_t i = 1; i < lines.size(); ++i) {
                const long long index = std::stoll(lines[i]);
                EXPECT_EQ(index % 3, shard);
                EXPECT_TRUE(merged.emplace(index, lines[i]).second) << "case " << index << " twice";
            }
        }
        std::string joined = header + '\n';
        for (const auto& [index, line] : merged)
            joined += line + '\n';
        EXPECT_EQ(joined, whole);
    }
    // A shard beyond the last case has the header alone.
    TStudy few = Sweep(ElC2, 1e-11L, 2e-11L, 2);
    few.Shard = 2;
    few.Shards = 3;
    EXPECT_EQ(ShardCaseCount(few), 0);
    EXPECT_EQ(RunToText(few, Texts(), 4).Output, FormatStudyHeader(few));
}

// The draws of a case depend on the seed and its index alone: not on the
// number of cases, the shard, the workers or the other spreads.
TEST(StudyRun, SeedAndIndexAloneFixTheDraws)
{
    const TEditTexts base = Texts();
    const TStudy study = Tolerance({{ElC1, 5}, {ElL1, 2}, {ElK12, 1}}, 12, 42);
    const std::string first = RunToText(study, base, 1).Output;
    EXPECT_EQ(RunToText(study, base, 3).Output, first);
    TStudy other = study;
    other.Seed = 43;
    EXPECT_NE(RunToText(other, base, 3).Output, first);

    TStudy longer = study;
    longer.Count = 1000;
    TStudy moreSpreads = study;
    moreSpreads.Spread[ElC3] = 10;
    for (std::int64_t i = 0; i < study.Count; ++i) {
        const TEditTexts texts = CaseTexts(study, base, i);
        EXPECT_EQ(CaseTexts(longer, base, i), texts);
        const TEditTexts more = CaseTexts(moreSpreads, base, i);
        for (int e : {ElC1, ElL1, ElK12})
            EXPECT_EQ(more[e], texts[e]);
        // Unlisted elements keep their texts.
        EXPECT_EQ(texts[ElC2], base[ElC2]);
        EXPECT_EQ(texts[ElR1], base[ElR1]);
    }
}

// Uniform draws lie within +-spread and fill it; normal draws have
// sigma = spread/3. Many draws, so the bounds hold for any correct generator.
TEST(StudyRun, DrawsHaveTheirDistributions)
{
    constexpr int Draws = 4000;
    long double uniformLow = 1, uniformHigh = -1;
    long double sum = 0, squares = 0;
    int beyondThreeSigma = 0;
    for (int i = 0; i < Draws; ++i) {
        for (const Extended& d : ToleranceDeviations(TDistribution::Uniform, 5, i)) {
            ASSERT_GE(d.v, -1.0L);
            ASSERT_LT(d.v, 1.0L);
            uniformLow = std::min(uniformLow, d.v);
            uniformHigh = std::max(uniformHigh, d.v);
        }
        for (const Extended& d : ToleranceDeviations(TDistribution::Normal, 5, i)) {
            sum += d.v;
            squares += d.v * d.v;
            beyondThreeSigma += std::fabs(d.v) > 1.0L;
        }
    }
    EXPECT_LT(uniformLow, -0.999L);
    EXPECT_GT(uniformHigh, 0.999L);
    const long double n = Draws * ElementCount;
    const long double mean = sum / n;
    const long double sigma = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(static_cast<double>(mean), 0.0, 0.01);
    EXPECT_NEAR(static_cast<double>(sigma), 1.0 / 3.0, 0.01);
    // 0.27 % of a normal lies beyond 3 sigma: about 108 of 40000.
    EXPECT_GT(beyondThreeSigma, 50);
    EXPECT_LT(beyondThreeSigma, 200);

    // A 5 % spread keeps every uniform value within 5 % of the base.
    const TEditTexts base = Texts();
    const TStudy study = Tolerance({{ElL1, 5}}, 300, 8);
    const long double l1 = ReadNumber(base[ElL1]).v;
    for (std::int64_t i = 0; i < study.Count; ++i) {
        const long double ratio = ReadNumber(CaseTexts(study, base, i)[ElL1]).v / l1;
        ASSERT_LE(std::fabs(ratio - 1), 0.05L + 1e-15L) << i;
    }
}

// The cases run on the program's state in this process put it back as it was.
TEST(StudyRun, StudyInThisProcessLeavesTheStateAsItWas)
{
    State = TAnalysisState{};
    State.C1 = 4.5L;
    State.PeakTime = 3;
    State.Outputs[VC3].PeakValue = 7;
    ASSERT_EQ(RunToText(Sweep(ElC2, 1e-11L, 3e-11L, 3), Texts(), 1).Outcome.End, TStudyEnd::Done);
    EXPECT_EQ(State.C1.v, 4.5L);
    EXPECT_EQ(State.PeakTime.v, 3.0L);
    EXPECT_EQ(State.Outputs[VC3].PeakValue.v, 7.0L);
    EXPECT_EQ(State.Outputs[VC3].TermCount, 0);
}

// No child process of this one is left: every worker was reaped.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// A full disk ends the study as failed, with the system's reason, whether the
// rows come from this process or from workers.
TEST(StudyRun, FailedWriteEndsTheStudy)
{
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(std::to_string(jobs) + " workers");
        FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        TStudyRequest request;
        request.Study = Sweep(ElC2, 1e-11L, 3e-11L, 400);
        request.Base = Texts();
        request.Jobs = jobs;
        const TStudyOutcome outcome = RunStudy(request, full, nullptr, nullptr);
        std::fclose(full);
        EXPECT_EQ(outcome.End, TStudyEnd::Failed);
        EXPECT_EQ(outcome.Message, "Cannot write the study: No space left on device.");
        EXPECT_TRUE(NoChildLeft());
    }
}

// SIGTERM or SIGINT mid-study stops it: the outcome says so and which, the
// workers are gone, and the handlers before the study are back.
TEST(StudyRun, InterruptionStopsTheWorkers)
{
    for (int signal : {SIGTERM, SIGINT}) {
        for (int jobs : {1, 3}) {
            SCOPED_TRACE(std::to_string(jobs) + " workers, signal " + std::to_string(signal));
            struct sigaction before {};
            sigaction(signal, nullptr, &before);
            std::thread interrupter([signal] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                kill(getpid(), signal);
            });
            // Far more cases than run in the time before the signal.
            const TStudyRun run = RunToText(Sweep(ElC2, 1e-11L, 3e-11L, 10000000), Texts(), jobs);
            interrupter.join();
            EXPECT_EQ(run.Outcome.End, TStudyEnd::Interrupted);
            EXPECT_EQ(run.Outcome.Signal, signal);
            EXPECT_EQ(run.Outcome.Message, "Interrupted; the study is incomplete.");
            EXPECT_LT(Lines(run.Output).size(), 10000000u);
            EXPECT_TRUE(NoChildLeft());
            struct sigaction after {};
            sigaction(signal, nullptr, &after);
            EXPECT_EQ(after.sa_handler, before.sa_handler);
        }
    }
}

TEST(StudyRun, ProgressTextShowsCasesRateAndTimeLeft)
{
    EXPECT_EQ(ProgressText(0, 2000, 0), "[........................] 0/2000 cases");
    EXPECT_EQ(ProgressText(500, 2000, 2.0), "[######..................] 500/2000 cases, 250 cases/s, 0:00:06 left");
    EXPECT_EQ(ProgressText(2000, 2000, 4.0), "[########################] 2000/2000 cases, 500 cases/s, 0:00:00 left");
    EXPECT_EQ(ProgressText(1, 100000, 1.0), "[........................] 1/100000 cases, 1 cases/s, 27:46:39 left");
}

}  // namespace
