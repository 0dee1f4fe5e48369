// Circuit files: what is written, that it reads back to the same settings
// byte for byte, what reading accepts, every refusal with its file and line,
// and that a failed write keeps the old file whole.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "circuit/circuit_file.h"
#include "core/file_replace.h"

namespace {

namespace fs = std::filesystem;

// Binary mode brings line ends and odd bytes through unchanged. A file that cannot be opened reads
// as an empty string, so a missing file shows up as a mismatch in the caller's comparison.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete on return. An existing file is cut to nothing first.
void WriteWhole(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The settings after reading contents onto `start`; fails the test on a refusal.
TCircuit Read(const std::string& contents, TCircuit start = DefaultCircuit())
{
    // Lines are applied in file order, so a name given twice ends with its later text. The checks
    // are EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
    std::string error;
    const std::vector<TCircuitLine> lines = ParseCircuit(contents, "my.zelvar", error);
    EXPECT_EQ(error, "");
    for (const TCircuitLine& line : lines)
        EXPECT_EQ(ApplySetting(start, line.Setting, line.Text), "");
    return start;
}

// Part by part, so that a failure shows which group of settings differs and the remaining groups
// are still compared.
void ExpectSame(const TCircuit& a, const TCircuit& b)
{
    EXPECT_EQ(a.EditTexts, b.EditTexts);
    EXPECT_EQ(a.Selected, b.Selected);
    EXPECT_EQ(a.Criterion, b.Criterion);
    EXPECT_EQ(a.DesignTexts, b.DesignTexts);
}

// Every setting away from its default, with texts that a reformatting would
// change: blanks at either end, "=", "#", a misread text, non-ASCII UTF-8.
TCircuit Unusual()
{
    TCircuit circuit = DefaultCircuit();
    // The tab in "0.1\t" is the one control character here; the writer takes it, while line
    // breaks, NUL and escape are refused.
    const char* const texts[EditBoxCount] = {
        " 1e-9",    "1833.3333333333e-6 ",
        "5",        "2,2e-9",
        "15us",     "=3",
        "#10e-12",  "1e-1=",
        "0.000",    "0.674",
        "\xC2\xB5", "1E3",
        "",         "15e-6",
        "-11.0",    "+11",
        "x1F",      "0.1\t",
        "1e-3",     "\xCE\xA9",
    };
    for (int i = 0; i < EditBoxCount; ++i)
        circuit.EditTexts[i] = texts[i];
    // The flags follow the element order C1, L1, R1, C2, L2, R2, C3, L3, R3, K12, so 0, 3, 4 and 9
    // select C1, C2, L2 and K12.
    circuit.Selected = {true, false, false, true, true, false, false, false, false, true};
    circuit.Criterion = 3;
    // In the order K, L, M, C1, L3, C3. None of the first three holds a colon, so they still go
    // out as one mode line, blanks included.
    circuit.DesignTexts = {"1", " 4", "5 ", "2e-9", "50e-3", "10e-12 "};
    return circuit;
}

TEST(CircuitFile, WritesEverySettingByItsName)
{
    std::string error;
    // The whole file is pinned, order included. With nothing selected the select line is still
    // written, empty, so that reading it can clear a selection.
    EXPECT_EQ(FormatCircuit(DefaultCircuit(), error),
              "# Zelvar circuit\n"
              "C1=1e-9\nL1=1833.3333333333e-6\nR1=0\nC2=21.3333333333e-12\nL2=83.3333333333e-3\nR2=0\n"
              "C3=10e-12\nL3=100e-3\nR3=0\nk12=0.6741998625\nvc1=1\nrfactor=1000\ntmin=0\ntmax=15e-6\n"
              "vmin=-11\nvmax=11\npoints=100\ntol1=0.1\ntol2=0.001\nattempts=10\n"
              "select=\ncriterion=0\nmode=1:2:3\ndesign-c1=1e-9\ndesign-l3=100e-3\ndesign-c3=10e-12\n");
    EXPECT_EQ(error, "");
}

TEST(CircuitFile, ReadsBackEverySettingByteForByte)
{
    const TCircuit circuit = Unusual();
    std::string error;
    const std::string file = FormatCircuit(circuit, error);
    ASSERT_EQ(error, "");
    ExpectSame(Read(file), circuit);
    // And again, from another start: the file leaves nothing to the start.
    TCircuit other = DefaultCircuit();
    // Starting with every element selected shows that reading clears flags as well as setting
    // them: only the four named in the file may remain.
    other.Selected.fill(true);
    other.Criterion = 1;
    ExpectSame(Read(file, other), circuit);
    // The same file once more from what it read.
    EXPECT_EQ(FormatCircuit(Read(file), error), file);
}

// A mode text holding ":" cannot stand in "mode=K:L:M": its boxes are
// written one by one under their control names.
TEST(CircuitFile, WritesTheModeBoxesOneByOneWhenATextHoldsAColon)
{
    TCircuit circuit = DefaultCircuit();
    // Joined, the three boxes would give "mode=1:2:5:3", four parts in which the reader could not
    // tell the text's own colon from the separators.
    circuit.DesignTexts[static_cast<int>(TDesignBox::El)] = "2:5";
    std::string error;
    const std::string file = FormatCircuit(circuit, error);
    // The line breaks at both ends of the searched text make sure that these are three whole
    // lines, next to each other and in this order.
    EXPECT_NE(file.find("\nEk=1\nEl=2:5\nEm=3\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("mode="), std::string::npos);
    ExpectSame(Read(file), circuit);
}

TEST(CircuitFile, RefusesToWriteATextThatCannotStandOnItsLine)
{
    // The explicit length keeps the NUL inside the string; built from the bare literal it would
    // end after "a" and be a valid text.
    const std::string texts[] = {"1e-9\n", "1\r", std::string("a\0b", 3), "\x1b[0m"};
    for (const std::string& text : texts) {
        TCircuit circuit = DefaultCircuit();
        circuit.EditTexts[static_cast<int>(TEditBox::Etmax)] = text;
        std::string error;
        EXPECT_EQ(FormatCircuit(circuit, error), "");
        EXPECT_EQ(error, "the text of tmax holds a line break or another control character");
    }
}

TEST(CircuitFile, ReadsControlNamesAnyCaseCommentsAndBlankLines)
{
    // The byte order mark, the CR of a CR LF and the blanks around a name are dropped, but a blank
    // after "=" belongs to the text. The first "=" ends the name, so "R1=a = b" gives "a = b", and
    // "#" opens a comment only at the start of a line.
    const TCircuit read = Read("\xEF\xBB\xBF# a circuit from the lab\r\n"
                               "\r\n"
                               "   # indented comment\n"
                               "  ec1 = 2e-9\n"
                               "ERT=500\r\n"
                               "\t\n"
                               "Etmax=20e-6\n"
                               "TMAX=25e-6\n"  // the later line wins
                               "lbelemento=c2,l2\n"
                               "RGopt=1\n"
                               "MODE=1:4:5\n"
                               "Design-C1=#not a comment\n"
                               "R1=a = b\n"
                               "Em=7");  // no line end at the end
    TCircuit expected = DefaultCircuit();
    expected.EditTexts[static_cast<int>(TEditBox::Ec1)] = " 2e-9";
    expected.EditTexts[static_cast<int>(TEditBox::Ert)] = "500";
    expected.EditTexts[static_cast<int>(TEditBox::Etmax)] = "25e-6";
    expected.EditTexts[static_cast<int>(TEditBox::Er1)] = "a = b";
    expected.Selected[3] = expected.Selected[4] = true;
    expected.Criterion = 1;
    // "MODE=1:4:5" fills K, L and M with 1, 4 and 5, then the last line replaces M alone with 7.
    expected.DesignTexts = {"1", "4", "7", "#not a comment", "100e-3", "10e-12"};
    ExpectSame(read, expected);
}

// A file that names only some settings leaves the others as they are.
TEST(CircuitFile, ASettingLeftOutKeepsItsText)
{
    TCircuit start = Unusual();
    // Read works on its own copy, so start is still the circuit from before and can be turned into
    // the expected one by changing C1.
    const TCircuit read = Read("C1=3e-9\n", start);
    start.EditTexts[0] = "3e-9";
    ExpectSame(read, start);
    ExpectSame(Read(""), DefaultCircuit());
    ExpectSame(Read("# nothing but a comment\n\n"), DefaultCircuit());
}

// Contents is a std::string because one case holds a NUL byte; Why also becomes the name of the
// test.
struct TRefusalCase {
    const char* Why;
    std::string Contents;
    const char* Message;
};

// gtest finds this by argument lookup and shows the short reason instead of dumping the struct.
void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Why; }

class CircuitFileRefusal : public ::testing::TestWithParam<TRefusalCase> {};

// Nothing is returned from a refused file, whatever lines before the wrong
// one were right, and the message names the file and the line.
TEST_P(CircuitFileRefusal, NamesTheFileAndLine)
{
    std::string error;
    const std::vector<TCircuitLine> lines = ParseCircuit(GetParam().Contents, "my.zelvar", error);
    EXPECT_EQ(error, GetParam().Message);
    EXPECT_TRUE(lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, CircuitFileRefusal,
    ::testing::Values(
        TRefusalCase{"unknown setting", "# lab\nC1=1e-9\nL1=1e-3\n\nR1=0\nC2=1e-11\nC4=1\n",
                     "my.zelvar:7: unknown setting 'C4'"},
        TRefusalCase{"no equals sign", "C1=1e-9\nC2 1e-11\n", "my.zelvar:2: 'C2 1e-11' is not name=text"},
        TRefusalCase{"empty name", "=5\n", "my.zelvar:1: unknown setting ''"},
        TRefusalCase{"an option's dashes", "--C1=1e-9\n", "my.zelvar:1: unknown setting '--C1'"},
        TRefusalCase{"the Update tick", "no-update=1\n", "my.zelvar:1: unknown setting 'no-update'"},
        TRefusalCase{"unknown element", "select=C2,X9\n",
                     "my.zelvar:1: select: unknown element 'X9' (the elements are C1, L1, R1, C2, L2, R2, C3, L3, "
                     "R3, K12)"},
        TRefusalCase{"criterion out of range", "C1=1\nRGopt=4\n", "my.zelvar:2: RGopt: '4' is not 0, 1, 2 or 3"},
        TRefusalCase{"empty criterion", "criterion=\n", "my.zelvar:1: criterion: '' is not 0, 1, 2 or 3"},
        TRefusalCase{"mode of two numbers", "mode=1:2\n", "my.zelvar:1: mode: '1:2' is not K:L:M"},
        TRefusalCase{"not UTF-8", "C1=1e-9\nC2=\xB5\n",
                     "my.zelvar:2: not a line of UTF-8 text (a control character or a byte that is not UTF-8)"},
        TRefusalCase{"overlong UTF-8", "C1=\xC0\xB1\n",
                     "my.zelvar:1: not a line of UTF-8 text (a control character or a byte that is not UTF-8)"},
        TRefusalCase{"a NUL byte", std::string("C1=1\0e-9\n", 9),
                     "my.zelvar:1: not a line of UTF-8 text (a control character or a byte that is not UTF-8)"},
        TRefusalCase{"a lone carriage return", "C1=1e-9\rC2=2e-11\n",
                     "my.zelvar:1: not a line of UTF-8 text (a control character or a byte that is not UTF-8)"}),
    [](const ::testing::TestParamInfo<TRefusalCase>& row) {
        // gtest allows only letters, digits and underscores in a test name, so "an option's
        // dashes" becomes "an_option_s_dashes". The cast is needed because isalnum is undefined
        // for negative char values.
        std::string name = row.param.Why;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

class CircuitFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the
        // real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "zelvar-circuit-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Folder;
};

TEST_F(CircuitFileOnDisk, LoadsWhatWasWritten)
{
    const fs::path file = Folder / "lab.zelvar";
    std::string error;
    ASSERT_EQ(WriteNamedFile(file.string(), FormatCircuit(Unusual(), error)), 0);
    const std::vector<TCircuitLine> lines = LoadCircuitFile(file.string(), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(lines.size(), 26u);  // twenty boxes, select, criterion, mode, three design boxes
    EXPECT_EQ(lines.front().Number, 2);
    EXPECT_EQ(lines.front().Name, "C1");
    TCircuit read = DefaultCircuit();
    for (const TCircuitLine& line : lines)
        ApplySetting(read, line.Setting, line.Text);
    ExpectSame(read, Unusual());
}

TEST_F(CircuitFileOnDisk, SaysWhyAFileCannotBeRead)
{
    std::string error;
    const std::string missing = (Folder / "missing.zelvar").string();
    EXPECT_TRUE(LoadCircuitFile(missing, error).empty());
    EXPECT_EQ(error, missing + ": No such file or directory");

    EXPECT_TRUE(LoadCircuitFile(Folder.string(), error).empty());
    EXPECT_EQ(error, Folder.string() + ": Is a directory");

    // A device that never ends is not read to the end of the memory.
    EXPECT_TRUE(LoadCircuitFile("/dev/zero", error).empty());
    EXPECT_EQ(error, "/dev/zero: too large for a circuit file (more than 1 MiB)");

    const fs::path wrong = Folder / "wrong.zelvar";
    WriteWhole(wrong, "C1=1e-9\nC4=2\n");
    EXPECT_TRUE(LoadCircuitFile(wrong.string(), error).empty());
    EXPECT_EQ(error, wrong.string() + ":2: unknown setting 'C4'");
}

// A write that fails midway (at the file size limit, as on a full disk)
// leaves the old file as it was.
TEST_F(CircuitFileOnDisk, AFailedWriteKeepsTheOldFileWhole)
{
    const fs::path file = Folder / "lab.zelvar";
    WriteWhole(file, "C1=5e-9\n");
    std::string error;
    const std::string contents = FormatCircuit(Unusual(), error);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. 64 bytes is less than the contents, so the write breaks off partway. The limit is put
    // back before the checks below, as it holds for every file the process writes.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int failure = WriteNamedFile(file.string(), contents);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(failure, EFBIG);
    EXPECT_EQ(ReadWhole(file), "C1=5e-9\n");
    // The single entry is lab.zelvar itself: the failed write leaves no partial file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
    EXPECT_EQ(WriteNamedFile("/dev/full", contents), ENOSPC);
}

TEST(Latin1ToUtf8, EncodesTheUpperHalf)
{
    EXPECT_EQ(Latin1ToUtf8("1e-9"), "1e-9");
    // Bytes from 80 to FF hex become two: the top two bits go into the lead byte and the low six
    // into the second. B5 gives C2 B5 and FF gives C3 BF, while ASCII stays as it is.
    EXPECT_EQ(Latin1ToUtf8("\xB5H \xFF"), "\xC2\xB5H \xC3\xBF");
}

}  // namespace
