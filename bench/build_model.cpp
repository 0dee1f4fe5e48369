// Model builds for an instruction profile: `build_model COUNT` makes COUNT
// builds of the lossy circuit of BM_BuildModel/lossy, alternating C1 as the
// benchmark does, so that callgrind's counts divided by COUNT are one build's
// (bench/x87_traffic.py). Linked without PIE, so that the profile's
// addresses are objdump's.
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    THeadlessWindow window;
    InstallWindow(&window);
    ReadInputs();
    State.R1 = 3.0L;
    State.R2 = 5.0L;
    State.R3 = 2.0L;
    const Extended c1[2] = {State.C1, State.C1 * 1.000001L};
    long double sum = 0;
    for (long i = 0; i < count; ++i) {
        State.C1 = c1[i & 1];
        BuildModel();
        sum += State.Outputs[VC3].ResRe[1].v;
    }
    std::printf("%ld builds, %.6Le\n", count, sum);
    return 0;
}
