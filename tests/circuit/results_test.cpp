// The machine-readable results: the CSV holds the waveforms of kovrin.tab at
// the same times, the JSON the figures of Plot's report, neither logs, and a
// fault leaves no result.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "circuit/results.h"
#include "export/table.h"
#include "plot/handlers.h"
#include "tests/support/log_lines.h"
#include "tests/support/numbers.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// The number after "key": in the object that follows "section":.
long double JsonNumber(const std::string& json, const std::string& section, const std::string& key)
{
    const std::size_t start = json.find("\"" + section + "\": ");
    EXPECT_NE(start, std::string::npos) << section;
    const std::size_t at = json.find("\"" + key + "\": ", start);
    EXPECT_NE(at, std::string::npos) << section << "." << key;
    return ReadMachineNumber(std::string_view(json).substr(at + key.size() + 4));
}

// The lossless default circuit, and one with losses in all three coils.
struct TCircuitCase {
    const char* Name;
    const char* R1;
    const char* R2;
    const char* R3;
};
const TCircuitCase Circuits[] = {{"default", "0", "0", "0"}, {"lossy", "5", "20", "100"}};

class ResultsTest : public ::testing::TestWithParam<TCircuitCase> {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        Window.Text(TEditBox::Er1) = GetParam().R1;
        Window.Text(TEditBox::Er2) = GetParam().R2;
        Window.Text(TEditBox::Er3) = GetParam().R3;
        InstallWindow(&Window);
        Home = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "zelvar-results-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        fs::current_path(Folder);
    }
    void TearDown() override
    {
        fs::current_path(Home);
        fs::remove_all(Folder);
        InstallWindow(nullptr);
    }

    THeadlessWindow Window;
    fs::path Home, Folder;
};

// Row by row the CSV is the table: the same times and the same values (to
// the table's 15 digits), the currents in amperes where the table's are
// times the R factor.
TEST_P(ResultsTest, CsvHoldsTheWaveformsOfKovrinTab)
{
    RunHandler(Button2Click);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    std::ifstream table("kovrin.tab", std::ios::binary);
    const std::string tab((std::istreambuf_iterator<char>(table)), {});

    Window.Log.clear();
    const TResult result = WaveformsCsv();
    const std::string& csv = result.Text;
    EXPECT_TRUE(result.Warnings.empty());
    EXPECT_TRUE(Window.Log.empty());
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    ASSERT_EQ(csv.back(), '\n');

    const std::vector<std::string> rows = Split(csv, '\n');
    const std::vector<std::string> tableRows = Split(tab, '\n');
    ASSERT_EQ(rows.size(), 101u);
    ASSERT_EQ(tableRows.size(), rows.size());
    EXPECT_EQ(rows[0], "t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A");
    const long double r = ReadNumber(Window.Text(TEditBox::Ert)).v;
    // 17 digits in the CSV, 15 in the table, whose currents are times the R
    // factor where the CSV's are amperes of their own expansion: each value
    // within 1e-14 of its column's largest.
    std::vector<std::vector<std::string>> fields, written;
    long double largest[7] = {};
    for (std::size_t k = 1; k < rows.size(); ++k) {
        fields.push_back(Split(rows[k], ','));
        ASSERT_EQ(fields.back().size(), 7u);
        std::istringstream tableFields(tableRows[k]);
        written.emplace_back(7);
        for (std::size_t f = 0; f < 7; ++f) {
            tableFields >> written.back()[f];
            largest[f] = std::max(largest[f], std::fabs(ReadMachineNumber(written.back()[f])));
        }
    }
    for (std::size_t k = 0; k < fields.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k + 1));
        for (std::size_t f = 0; f < 7; ++f) {
            const long double value = ReadMachineNumber(fields[k][f]);
            const long double asTable = f >= 4 ? value * r : value;
            EXPECT_LE(std::fabs(asTable - ReadMachineNumber(written[k][f])), largest[f] * 1e-14L)
                << fields[k][f] << " against " << written[k][f];
            EXPECT_EQ(fields[k][f].find(' '), std::string::npos);
        }
    }
}

// The rows are the plot's sample times, to every digit shown.
TEST_P(ResultsTest, CsvRowsAreAtThePlotsSampleTimes)
{
    Window.Text(TEditBox::Etmin) = "1e-6";
    Window.Text(TEditBox::Etmax) = "7e-6";
    Window.Text(TEditBox::Epts) = "600";
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    const std::vector<std::string> rows = Split(WaveformsCsv().Text, '\n');
    ASSERT_EQ(rows.size(), 601u);
    for (int k = 1; k <= 600; ++k)
        ASSERT_EQ(Split(rows[k], ',')[0], FormatSignificant(State.SampleTimes[k])) << k;
    EXPECT_EQ(Split(rows[1], ',')[0], "1e-06");
}

// The figures of the JSON, shown as the report shows them, are the report's.
TEST_P(ResultsTest, JsonHoldsTheFiguresOfPlotsReport)
{
    RunHandler(BplotClick);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    const std::vector<std::string> log = ShownLines(Window.Log);
    ASSERT_GE(log.size(), 18u);
    const std::vector<std::string> report(log.end() - 18, log.end());

    Window.Log.clear();
    const std::string json = PlotReportJson(false).Text;
    EXPECT_TRUE(Window.Log.empty());
    ASSERT_FALSE(json.empty());
    auto peak = [&json](const char* key) { return Extended(JsonNumber(json, "peak", key)); };
    auto energy = [&json](const char* key) { return Extended(JsonNumber(json, "energy_percent", key)); };
    const Extended milli = 1000;
    EXPECT_EQ(report[0], "At t=" + FormatFixed(12, 8, peak("t_s") / 1e-6L) + " us:");
    EXPECT_EQ(report[1], "VC3: " + FormatFixed(12, 8, peak("vc3_V")) + " V");
    EXPECT_EQ(report[2].substr(0, 17), "VC2: " + FormatFixed(12, 8, peak("vc2_V")));
    EXPECT_EQ(report[3].substr(0, 17), "VC1: " + FormatFixed(12, 8, peak("vc1_V")));
    EXPECT_EQ(report[4].substr(0, 17), "IL3: " + FormatFixed(12, 8, peak("il3_A") * milli));
    EXPECT_EQ(report[5].substr(0, 17), "IL2: " + FormatFixed(12, 8, peak("il2_A") * milli));
    EXPECT_EQ(report[6].substr(0, 17), "IL1: " + FormatFixed(12, 8, peak("il1_A") * milli));
    const char* const shares[8] = {"L1", "L2", "L3", "M12", "C1", "C2", "C3", "remaining"};
    for (int i = 0; i < 8; ++i) {
        const std::string& line = report[9 + i];
        EXPECT_EQ(line.substr(line.size() - 10), FormatFixed(8, 4, energy(shares[i])) + " %") << shares[i];
    }
    // These circuits' roots stand in the slots that the report divides in
    // order of frequency, so its ratio line shows the JSON's ratios too.
    const std::size_t ratios = json.find("\"resonance_ratio\": [1, ");
    ASSERT_NE(ratios, std::string::npos);
    std::size_t used = 0;
    const long double r2 = ReadMachineNumber(std::string_view(json).substr(ratios + 23), &used);
    const long double r3 = ReadMachineNumber(std::string_view(json).substr(ratios + 23 + used + 2));
    EXPECT_EQ(report[17], "Ratio of resonances: 1:" + FormatFixed(8, 4, r2) + ":" + FormatFixed(8, 4, r3));

    // The natural frequencies in rad/s: the normalized roots times the time scale.
    for (int j = 1; j <= 6; ++j) {
        const std::string root = "{\"re\": " + FormatSignificant(State.RootRe[j] * State.TimeScale)
                                 + ", \"im\": " + FormatSignificant(State.RootIm[j] * State.TimeScale) + "}";
        EXPECT_NE(json.find(root), std::string::npos) << root;
    }
}

INSTANTIATE_TEST_SUITE_P(Circuits, ResultsTest, ::testing::ValuesIn(Circuits),
                         [](const ::testing::TestParamInfo<TCircuitCase>& row) { return std::string(row.param.Name); });

class ResultsFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        InstallWindow(&Window);
    }
    void TearDown() override { InstallWindow(nullptr); }

    THeadlessWindow Window;
};

TEST_F(ResultsFaultTest, AFaultLeavesNoResult)
{
    // A coupling of 1 fails the model itself.
    Window.Text(TEditBox::Ek12) = "1";
    EXPECT_THROW(WaveformsCsv(), TArithmeticFault);
    EXPECT_THROW(PlotReportJson(false), TArithmeticFault);
    EXPECT_TRUE(Window.Log.empty());
}

TEST_F(ResultsFaultTest, JsonGivesTheTextsAsJsonStrings)
{
    Window.Text(TEditBox::Evc1) = "1\t\"x\"\\";
    Window.Text(TEditBox::Etmax) = "15e-6\xB5";  // Latin-1, as the boxes hold it
    const std::string json = PlotReportJson(false).Text;
    EXPECT_NE(json.find("\"vc1\": \"1\\u0009\\\"x\\\"\\\\\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"tmax\": \"15e-6\xC2\xB5\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"inputs\": {\"C1\": \"1e-9\", \"L1\": \"1833.3333333333e-6\""), 4u) << json;
}

}  // namespace
