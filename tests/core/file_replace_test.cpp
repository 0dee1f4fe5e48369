// Writing a file whole or not at all: what the target becomes, what is kept
// on a failure, and that no temporary file stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_replace.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a fresh folder under /tmp, calls ReplaceFile or WriteNamedFile, and compares
// the returned errno value, 0 for success, with what then stands on disk. ReplaceFile puts a
// regular file at the name itself, even where a link or a FIFO stood, while WriteNamedFile follows
// links and writes through devices and FIFOs. Temporary files show up as extra names in the
// folder. Tests that change the umask, a resource limit or a signal's handling restore it right
// after the call, since the whole process shares these.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A missing or empty file inserts nothing and yields an empty string, so a comparison with
    // nonempty text also proves that the file exists.
    text << in.rdbuf();
    return text.str();
}

// The unnamed stream closes at the end of the statement, so the text is in the file before the
// caller goes on.
void WriteWhole(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char name[] = "/tmp/zelvar-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        Folder = name;
        // Only the path is set; each test decides what stands there, if anything.
        Target = Folder / "kovrin.tab";
    }
    void TearDown() override
    {
        // A test may have taken write permission from the folder, and without it remove_all could
        // not delete the entries.
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Folder);
    }

    // Every name in the folder but the target's: temporary files left behind.
    std::vector<std::string> Leftovers() const
    {
        // Names that a test creates itself are listed too, so only tests that add nothing beside
        // the target can ask for an empty list.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder))
            if (entry.path().filename() != Target.filename())
                names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path Folder;
    fs::path Target;
};

TEST_F(ReplaceFileTest, CreatesANewFileWithTheUmasksBits)
{
    // Fixed here because the expected mode depends on it: 0666 without the bits of 022 is 0644.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(ReplaceFile(Target.string(), "abc\r\n"), 0);
    ::umask(mask);
    EXPECT_EQ(ReadWhole(Target), "abc\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(Target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ReplaceFileTest, KeepsTheBitsOfTheFileItReplaces)
{
    WriteWhole(Target, "old");
    ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
    EXPECT_EQ(ReplaceFile(Target.string(), "new"), 0);
    EXPECT_EQ(ReadWhole(Target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(Target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A read-only file is refused as opening it for writing would refuse it: for
// every user but root, who may write it and so replaces it, keeping its bits.
TEST_F(ReplaceFileTest, AReadOnlyFileIsRefusedAsOpeningItWouldBe)
{
    WriteWhole(Target, "old");
    ASSERT_EQ(::chmod(Target.c_str(), 0444), 0);
    // A rename needs write permission on the folder alone and would replace a read-only file, so
    // the refusal has to come from a check of the file itself. access tells which outcome applies
    // to the user running the test.
    const bool writable = ::access(Target.c_str(), W_OK) == 0;
    EXPECT_EQ(ReplaceFile(Target.string(), "new"), writable ? 0 : EACCES);
    EXPECT_EQ(ReadWhole(Target), writable ? "new" : "old");
    struct stat st {};
    ASSERT_EQ(::stat(Target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ReplaceFileTest, ReplacesASymbolicLinkAndLeavesItsTargetAlone)
{
    const fs::path victim = Folder / "victim";
    WriteWhole(victim, "precious");
    fs::create_symlink(victim, Target);
    EXPECT_EQ(ReplaceFile(Target.string(), "table"), 0);
    // Reading Target would give "table" through a surviving link as well, so the link's absence is
    // checked separately.
    EXPECT_FALSE(fs::is_symlink(Target));
    EXPECT_EQ(ReadWhole(Target), "table");
    EXPECT_EQ(ReadWhole(victim), "precious");
}

TEST_F(ReplaceFileTest, ReplacesAFifoWithoutWaitingForAReader)
{
    // Opening a FIFO for writing blocks until a reader opens it; code that opened the target would
    // hang here.
    ASSERT_EQ(::mkfifo(Target.c_str(), 0644), 0);
    EXPECT_EQ(ReplaceFile(Target.string(), "table"), 0);
    EXPECT_TRUE(fs::is_regular_file(Target));
    EXPECT_EQ(ReadWhole(Target), "table");
}

// Longer than the 255 bytes that a name may have.
const std::string LongNameText(300, 'k');
// Points into LongNameText, which is defined above it and so initialised first, and which lasts as
// long as the rows that keep this pointer.
const char* const LongName = LongNameText.c_str();

struct TRefusalCase {
    const char* Name;
    // A plain function pointer suffices because the rows' lambdas capture nothing.
    void (*Prepare)(const fs::path& folder, const fs::path& target);
    const char* Path;  // relative to the folder; the target when empty
    int Error;
};

std::string RefusalName(const ::testing::TestParamInfo<TRefusalCase>& param) { return param.param.Name; }

class ReplaceFileRefusal : public ReplaceFileTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(ReplaceFileRefusal, ReportsTheErrorAndLeavesNothingBehind)
{
    const TRefusalCase& c = GetParam();
    c.Prepare(Folder, Target);
    const fs::path path = *c.Path ? Folder / c.Path : Target;
    EXPECT_EQ(ReplaceFile(path.string(), "table"), c.Error);
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
    // The list need not be empty, as the FileAsFolder row puts "plain" there. rfind from position
    // 0 can match only at the start, which makes this a prefix test.
    for (const std::string& name : Leftovers())
        EXPECT_NE(name.rfind(".kovrin.tab.", 0), 0u) << "temporary file left: " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReplaceFileRefusal,
    ::testing::Values(
        TRefusalCase{"Folder", [](const fs::path&, const fs::path& file) { fs::create_directory(file); }, "", EISDIR},
        TRefusalCase{"NoFolder", [](const fs::path&, const fs::path&) {}, "none/kovrin.tab", ENOENT},
        TRefusalCase{"FileAsFolder", [](const fs::path& dir, const fs::path&) { WriteWhole(dir / "plain", ""); },
                     "plain/kovrin.tab", ENOTDIR},
        TRefusalCase{"NameTooLong", [](const fs::path&, const fs::path&) {}, LongName, ENAMETOOLONG}),
    RefusalName);

TEST_F(ReplaceFileTest, AFolderWithoutWritePermissionKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    WriteWhole(Target, "old");
    // Reading and searching stay allowed, so the old file can still be checked, but no new name
    // can be created in the folder.
    fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ReplaceFile(Target.string(), "new"), EACCES);
    EXPECT_EQ(ReadWhole(Target), "old");
}

// A write that fails midway (here at the file size limit, as on a full disk)
// keeps the old file whole and removes the partial one.
TEST_F(ReplaceFileTest, AFailedWriteKeepsTheOldFileWhole)
{
    WriteWhole(Target, "old table");
    const std::string contents(64 * 1024, 'x');
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
    // EFBIG.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so raising it again needs no privilege. Of the 65536 bytes, 4096
    // fit before the failure.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept in a variable so that the limit is lifted before gtest may have to write a message.
    const int error = ReplaceFile(Target.string(), contents);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadWhole(Target), "old table");
    EXPECT_TRUE(Leftovers().empty());
}

// No descriptor left for the temporary file: the old file stays.
TEST_F(ReplaceFileTest, TooManyOpenFilesKeepsTheOldFile)
{
    WriteWhole(Target, "old table");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free number, and the limit is one above the highest number allowed.
    // With 0 to 2 open, free is 3, and a limit of 3 leaves no number for another file.
    const int free = ::dup(0);
    ASSERT_GE(free, 0);
    ::close(free);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(free);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const int error = ReplaceFile(Target.string(), "new table");
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(error, EMFILE);
    EXPECT_EQ(ReadWhole(Target), "old table");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ReplaceFileTest, ConcurrentWritersLeaveOneWholeFile)
{
    std::vector<std::string> contents;
    // Each text repeats one letter over 200 KiB, so a mixture of two writers' data equals none of
    // them.
    for (char c : {'a', 'b', 'c', 'd'})
        contents.emplace_back(200 * 1024, c);
    std::vector<std::thread> writers;
    // -1 marks a writer that has not called yet; the loop goes on past it and past 0, and stops at
    // the first error so that this is the value kept. Each thread touches only its own element.
    std::vector<int> errors(contents.size(), -1);
    for (std::size_t i = 0; i < contents.size(); ++i)
        writers.emplace_back([&, i] {
            for (int round = 0; round < 10 && errors[i] <= 0; ++round)
                errors[i] = ReplaceFile(Target.string(), contents[i]);
        });
    for (std::thread& writer : writers)
        writer.join();
    for (int error : errors)
        EXPECT_EQ(error, 0);
    const std::string result = ReadWhole(Target);
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end())
        << "a mixed file of " << result.size() << " bytes";
    EXPECT_TRUE(Leftovers().empty());
}

class WriteNamedFileTest : public ReplaceFileTest {};

TEST_F(WriteNamedFileTest, ReplacesAPlainFileWhole)
{
    WriteWhole(Target, "old");
    EXPECT_EQ(WriteNamedFile(Target.string(), "new"), 0);
    EXPECT_EQ(ReadWhole(Target), "new");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(WriteNamedFileTest, ReplacesTheFileThatLinksLeadToAndKeepsTheLinks)
{
    const fs::path file = Folder / "sub" / "picture.png";
    fs::create_directory(Folder / "sub");
    WriteWhole(file, "old");
    // This link is relative and resolves from its own folder, while the next one is absolute, so
    // the chain covers both kinds.
    fs::create_symlink("sub/picture.png", Folder / "first");
    fs::create_symlink(Folder / "first", Target);
    EXPECT_EQ(WriteNamedFile(Target.string(), "new"), 0);
    EXPECT_TRUE(fs::is_symlink(Target));
    EXPECT_TRUE(fs::is_symlink(Folder / "first"));
    EXPECT_EQ(ReadWhole(file), "new");
}

TEST_F(WriteNamedFileTest, ADanglingLinkGetsItsFileCreated)
{
    // The file has to appear beside the link, not in the process's working directory.
    fs::create_symlink("made.png", Target);
    EXPECT_EQ(WriteNamedFile(Target.string(), "new"), 0);
    EXPECT_TRUE(fs::is_symlink(Target));
    EXPECT_EQ(ReadWhole(Folder / "made.png"), "new");
}

TEST_F(WriteNamedFileTest, WritesThroughADeviceAndReportsItsError)
{
    EXPECT_EQ(WriteNamedFile("/dev/null", "bytes"), 0);
    // Every write to /dev/full fails with ENOSPC, so the error shows that the bytes went to the
    // device; the next check shows that its node was not replaced.
    EXPECT_EQ(WriteNamedFile("/dev/full", "bytes"), ENOSPC);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    fs::create_symlink("/dev/full", Target);
    EXPECT_EQ(WriteNamedFile(Target.string(), "bytes"), ENOSPC);
    EXPECT_TRUE(fs::is_symlink(Target));
}

TEST_F(WriteNamedFileTest, WritesThroughAFifoToItsReader)
{
    ASSERT_EQ(::mkfifo(Target.c_str(), 0644), 0);
    std::string received;
    // Opening either end of a FIFO waits for the other, so the reader needs its own thread. It
    // reads until the writing end is closed, and join has to come before received is looked at.
    std::thread reader([&] { received = ReadWhole(Target); });
    EXPECT_EQ(WriteNamedFile(Target.string(), "through the pipe"), 0);
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(Target));
}

TEST_F(WriteNamedFileTest, AFolderIsRefused) { EXPECT_EQ(WriteNamedFile(Folder.string(), "bytes"), EISDIR); }

TEST_F(WriteNamedFileTest, ALinkLoopIsRefused)
{
    // The relative target is the link's own name, so following it leads back to itself.
    fs::create_symlink("kovrin.tab", Target);
    EXPECT_EQ(WriteNamedFile(Target.string(), "bytes"), ELOOP);
}

}  // namespace
