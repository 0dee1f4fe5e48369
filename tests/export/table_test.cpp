#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "export/table.h"

namespace {

namespace fs = std::filesystem;

const char* const Confirmation = "Table written in file kovrin.tab";

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test runs in a directory of its own, which it leaves as it found it.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        InstallWindow(&Window);
        Home = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "zelvar-table-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Directory = pattern;
        fs::current_path(Directory);
    }
    void TearDown() override
    {
        fs::current_path(Home);
        fs::remove_all(Directory);
        InstallWindow(nullptr);
    }

    std::string Table() const { return ReadWhole(Directory / "kovrin.tab"); }

    // The log as text, an entry holding CR LF showing as two lines.
    std::string LogText() const
    {
        std::string text;
        for (const std::string& entry : Window.Log) {
            for (char c : entry)
                if (c != '\r')
                    text += c;
            text += '\n';
        }
        return text;
    }

    THeadlessWindow Window;
    fs::path Home;
    fs::path Directory;
};

TEST_F(TableTest, DefaultCircuitMatchesTheFixture)
{
    RunHandler(Button2Click);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    std::string table = Table();
    EXPECT_EQ(table.size(), 17027u);
    EXPECT_TRUE(table == ReadWhole(ZELVAR_FIXTURES "/default-kovrin.tab")) << "the table differs from the fixture";
    EXPECT_EQ(table.substr(0, 27), "t vc1 vc2 vc3 il1 il2 il3\r\n");
    EXPECT_EQ(table.substr(27, 24), " 0.00000000000000E+0000 ");
    EXPECT_EQ(table.substr(27 + 170, 24), " 1.51515151515152E-0007 ");
    EXPECT_EQ(table.substr(27 + 99 * 170, 24), " 1.50000000000000E-0005 ");
    EXPECT_EQ(table.substr(table.size() - 3), " \r\n");

    // An empty line, the six expansions, then the confirmation last.
    EXPECT_EQ(LogText(), ReadWhole(ZELVAR_FIXTURES "/default-table.log"));
    EXPECT_EQ(Window.Log.front(), "");
    EXPECT_EQ(Window.Log.back(), Confirmation);
    EXPECT_TRUE(State.Verbose);
    EXPECT_FALSE(State.DrawFrame);
}

struct TPointsCase {
    const char* points;
    std::size_t rows;
};

class TablePointsTest : public TableTest, public ::testing::WithParamInterface<TPointsCase> {};

TEST_P(TablePointsTest, OneRowPerSample)
{
    Window.Text(TEditBox::Epts) = GetParam().points;

    RunHandler(Button2Click);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    std::string table = Table();
    ASSERT_EQ(table.size(), 27 + 170 * GetParam().rows);
    for (std::size_t row = 0; row < GetParam().rows; ++row) {
        std::size_t at = 27 + 170 * row;
        ASSERT_EQ(table.substr(at + 168, 2), "\r\n") << "row " << row + 1;
        for (int field = 0; field < 7; ++field) {
            const char* text = table.data() + at + 24 * field;
            ASSERT_EQ(text[2], '.');
            ASSERT_EQ(text[17], 'E');
            ASSERT_EQ(text[23], ' ');
        }
    }
    EXPECT_EQ(table.substr(27, 23), " 0.00000000000000E+0000");
    EXPECT_EQ(table.substr(table.size() - 170, 23), " 1.50000000000000E-0005");
}

INSTANTIATE_TEST_SUITE_P(Points, TablePointsTest,
                         ::testing::Values(TPointsCase{"2", 2}, TPointsCase{"1", 2}, TPointsCase{"600", 600},
                                           TPointsCase{"1000", 600}));

TEST_F(TableTest, ShorterExportReplacesALongerOne)
{
    Window.Text(TEditBox::Epts) = "600";
    RunHandler(Button2Click);
    ASSERT_EQ(Table().size(), 102027u);

    Window.Text(TEditBox::Epts) = "2";
    RunHandler(Button2Click);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(Table().size(), 367u);
}

struct TFailureCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // makes kovrin.tab unwritable
    const char* message;
};

class TableFailureTest : public TableTest, public ::testing::WithParamInterface<TFailureCase> {};

// Failures that stop root too, since CI runs as root.
TEST_P(TableFailureTest, StopsWithTheErrorBox)
{
    GetParam().prepare(Directory / "kovrin.tab");

    RunHandler(Button2Click);

    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{GetParam().message});
    ASSERT_FALSE(Window.Log.empty());
    EXPECT_EQ(Window.Log.front(), "");
    EXPECT_EQ(std::count(Window.Log.begin(), Window.Log.end(), Confirmation), 0);
    EXPECT_EQ(Window.Log.back(), "with t multiplied by   100000.000");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TableFailureTest,
    ::testing::Values(
        TFailureCase{"Directory", [](const fs::path& p) { fs::create_directory(p); }, "File access denied."},
        TFailureCase{"FullDisk", [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, "I/O error 112."},
        TFailureCase{"ReadOnlyProcFile", [](const fs::path& p) { fs::create_symlink("/proc/sys/kernel/ostype", p); },
                     "File access denied."},
        TFailureCase{"MissingProcFolder",
                     [](const fs::path& p) { fs::create_symlink("/proc/zelvar-none/kovrin.tab", p); },
                     "Invalid filename."},
        TFailureCase{"SymlinkLoop", [](const fs::path& p) { fs::create_symlink("kovrin.tab", p); },
                     "Invalid filename."}),
    [](const ::testing::TestParamInfo<TFailureCase>& row) { return std::string(row.param.name); });

}  // namespace
