// The expansions that Plot logs for the default circuit, against the log of
// an independent model of the same circuit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "gj/gj.h"
#include "tests/support/log_lines.h"

namespace {

TEST(DefaultCircuitLog, SixExpansionsMatchTheIndependentModel)
{
    State = TAnalysisState{};
    THeadlessWindow window;
    InstallWindow(&window);
    ReadInputs();
    State.Verbose = true;
    BuildModel();
    EXPECT_FALSE(SystemAllocated());

    const std::vector<std::string> shown = ShownLines(window.Log);
    const std::vector<std::string> fixture = ReadLines(std::string(ZELVAR_FIXTURES) + "/default-plot.log");
    ASSERT_EQ(shown.size(), 54u) << "six expansions of three pairs each";
    ASSERT_GE(fixture.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], fixture[i]) << "line " << i + 1;
}

}  // namespace
