// A study's throughput: a sweep of 2,000 lossy cases at 100 points, in cases
// per second, in this process (1 worker) and on worker processes up to
// every core. The rows go to /dev/null; the time is the wall clock, since
// the workers' time is not this process's. And one case with its row, the
// unit of that work, on the lossy sweep and on the lossless one; the
// sensitivities of all ten elements with their error estimates, in this
// process; every corner of a box of all ten elements (1,024 cases) on 1 and 4
// workers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>

#include "core/processors.h"
#include "study/sensitivity.h"
#include "study/study.h"
#include "study/study_run.h"

namespace {

constexpr int SweepCases = 2000;

TStudyRequest LossySweep(int jobs, bool lossy = true)
{
    TStudyRequest request;
    for (int i = 0; i < EditBoxCount; ++i) {
        // The losses of BM_BuildModel/lossy; Points stays at its default of 100.
        const auto box = static_cast<TEditBox>(i);
        const char* text = !lossy                 ? EditBoxDefaults[i]
                           : box == TEditBox::Er1 ? "3"
                           : box == TEditBox::Er2 ? "5"
                           : box == TEditBox::Er3 ? "2"
                                                  : EditBoxDefaults[i];
        request.Base[i] = std::string(text);
    }
    request.Study.Kind = TStudyKind::Sweep;
    request.Study.Element = 3;  // C2
    request.Study.From = 10e-12L;
    request.Study.To = 30e-12L;
    request.Study.Count = SweepCases;
    request.Jobs = jobs;
    return request;
}

// Runs the study at every iteration, its rows to /dev/null.
void TimeStudy(benchmark::State& state, const TStudyRequest& request)
{
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        const TStudyOutcome outcome = RunStudy(request, out, nullptr, nullptr);
        if (outcome.End != TStudyEnd::Done) {
            state.SkipWithError(outcome.Message.c_str());
            break;
        }
    }
    std::fclose(out);
}

void BM_Study(benchmark::State& state)
{
    TimeStudy(state, LossySweep(static_cast<int>(state.range(0))));
    state.counters["cases_per_s"] = benchmark::Counter(static_cast<double>(SweepCases),
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StudyCase(benchmark::State& state)
{
    const TStudyRequest request = LossySweep(1, state.range(0) != 0);
    std::int64_t index = 0;
    for (auto _ : state) {
        const TCaseRecord record = RunCase(request.Study, request.Base, index);
        benchmark::DoNotOptimize(FormatStudyRow(request.Study, record));
        index = (index + 1) % SweepCases;
    }
    state.counters["cases_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

// The rows of the ten sensitivities of the lossy circuit, ranked, as the
// sensitivity action writes them.
void BM_Sensitivity(benchmark::State& state)
{
    const TStudyRequest request = LossySweep(1);
    TStudy study;
    study.Kind = TStudyKind::Sensitivity;
    for (int e = 0; e < ElementCount; ++e)
        study.Elements.push_back(e);
    study.Count = ElementCount;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatSensitivity(study, RunSensitivity(request.Base, study.Elements)));
}

// Every corner of the lossy circuit with all ten elements spread (the
// losses by an ohm), rows to /dev/null.
void BM_WorstCase(benchmark::State& state)
{
    TStudyRequest request = LossySweep(static_cast<int>(state.range(0)));
    request.Study = TStudy{};
    request.Study.Kind = TStudyKind::WorstCase;
    for (int e = 0; e < ElementCount; ++e) {
        request.Study.Spread[e] = e % 3 == 2 && e < ElementCount - 1 ? 1 : 2;
        request.Study.AbsoluteSpread[e] = e % 3 == 2 && e < ElementCount - 1;
    }
    request.Study.Count = std::int64_t{1} << ElementCount;
    TimeStudy(state, request);
}

// 1, 2, 4 and 8 workers as far as there are cores, and every core.
void WorkerCounts(benchmark::internal::Benchmark* benchmark)
{
    std::set<int> counts;
    for (int jobs = 1; jobs <= 8 && jobs <= AvailableProcessors(); jobs *= 2)
        counts.insert(jobs);
    counts.insert(AvailableProcessors());
    for (int jobs : counts)
        benchmark->Arg(jobs);
}

}  // namespace

BENCHMARK(BM_StudyCase)->ArgName("lossy")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Study)->ArgName("jobs")->Apply(WorkerCounts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sensitivity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstCase)->ArgName("jobs")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
