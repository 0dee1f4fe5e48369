// zelvar-cli's files: circuit files, CSV and JSON results, its warnings for
// texts that are not read as they are written, and kovrin.tab replaced whole.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "app/shell/control_names.h"
#include "app/shell/formats.h"
#include "circuit/settings.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/files.h"
#include "tests/support/numbers.h"

namespace {

const QString TryHelp = QStringLiteral("Try 'zelvar-cli --help' for more information.\n");

// Every setting away from its default, with texts that any reformatting
// would change (blanks at either end, a misread text, non-ASCII text).
QStringList UnusualOptions()
{
    const char* const texts[EditBoxCount] = {
        " 1e-9",    "1833.3333333333e-6 ",
        "5",        "2,2e-9",
        "15us",     "=3",
        "#10e-12",  "1e-1",
        "0.000",    "0.674",
        "\xC2\xB5", "1E3",
        "",         "15e-6",
        "-11.0",    "+11",
        "x1F",      "0.1",
        "1e-3",     "7",
    };
    QStringList options;
    for (int i = 0; i < EditBoxCount; ++i)
        options << QStringLiteral("--") + QLatin1String(EditBoxOptions[i]) << QString::fromUtf8(texts[i]);
    options << "--select"
            << "K12,C1,l2"
            << "--criterion"
            << "3"
            << "--mode"
            << "1: 4:5 "
            << "--design-c1"
            << "2e-9"
            << "--design-l3"
            << "50e-3 "
            << "--design-c3"
            << "1e-11";
    return options;
}

TEST_F(CliTest, SaveThenLoadKeepsEverySettingByteForByte)
{
    const TRun saved = Run(UnusualOptions() + QStringList{"save", Path("lab.zelvar"), "inputs"});
    ASSERT_EQ(saved.Status, 0) << saved.Err.toStdString();
    const QByteArray file = ReadFile(Path("lab.zelvar"));
    EXPECT_TRUE(file.startsWith("# Zelvar circuit\nC1= 1e-9\nL1=1833.3333333333e-6 \n")) << file.toStdString();
    EXPECT_TRUE(file.contains("\nvc1=\xC2\xB5\n"));
    EXPECT_TRUE(file.endsWith("select=C1,L2,K12\ncriterion=3\nmode=1: 4:5 \ndesign-c1=2e-9\ndesign-l3=50e-3 \n"
                              "design-c3=1e-11\n"))
        << file.toStdString();

    // Loaded, the file gives the same boxes and writes itself again.
    const TRun loaded = Run({"--load", Path("lab.zelvar"), "inputs", "save", "-"});
    ASSERT_EQ(loaded.Status, 0) << loaded.Err.toStdString();
    EXPECT_EQ(loaded.Out.mid(0, EditBoxCount), saved.Out);
    EXPECT_TRUE(loaded.RawOut.endsWith(file));
    // From standard input too.
    const TRun piped = Run({"--load", "-", "save", "-"}, file);
    ASSERT_EQ(piped.Status, 0) << piped.Err.toStdString();
    EXPECT_EQ(piped.RawOut, file);
}

// --load applies in its place among the options: what follows it overrides it.
TEST_F(CliTest, LoadAppliesInOrderWithTheOtherOptions)
{
    WriteFile(Path("c.zelvar"), "C1=3e-9\nL1=2e-3\n");
    const TRun after = Run({"--C1", "5e-9", "--load", Path("c.zelvar"), "--L1", "4e-3", "inputs"});
    ASSERT_EQ(after.Status, 0);
    EXPECT_EQ(after.Out.mid(0, 2), QStringList({"Ec1=3e-9", "El1=4e-3"}));
    const TRun before = Run({"--load", Path("c.zelvar"), "--C1", "2e-9", "inputs"});
    ASSERT_EQ(before.Status, 0);
    EXPECT_EQ(before.Out.mid(0, 3), QStringList({"Ec1=2e-9", "El1=2e-3", "Er1=0"}));
}

struct TBadFileCase {
    const char* Why;
    QByteArray Contents;  // written to bad.zelvar; empty: no file at all
    const char* Message;  // after "zelvar-cli: <path>"
};

void PrintTo(const TBadFileCase& c, std::ostream* out) { *out << c.Why; }

class CliBadFileTest : public CliTest, public ::testing::WithParamInterface<TBadFileCase> {};

// A refused file is a usage error that names the file and line; no action runs.
TEST_P(CliBadFileTest, IsAUsageError)
{
    const QString path = Path("bad.zelvar");
    if (!GetParam().Contents.isEmpty())
        WriteFile(path, GetParam().Contents);
    const TRun run = Run({"--load", path, "inputs", "table"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, QStringLiteral("zelvar-cli: ") + path + QLatin1String(GetParam().Message) + "\n" + TryHelp);
    EXPECT_TRUE(run.RawOut.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("kovrin.tab")));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliBadFileTest,
    ::testing::Values(
        TBadFileCase{"unknown_setting", "# lab\nC1=1e-9\nL1=1e-3\n\nR1=0\nC2=1e-11\nC4=1\n",
                     ":7: unknown setting 'C4'"},
        TBadFileCase{"no_equals_sign", "C1 1e-9\n", ":1: 'C1 1e-9' is not name=text"},
        TBadFileCase{"unknown_element", "select=C2,X9\n",
                     ":1: select: unknown element 'X9' (the elements are C1, L1, R1, C2, L2, R2, C3, L3, R3, K12)"},
        TBadFileCase{"mode_of_two_numbers", "C1=1e-9\nmode=1:2\n", ":2: mode: '1:2' is not K:L:M"},
        TBadFileCase{"not_utf8", "C1=\xB5\n",
                     ":1: not a line of UTF-8 text (a control character or a byte that is not UTF-8)"},
        TBadFileCase{"no_such_file", "", ": No such file or directory"}),
    [](const ::testing::TestParamInfo<TBadFileCase>& row) { return std::string(row.param.Why); });

TEST_F(CliTest, AFolderIsNotACircuitFile)
{
    const TRun run = Run({"--load", Dir.path(), "inputs"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, QStringLiteral("zelvar-cli: %1: Is a directory\n").arg(Dir.path()) + TryHelp);
}

// A save that cannot be completed says why, ends the run with status 1 and
// leaves the old file as it was.
TEST_F(CliTest, AFailedSaveKeepsTheOldFileWhole)
{
    WriteFile(Path("old.zelvar"), "C1=5e-9\n");
    const TRun limited = RunWithFileLimit(0, {"save", "old.zelvar", "inputs"});
    EXPECT_EQ(limited.Status, 1);
    EXPECT_EQ(limited.Err, QStringLiteral("zelvar-cli: Cannot write old.zelvar: File too large.\n"));
    EXPECT_TRUE(limited.RawOut.isEmpty());
    EXPECT_EQ(ReadFile(Path("old.zelvar")), "C1=5e-9\n");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"old.zelvar"}));

    const TRun full = Run({"save", "/dev/full"});
    EXPECT_EQ(full.Status, 1);
    EXPECT_EQ(full.Err, QStringLiteral("zelvar-cli: Cannot write /dev/full: No space left on device.\n"));
    // A text with a line break cannot stand on its line: nothing is written.
    const TRun broken = Run({"--tmax", "15e-6\n", "save", Path("new.zelvar")});
    EXPECT_EQ(broken.Status, 1);
    EXPECT_EQ(broken.Err, QStringLiteral("zelvar-cli: warning: --tmax '15e-6\n' is read as 15; the exponent 'e-6' "
                                         "and '\n' ignored\n"
                                         "zelvar-cli: Cannot save %1: the text of tmax holds a line break or "
                                         "another control character.\n")
                              .arg(Path("new.zelvar")));
    EXPECT_FALSE(QFile::exists(Path("new.zelvar")));

    const TRun nowhere = Run({"csv", Path("missing/w.csv")});
    EXPECT_EQ(nowhere.Status, 1);
    EXPECT_EQ(nowhere.Err,
              QStringLiteral("zelvar-cli: Cannot write %1: No such file or directory.\n").arg(Path("missing/w.csv")));
}

struct TResultCircuit {
    const char* Name;
    QStringList Options;
};

void PrintTo(const TResultCircuit& c, std::ostream* out) { *out << c.Name; }

class CliResultTest : public CliTest, public ::testing::WithParamInterface<TResultCircuit> {};

// csv - prints nothing but the CSV: the rows of kovrin.tab at its times, the
// currents divided back by the R factor.
TEST_P(CliResultTest, CsvHoldsTheRowsOfKovrinTab)
{
    const TRun run = Run(GetParam().Options + QStringList{"table", "csv", "-", "csv", Path("w.csv")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QByteArray csv = ReadFile(Path("w.csv"));
    ASSERT_TRUE(run.RawOut.endsWith(csv));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Table written in file kovrin.tab")));
    EXPECT_FALSE(csv.contains('\r'));

    const QStringList rows = SplitLines(QString::fromLatin1(csv));
    const QStringList table = SplitLines(QString::fromLatin1(ReadFile(Path("kovrin.tab"))).remove('\r'));
    ASSERT_EQ(rows.size(), 101);
    ASSERT_EQ(table.size(), rows.size());
    EXPECT_EQ(rows[0], QStringLiteral("t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A"));
    // The table's currents are times the R factor, the CSV's are amperes of
    // their own expansion: each value within 1e-14 of its column's largest.
    std::vector<QStringList> fields, written;
    long double largest[7] = {};
    for (qsizetype k = 1; k < rows.size(); ++k) {
        fields.push_back(rows[k].split(','));
        written.push_back(table[k].split(' ', Qt::SkipEmptyParts));
        ASSERT_EQ(fields.back().size(), 7);
        ASSERT_EQ(written.back().size(), 7);
        for (int f = 0; f < 7; ++f)
            largest[f] = std::max(largest[f], std::fabs(ReadMachineNumber(written.back()[f].toStdString())));
    }
    for (std::size_t k = 0; k < fields.size(); ++k)
        for (int f = 0; f < 7; ++f) {
            const long double value = ReadMachineNumber(fields[k][f].toStdString()) * (f >= 4 ? 1000 : 1);
            const long double inTable = ReadMachineNumber(written[k][f].toStdString());
            EXPECT_LE(std::fabs(value - inTable), largest[f] * 1e-14L)
                << "row " << k + 1 << ": " << fields[k][f].toStdString() << " against " << written[k][f].toStdString();
        }
}

// json - prints one JSON object and nothing else, whose figures are those
// that Plot logs, and whose inputs are the boxes' texts.
TEST_P(CliResultTest, JsonHoldsTheFiguresThatPlotLogs)
{
    const TRun plot = Run(GetParam().Options + QStringList{"plot"});
    ASSERT_EQ(plot.Status, 0);
    ASSERT_GE(plot.Out.size(), 18);
    const QStringList report = plot.Out.mid(plot.Out.size() - 18);

    const TRun run = Run(GetParam().Options + QStringList{"json", "-"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.RawOut, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject json = document.object();
    EXPECT_EQ(json.keys(),
              QStringList({"energy_percent", "inputs", "modes", "peak", "resonance_ratio", "roots_rad_s", "warnings"}));
    EXPECT_EQ(json["warnings"].toArray(), QJsonArray());

    const QJsonObject inputs = json["inputs"].toObject();
    ASSERT_EQ(inputs.size(), EditBoxCount);
    for (int i = 0; i < EditBoxCount; ++i) {
        const qsizetype at = GetParam().Options.indexOf(QStringLiteral("--") + QLatin1String(EditBoxOptions[i]));
        EXPECT_EQ(inputs[QLatin1String(EditBoxOptions[i])].toString(),
                  at >= 0 ? GetParam().Options[at + 1] : QLatin1String(EditBoxDefaults[i]));
    }

    // The numbers as the report shows them, from the 17 digits of the JSON.
    auto number = [&run](const char* section, const char* key) {
        const QByteArray raw = run.RawOut;
        const qsizetype at = raw.indexOf(QByteArray("\"") + key + "\": ", raw.indexOf(section));
        return Extended(ReadMachineNumber(raw.constData() + at + std::strlen(key) + 4));
    };
    const QJsonObject peak = json["peak"].toObject();
    ASSERT_EQ(peak.keys(), QStringList({"il1_A", "il2_A", "il3_A", "t_s", "vc1_V", "vc2_V", "vc3_V"}));
    auto fixed = [](int width, int decimals, Extended x) {
        return QString::fromStdString(FormatFixed(width, decimals, x));
    };
    const Extended milli = 1000;
    EXPECT_EQ(report[0], "At t=" + fixed(12, 8, number("\"peak\"", "t_s") / 1e-6L) + " us:");
    EXPECT_EQ(report[1], "VC3: " + fixed(12, 8, number("\"peak\"", "vc3_V")) + " V");
    EXPECT_TRUE(report[2].startsWith("VC2: " + fixed(12, 8, number("\"peak\"", "vc2_V")) + " V"))
        << report[2].toStdString();
    EXPECT_TRUE(report[3].startsWith("VC1: " + fixed(12, 8, number("\"peak\"", "vc1_V")) + " V"));
    EXPECT_TRUE(report[4].startsWith("IL3: " + fixed(12, 8, number("\"peak\"", "il3_A") * milli) + " mA"));
    EXPECT_TRUE(report[5].startsWith("IL2: " + fixed(12, 8, number("\"peak\"", "il2_A") * milli) + " mA"));
    EXPECT_TRUE(report[6].startsWith("IL1: " + fixed(12, 8, number("\"peak\"", "il1_A") * milli) + " mA"));
    const char* const shares[8] = {"L1", "L2", "L3", "M12", "C1", "C2", "C3", "remaining"};
    ASSERT_EQ(json["energy_percent"].toObject().size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(report[9 + i].endsWith(fixed(8, 4, number("\"energy_percent\"", shares[i])) + " %"))
            << report[9 + i].toStdString();
    const QJsonArray ratio = json["resonance_ratio"].toArray();
    ASSERT_EQ(ratio.size(), 3);
    EXPECT_EQ(ratio[0].toDouble(), 1.0);
    // These circuits' roots stand in the slots that the report divides in
    // order of frequency, so its ratio line shows the JSON's ratios too.
    const QByteArray ratios = run.RawOut.mid(run.RawOut.indexOf("\"resonance_ratio\": [1, ") + 23);
    std::size_t used = 0;
    const long double r2 = ReadMachineNumber(ratios.constData(), &used);
    const long double r3 = ReadMachineNumber(ratios.constData() + used + 2);
    EXPECT_EQ(report[17], "Ratio of resonances: 1:" + fixed(8, 4, r2) + ":" + fixed(8, 4, r3));

    // Six natural frequencies in conjugate pairs: 1.5, 1 and 0.5 Mrad/s for the lossless design.
    const QJsonArray roots = json["roots_rad_s"].toArray();
    ASSERT_EQ(roots.size(), 6);
    for (qsizetype j = 0; j < 6; j += 2) {
        const QJsonObject a = roots[j].toObject(), b = roots[j + 1].toObject();
        EXPECT_EQ(a.keys(), QStringList({"im", "re"}));
        EXPECT_EQ(a["im"].toDouble(), -b["im"].toDouble());
        EXPECT_NEAR(std::fabs(a["im"].toDouble()), 1.5e6 - 0.5e6 * static_cast<double>(j / 2), 5e4);
        EXPECT_LE(a["re"].toDouble(), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Circuits, CliResultTest,
                         ::testing::Values(TResultCircuit{"default", {}},
                                           TResultCircuit{"lossy", {"--R1", "5", "--R2", "20", "--R3", "100"}}),
                         [](const ::testing::TestParamInfo<TResultCircuit>& row) {
                             return std::string(row.param.Name);
                         });

// A fault gives no result: the error box's line and status 1, nothing on
// standard output, no file.
TEST_F(CliTest, AFaultGivesNoResult)
{
    for (const QStringList& arguments :
         {QStringList{"--k12", "1", "json", "-"}, QStringList{"--k12", "1", "csv", "-"},
          QStringList{"--k12", "1", "json", "r.json"}, QStringList{"--k12", "1", "csv", "r.csv", "inputs"}}) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.Status, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.Err == QStringLiteral("zelvar-cli: Floating point division by zero.\n")
                    || run.Err == QStringLiteral("zelvar-cli: Invalid floating point operation.\n"))
            << run.Err.toStdString();
        EXPECT_TRUE(run.RawOut.isEmpty()) << run.RawOut.toStdString();
    }
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
}

// Under a file size limit (ulimit -f) every writer fails as on a full disk:
// the reason on standard error, status 1, the old file as it was, no
// temporary file left; no signal ends the tool mid-write.
TEST_F(CliTest, AFileSizeLimitIsAWriteError)
{
    const struct {
        QStringList Arguments;
        const char* Output;  // standard output's file, or none
        const char* Error;
    } cases[] = {
        {{"--points", "600", "csv", "w.csv"}, nullptr, "Cannot write w.csv: File too large."},
        {{"json", "w.json"}, nullptr, "Cannot write w.json: File too large."},
        {{"png", "w.png"}, nullptr, "Cannot write w.png: File too large."},
        {{"svg", "w.svg"}, nullptr, "Cannot write w.svg: File too large."},
        {{"save", "w.zelvar", "inputs"}, nullptr, "Cannot write w.zelvar: File too large."},
        {{"--points", "600", "table"}, nullptr, "I/O error 27."},
        {{"--points", "600", "csv", "-"}, "out", "Cannot write standard output: File too large."},
        {{"sweep", "C2", "1e-11", "3e-11", "40"}, "out", "Cannot write the study: File too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        WriteFile(Path("kovrin.tab"), "old table\r\n");
        const TRun run = RunWithFileLimit(0, c.Arguments, c.Output != nullptr ? Path(c.Output) : QString());
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, QStringLiteral("zelvar-cli: %1\n").arg(QLatin1String(c.Error)));
        EXPECT_EQ(ReadFile(Path("kovrin.tab")), "old table\r\n");
        QStringList left = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("kovrin.tab"));
        left.removeAll(QStringLiteral("out"));
        EXPECT_EQ(left, QStringList());
        QFile::remove(Path("out"));
    }
}

// Results that the report would not give, and results whose sampled peak
// may miss the waveform's: every defined figure, status 0, a warning line on
// standard error for each reason, the same texts in the JSON.
struct TFlaggedResultCase {
    const char* Why;
    QStringList Arguments;
    QStringList Warnings;
    const char* Json;  // what the JSON holds, or "" for csv
};

class CliFlaggedResultTest : public CliTest, public ::testing::WithParamInterface<TFlaggedResultCase> {};

TEST_P(CliFlaggedResultTest, GivesEveryFigureThatIsDefinedAndSaysWhy)
{
    const TFlaggedResultCase& c = GetParam();
    const TRun run = Run(c.Arguments);
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    QStringList expected;
    for (const QString& warning : c.Warnings)
        expected << QStringLiteral("zelvar-cli: warning: ") + warning;
    EXPECT_EQ(SplitLines(run.Err), expected);
    if (c.Arguments.back() != QLatin1String("-") || c.Arguments[c.Arguments.size() - 2] != QLatin1String("json")) {
        EXPECT_EQ(run.Out.size(), 101);  // the header and the rows
        return;
    }
    const QJsonObject json = QJsonDocument::fromJson(run.RawOut).object();
    QStringList warnings;
    for (const QJsonValue& warning : json["warnings"].toArray())
        warnings << warning.toString();
    EXPECT_EQ(warnings, c.Warnings);
    EXPECT_TRUE(run.RawOut.contains(c.Json)) << run.RawOut.toStdString();
}

const QString StepWarning = QStringLiteral(
    "the sample step 5.051e-07 s is more than 1/20 of the fastest oscillation's period 4.189e-06 s: the largest "
    "sample may miss the peak (more Points or a narrower window)");
const QString NoEnergyWarning = QStringLiteral(
    "there is no energy in C1 at first (VC1(0) or C1 is 0): the energy shares are undefined");

INSTANTIATE_TEST_SUITE_P(
    Cli, CliFlaggedResultTest,
    ::testing::Values(
        TFlaggedResultCase{"real_root_in_the_report_s_divisor",
                           {"--R2", "98500", "json", "-"},
                           {"only two modes oscillate: the resonance ratios beyond the second are undefined"},
                           "\"resonance_ratio\": [1, 1.6599298143370922, null],"},
        TFlaggedResultCase{"no_r_factor", {"--rfactor", "0", "json", "-"}, {}, "\"il3_A\": 3.7517481046761603e-11}"},
        TFlaggedResultCase{"no_r_factor_csv", {"--rfactor", "0", "csv", "-"}, {}, ""},
        TFlaggedResultCase{
            "no_initial_voltage",
            {"--vc1", "0", "json", "-"},
            {"VC3 is 0 at every sample: there is no peak", NoEnergyWarning},
            "\"energy_percent\": {\"L1\": null, \"L2\": null, \"L3\": null, \"M12\": null, \"C1\": null, "
            "\"C2\": null, \"C3\": null, \"remaining\": null},"},
        TFlaggedResultCase{"a_coarse_step",
                           {"--R1", "3", "--R2", "5", "--R3", "2", "--tmax", "5e-5", "--refine", "json", "-"},
                           {StepWarning},
                           "\"refined_peak\": {\"t_s\": 6.28318"},
        TFlaggedResultCase{"a_coarse_step_csv",
                           {"--R1", "3", "--R2", "5", "--R3", "2", "--tmax", "5e-5", "csv", "-"},
                           {StepWarning},
                           ""}),
    [](const ::testing::TestParamInfo<TFlaggedResultCase>& row) { return std::string(row.param.Why); });

struct TWarningCase {
    const char* Text;
    const char* ReadAs;  // "" when read as written: the value and, as the tooltip says, what is ignored
};

// The texts of a box as the command line gives them: one warning line for
// each that is not read as written, and the run goes on as before; --strict
// makes it a usage error.
TEST_F(CliTest, WarnsOfTextsThatAreNotReadAsWritten)
{
    const TWarningCase cases[] = {
        {"15e-6", ""},
        {"0", ""},
        {"-11", ""},
        {"1833.3333333333e-6", ""},
        {" 1e-9", ""},
        {"15us", "15; 'us' ignored"},
        {"1n", "1; 'n' ignored"},
        {"2,2e-9", "2; ',2e-9' ignored"},
        {"1e-9 ", "1; the exponent 'e-9' and the blank at the end ignored"},
        {"", "0; the text is empty"},
        {"abc", "0; 'abc' ignored"},
    };
    for (const TWarningCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const bool misread = *c.ReadAs != '\0';
        const QString said =
            QStringLiteral("--tmax '%1' is read as %2").arg(QLatin1String(c.Text), QLatin1String(c.ReadAs));
        const TRun run = Run({"--tmax", c.Text, "inputs"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Err, misread ? "zelvar-cli: warning: " + said + "\n" : QString());
        EXPECT_EQ(run.Out.value(static_cast<int>(TEditBox::Etmax)), QStringLiteral("Etmax=") + QLatin1String(c.Text));

        const TRun strict = Run({"--strict", "--tmax", c.Text, "inputs"});
        EXPECT_EQ(strict.Status, misread ? 2 : 0);
        EXPECT_EQ(strict.Err, misread ? "zelvar-cli: " + said + "\n" + TryHelp : QString());
        EXPECT_EQ(strict.Out.isEmpty(), misread);
    }
}

TEST_F(CliTest, WarnsOfPointsAboveSixHundredAndOfEachMisreadText)
{
    const TRun run = Run({"--points", "1000", "--C1", "1nF", "--tmax", "20e-6", "inputs"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "zelvar-cli: warning: --C1 '1nF' is read as 1; 'nF' ignored\n"
                       "zelvar-cli: warning: --points '1000' is read as 600\n");
    EXPECT_EQ(Run({"--points", "600", "inputs"}).Err, QString());
    EXPECT_EQ(Run({"--strict", "--points", "1000", "inputs"}).Status, 2);
}

// A loaded text is named by its file and line.
TEST_F(CliTest, WarnsOfMisreadTextsInALoadedFile)
{
    WriteFile(Path("w.zelvar"), "# lab\nC1=1e-9\nEtmax=15us\n");
    const TRun run = Run({"--load", Path("w.zelvar"), "inputs"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(
        run.Err,
        QStringLiteral("zelvar-cli: warning: %1:3: Etmax '15us' is read as 15; 'us' ignored\n").arg(Path("w.zelvar")));
    const TRun strict = Run({"--strict", "--load", Path("w.zelvar"), "inputs"});
    EXPECT_EQ(strict.Status, 2);
    EXPECT_EQ(strict.Err,
              QStringLiteral("zelvar-cli: %1:3: Etmax '15us' is read as 15; 'us' ignored\n").arg(Path("w.zelvar"))
                  + TryHelp);
    // A later option replaces the text, and with it the warning.
    EXPECT_EQ(Run({"--load", Path("w.zelvar"), "--tmax", "15e-6", "inputs"}).Err, QString());
}

TEST_F(CliTest, WarnsOfDesignOptionsWithoutADesign)
{
    const TRun plot = Run({"--mode", "1:4:5", "--design-c1", "2e-9", "--no-update", "inputs"});
    EXPECT_EQ(plot.Status, 0);
    EXPECT_EQ(plot.Err, "zelvar-cli: warning: --mode has no effect without the design action\n"
                        "zelvar-cli: warning: --design-c1 has no effect without the design action\n"
                        "zelvar-cli: warning: --no-update has no effect without the design action\n");
    const TRun design = Run({"--mode", "1:4:5", "--design-l3", "1e-1", "design"});
    EXPECT_EQ(design.Status, 0);
    EXPECT_EQ(design.Err, QString());
    // With a design, its texts are read back like the boxes'.
    const TRun misread = Run({"--mode", "1:4x:5", "--no-update", "design"});
    EXPECT_EQ(misread.Err, "zelvar-cli: warning: --mode '4x' is read as 4; 'x' ignored\n");
}

// A link planted at kovrin.tab does not redirect the table: the link is
// replaced by the table and the file it pointed to keeps its bytes.
TEST_F(CliTest, TableReplacesALinkAndKeepsItsTarget)
{
    QFile victim(Path("victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("another user's file");
    victim.close();
    ASSERT_TRUE(QFile::link(Path("victim.txt"), Path("kovrin.tab")));

    const TRun run = Run({"table"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo(Path("kovrin.tab")).isSymLink());
    EXPECT_EQ(ReadWhole(Path("kovrin.tab")), ReadWhole(QStringLiteral(ZELVAR_FIXTURES "/default-kovrin.tab")));
    EXPECT_EQ(ReadWhole(Path("victim.txt")), QByteArray("another user's file"));
}

// Two Save tables at once, of 600 and of 50 points, leave one of the two
// tables whole, never a mixture, and each reports its table written.
TEST_F(CliTest, ConcurrentTablesLeaveOneWholeFile)
{
    const QStringList longRun = {"--points", "600", "table"};
    const QStringList shortRun = {"--points", "50", "table"};
    ASSERT_EQ(Run(longRun).Status, 0);
    const QByteArray longTable = ReadWhole(Path("kovrin.tab"));
    ASSERT_EQ(Run(shortRun).Status, 0);
    const QByteArray shortTable = ReadWhole(Path("kovrin.tab"));
    ASSERT_EQ(longTable.size(), 102027);
    ASSERT_EQ(shortTable.size(), 27 + 170 * 50);

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        std::array<QProcess, 2> processes;
        for (std::size_t i = 0; i < processes.size(); ++i) {
            processes[i].setProcessEnvironment(Environment());
            processes[i].setWorkingDirectory(Dir.path());
            processes[i].start(QStringLiteral(ZELVAR_CLI), i == 0 ? longRun : shortRun);
        }
        for (QProcess& process : processes) {
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitCode(), 0);
            EXPECT_TRUE(process.readAllStandardOutput().endsWith("Table written in file kovrin.tab\n"));
        }
        const QByteArray table = ReadWhole(Path("kovrin.tab"));
        EXPECT_TRUE(table == longTable || table == shortTable) << "a mixed table of " << table.size() << " bytes";
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList(QStringLiteral("kovrin.tab")));
    }
}

}  // namespace
