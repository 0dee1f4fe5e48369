// The expansions that Plot logs for the default circuit, against the log of
// an independent model of the same circuit.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/headless_window.h"
#include "gj/gj.h"

namespace {

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The log as it shows: an entry holding a line break shows as two lines.
std::vector<std::string> ShownLines(const std::vector<std::string>& entries)
{
    std::vector<std::string> lines;
    for (const std::string& entry : entries) {
        std::size_t start = 0;
        for (std::size_t brk; (brk = entry.find("\r\n", start)) != std::string::npos; start = brk + 2)
            lines.push_back(entry.substr(start, brk - start));
        lines.push_back(entry.substr(start));
    }
    return lines;
}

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

} // namespace
