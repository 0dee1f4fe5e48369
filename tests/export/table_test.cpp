#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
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

// Every name in the test's folder but kovrin.tab: temporary files left behind.
std::vector<std::string> Leftovers(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "kovrin.tab")
            names.push_back(entry.path().filename().string());
    return names;
}

const std::string OldTable = "t vc1 vc2 vc3 il1 il2 il3\r\n an older table\r\n";

// The export replaces whatever stands at the name with the new table and
// leaves alone what a link pointed to: nothing is written through the name.
struct TReplacedCase {
    const char* name;
    void (*prepare)(const fs::path& table);
};

class TableReplacesTest : public TableTest, public ::testing::WithParamInterface<TReplacedCase> {};

TEST_P(TableReplacesTest, WritesANewFileAtTheName)
{
    GetParam().prepare(Directory / "kovrin.tab");

    RunHandler(Button2Click);

    EXPECT_TRUE(Window.ErrorBoxes.empty()) << Window.ErrorBoxes.front();
    EXPECT_EQ(Window.Log.back(), Confirmation);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Directory / "kovrin.tab")));
    EXPECT_TRUE(Table() == ReadWhole(ZELVAR_FIXTURES "/default-kovrin.tab")) << "the table differs from the fixture";
    EXPECT_EQ(Leftovers(Directory), std::vector<std::string>{}) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, TableReplacesTest,
    ::testing::Values(
        TReplacedCase{"OlderTable", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << OldTable; }},
        TReplacedCase{"LinkToTheFullDevice", [](const fs::path& p) { fs::create_symlink("/dev/full", p); }},
        TReplacedCase{"LinkToAReadOnlyProcFile",
                      [](const fs::path& p) { fs::create_symlink("/proc/sys/kernel/ostype", p); }},
        TReplacedCase{"LinkIntoAMissingFolder",
                      [](const fs::path& p) { fs::create_symlink("/proc/zelvar-none/kovrin.tab", p); }},
        TReplacedCase{"LinkLoop", [](const fs::path& p) { fs::create_symlink("kovrin.tab", p); }},
        TReplacedCase{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }}),
    [](const ::testing::TestParamInfo<TReplacedCase>& row) { return std::string(row.param.name); });

// A link planted at the name does not redirect the export: the file it points
// to keeps its bytes.
TEST_F(TableTest, ALinkIsReplacedAndItsTargetKept)
{
    const fs::path victim = Directory / "victim.txt";
    std::ofstream(victim, std::ios::binary) << "another user's file";
    fs::create_symlink(victim, Directory / "kovrin.tab");

    RunHandler(Button2Click);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_FALSE(fs::is_symlink(Directory / "kovrin.tab"));
    EXPECT_EQ(Table().size(), 17027u);
    EXPECT_EQ(ReadWhole(victim), "another user's file");
}

TEST_F(TableTest, KeepsThePermissionBitsOfTheFileItReplaces)
{
    std::ofstream(Directory / "kovrin.tab", std::ios::binary) << OldTable;
    fs::permissions(Directory / "kovrin.tab", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    RunHandler(Button2Click);

    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(fs::status(Directory / "kovrin.tab").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The resource limits that a case lowers, restored after it.
class TableFailureTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &SavedFileSize), 0);
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &SavedFiles), 0);
        SavedXfsz = std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override
    {
        Restore();
        TableTest::TearDown();
    }

    // The limits and the folder's permissions as they were before the case.
    void Restore()
    {
        ::setrlimit(RLIMIT_FSIZE, &SavedFileSize);
        ::setrlimit(RLIMIT_NOFILE, &SavedFiles);
        std::signal(SIGXFSZ, SavedXfsz);
        if (fs::exists(Directory))
            fs::permissions(Directory, fs::perms::owner_all, fs::perm_options::add);
    }

    rlimit SavedFileSize{};
    rlimit SavedFiles{};
    void (*SavedXfsz)(int) = nullptr;
};

struct TFailureCase {
    const char* name;
    bool stopsRoot;  // false: root may write anyway, so the case is skipped for root
    void (*prepare)(const fs::path& folder);
    const char* message;
    // The case takes every free descriptor away, with which the undefined
    // behaviour sanitizer probes memory when it checks an object's type: it
    // would report every first check that follows.
    bool takesDescriptors = false;
};

void LowerLimit(int resource, rlim_t value)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(resource, &limit), 0);
    limit.rlim_cur = value;
    ASSERT_EQ(::setrlimit(resource, &limit), 0);
}

class TableFailsTest : public TableFailureTest, public ::testing::WithParamInterface<TFailureCase> {};

// The export stops with the error box for the system's error; the log has
// the expansions but no confirmation, and an older table stays whole.
TEST_P(TableFailsTest, StopsWithTheErrorBoxAndKeepsTheOldTable)
{
    if (!GetParam().stopsRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root writes anyway";
#ifdef ZELVAR_UBSAN
    if (GetParam().takesDescriptors)
        GTEST_SKIP() << "the sanitizer's type checks need descriptors (ReplaceFile's own test covers EMFILE)";
#endif
    std::ofstream(Directory / "kovrin.tab", std::ios::binary) << OldTable;
    GetParam().prepare(Directory);

    RunHandler(Button2Click);

    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{GetParam().message});
    ASSERT_FALSE(Window.Log.empty());
    EXPECT_EQ(Window.Log.front(), "");
    EXPECT_EQ(std::count(Window.Log.begin(), Window.Log.end(), Confirmation), 0);
    EXPECT_EQ(Window.Log.back(), "with t multiplied by   100000.000");
    Restore();
    EXPECT_EQ(Table(), OldTable);
    EXPECT_EQ(Leftovers(Directory), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TableFailsTest,
    ::testing::Values(
        // The file size limit is met midway through the table, as a full disk would be.
        TFailureCase{"FileSizeLimit", true, [](const fs::path&) { LowerLimit(RLIMIT_FSIZE, 4096); }, "I/O error 27."},
        // The lowest free descriptor is beyond the limit.
        TFailureCase{"TooManyOpenFiles", true,
                     [](const fs::path&) {
                         const int free = ::dup(0);
                         ::close(free);
                         LowerLimit(RLIMIT_NOFILE, static_cast<rlim_t>(free));
                     },
                     "Too many open files.", true},
        TFailureCase{
            "UnwritableFolder", false,
            [](const fs::path& folder) { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
            "File access denied."},
        TFailureCase{"ReadOnlyTable", false,
                     [](const fs::path& folder) { fs::permissions(folder / "kovrin.tab", fs::perms::owner_read); },
                     "File access denied."}),
    [](const ::testing::TestParamInfo<TFailureCase>& row) { return std::string(row.param.name); });

// For root, whom the system lets write any file, a read-only table is no
// failure: it is replaced, as opening it for writing would let root rewrite
// it, and stays read-only. (Other users are refused, above.)
TEST_F(TableFailureTest, RootReplacesAReadOnlyTable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write a read-only file";
    std::ofstream(Directory / "kovrin.tab", std::ios::binary) << OldTable;
    fs::permissions(Directory / "kovrin.tab", fs::perms::owner_read);
    RunHandler(Button2Click);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{});
    EXPECT_EQ(Window.Log.back(), Confirmation);
    EXPECT_NE(Table(), OldTable);
    EXPECT_EQ(fs::status(Directory / "kovrin.tab").permissions() & fs::perms::all, fs::perms::owner_read);
    EXPECT_EQ(Leftovers(Directory), std::vector<std::string>{});
}

// Failures that leave no older table to keep.
TEST_F(TableFailureTest, AFolderAtTheNameIsAccessDenied)
{
    fs::create_directory(Directory / "kovrin.tab");
    RunHandler(Button2Click);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"File access denied."});
    EXPECT_TRUE(fs::is_directory(Directory / "kovrin.tab"));
    EXPECT_EQ(Leftovers(Directory), std::vector<std::string>{});
}

TEST_F(TableFailureTest, ARemovedCurrentFolderIsAnInvalidFilename)
{
    fs::remove(Directory);
    RunHandler(Button2Click);
    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Invalid filename."});
    EXPECT_EQ(std::count(Window.Log.begin(), Window.Log.end(), Confirmation), 0);
}

// A circuit that grows without bound: R1 = -100 ohm over one second
// overflows in row 46. The rows before it never reach the file.
TEST_F(TableTest, AnArithmeticFaultMidwayKeepsTheOldTable)
{
    std::ofstream(Directory / "kovrin.tab", std::ios::binary) << OldTable;
    Window.Text(TEditBox::Er1) = "-100";
    Window.Text(TEditBox::Etmax) = "1";

    RunHandler(Button2Click);

    EXPECT_EQ(Window.ErrorBoxes, std::vector<std::string>{"Floating point overflow."});
    EXPECT_EQ(std::count(Window.Log.begin(), Window.Log.end(), Confirmation), 0);
    EXPECT_EQ(Table(), OldTable);
    EXPECT_EQ(Leftovers(Directory), std::vector<std::string>{});
}

}  // namespace
