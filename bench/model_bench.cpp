// The optimizer's unit of work, one model build (roots and six expansions),
// and the evaluation of the six outputs at one time.
#include <benchmark/benchmark.h>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"

namespace {

THeadlessWindow BenchWindow;

// The default circuit with the resistances given in ohms.
void LoadCircuit(Extended r1, Extended r2, Extended r3)
{
    State = TAnalysisState{};
    InstallWindow(&BenchWindow);
    ReadInputs();
    State.R1 = r1;
    State.R2 = r2;
    State.R3 = r3;
}

// Each build alternates between two values of C1 a part in a million apart,
// as an optimizer's tries do, so that every build finds new roots and solves
// its collocation system afresh.
void BuildModelOf(benchmark::State& state, Extended r1, Extended r2, Extended r3)
{
    LoadCircuit(r1, r2, r3);
    const Extended c1[2] = {State.C1, State.C1 * 1.000001L};
    int tryIndex = 0;
    for (auto _ : state) {
        State.C1 = c1[tryIndex];
        tryIndex ^= 1;
        BuildModel();
        benchmark::DoNotOptimize(State.Outputs[VC3].ResRe[1]);
        benchmark::ClobberMemory();
    }
}

void BM_BuildModelDefault(benchmark::State& state) { BuildModelOf(state, 0, 0, 0); }
void BM_BuildModelLossy(benchmark::State& state) { BuildModelOf(state, 3.0L, 5.0L, 2.0L); }

void BM_EvalOutputs(benchmark::State& state)
{
    LoadCircuit(3.0L, 5.0L, 2.0L);
    BuildModel();
    // A new time for every six, as a plot's samples come.
    const Extended times[2] = {6.28e-6L, 6.29e-6L};
    int sample = 0;
    for (auto _ : state) {
        const Extended t = times[sample];
        sample ^= 1;
        for (int a = VC1; a <= IL3; ++a)
            benchmark::DoNotOptimize(EvalOutput(a, t));
    }
}

}  // namespace

BENCHMARK(BM_BuildModelDefault)->Name("BM_BuildModel/default");
BENCHMARK(BM_BuildModelLossy)->Name("BM_BuildModel/lossy");
BENCHMARK(BM_EvalOutputs);
