// The netlist and the closed forms in the tools they are made for: Debian's
// ngspice in batch mode, Python with NumPy, SymPy and, where one is
// installed, a TeX engine, each against zelvar-cli's csv at the same times.
// A tool that is missing skips its test with the reason.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/version.h"
#include "app/shell/window_port.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/decimal_comma.h"

namespace {

constexpr const char* Python = "/usr/bin/python3";

struct TToolRun {
    bool Finished = false;
    int Status = -1;
    QString Output;  // standard output and error
};

// Runs a tool in folder, at most a minute.
TToolRun RunTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    TToolRun run;
    run.Finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.Finished)
        process.kill();
    process.waitForFinished();
    run.Status = process.exitCode();
    run.Output = QString::fromUtf8(process.readAll());
    return run;
}

// Rows of numbers: the CSV's (split at commas, after its header) or the
// waveform file that ngspice's wrdata writes (split at blanks, after its
// header). Each row holds time and the six waveforms.
using TRows = std::vector<std::array<double, 7>>;

TRows ReadRows(const QByteArray& text, char separator, QString& header)
{
    TRows rows;
    const QList<QByteArray> lines = text.split('\n');
    header = QString::fromLatin1(lines.value(0)).simplified();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = separator == ' ' ? lines[i].simplified().split(' ')
                                                          : lines[i].split(separator);
        if (lines[i].trimmed().isEmpty())
            continue;
        EXPECT_EQ(fields.size(), 7) << lines[i].toStdString();
        std::array<double, 7> row{};
        for (qsizetype f = 0; f < std::min<qsizetype>(fields.size(), 7); ++f) {
            const QByteArray& field = fields[f];
            const auto read = std::from_chars(field.constData(), field.constData() + field.size(), row[f]);
            EXPECT_EQ(read.ptr, field.constData() + field.size()) << field.toStdString();
        }
        rows.push_back(row);
    }
    return rows;
}

struct TComparison {
    std::array<double, 6> Relative{};  // the largest difference over the CSV's peak of each waveform
    std::array<double, 6> Peak{};
    int Times = 0;  // the CSV's times that ngspice's run covers
};

// ngspice's waveforms, linearly interpolated between the points it computed
// (at most a ten-thousandth of the fastest period apart, which keeps the
// interpolation's own error near 5e-8 of a peak), at every time of the CSV
// within its run: it writes no point at the start of the window itself, and
// its last one may fall short of the window's end by a rounding.
TComparison Compare(const TRows& csv, const TRows& spice)
{
    TComparison comparison;
    for (const auto& row : csv)
        for (int w = 0; w < 6; ++w)
            comparison.Peak[w] = std::max(comparison.Peak[w], std::fabs(row[w + 1]));
    std::array<double, 6> largest{};
    for (const auto& row : csv) {
        if (spice.size() < 2)
            break;
        const double end = spice.back()[0];
        const double t = row[0] > end && row[0] - end <= 1e-12 * end ? end : row[0];
        if (t < spice.front()[0] || t > end)
            continue;
        ++comparison.Times;
        auto after = std::lower_bound(spice.begin(), spice.end(), t,
                                      [](const std::array<double, 7>& point, double time) { return point[0] < time; });
        if (after == spice.begin())
            ++after;
        const auto& b = *after;
        const auto& a = *(after - 1);
        const double share = (t - a[0]) / (b[0] - a[0]);
        for (int w = 0; w < 6; ++w)
            largest[w] = std::max(largest[w], std::fabs(a[w + 1] + share * (b[w + 1] - a[w + 1]) - row[w + 1]));
    }
    for (int w = 0; w < 6; ++w)
        comparison.Relative[w] = comparison.Peak[w] > 0 ? largest[w] / comparison.Peak[w] : largest[w];
    return comparison;
}

const char* const WaveformNames[6] = {"VC1", "VC2", "VC3", "IL1", "IL2", "IL3"};

struct TExchangeCircuit {
    const char* Name;
    QStringList Options;
};

void PrintTo(const TExchangeCircuit& c, std::ostream* out) { *out << c.Name; }

std::string CircuitName(const ::testing::TestParamInfo<TExchangeCircuit>& row) { return row.param.Name; }

// The default circuit, losses in each coil, the coupling's sign that L2's
// orientation carries, no coupling at all, and an overdamped primary (two
// real roots) over a window that starts late.
const TExchangeCircuit ExchangeCircuits[] = {
    {"default", {}},
    {"lossy", {"--R1", "3", "--R2", "5", "--R3", "2"}},
    {"lossy_negative_k12", {"--R1", "3", "--R2", "5", "--R3", "2", "--k12", "-0.5"}},
    {"uncoupled", {"--R1", "2", "--k12", "0"}},
    {"overdamped_late_window", {"--R1", "5000", "--R3", "100", "--tmin", "2e-6", "--tmax", "2e-5"}},
};

class ExchangeTest : public CliTest, public ::testing::WithParamInterface<TExchangeCircuit> {
protected:
    // Runs ngspice -b on the netlist and compares its waveform file with
    // the CSV of the same circuit.
    TComparison RunSpice(const QString& netlist, const QString& waveforms)
    {
        const TToolRun spice = RunTool(QStringLiteral("ngspice"), {"-b", netlist}, Dir.path());
        EXPECT_TRUE(spice.Finished);
        EXPECT_EQ(spice.Status, 0) << spice.Output.toStdString();
        QString csvHeader, spiceHeader;
        const TRows csv = ReadRows(ReadFile(Path("circuit.csv")), ',', csvHeader);
        const TRows points = ReadRows(ReadFile(Dir.filePath(waveforms)), ' ', spiceHeader);
        EXPECT_EQ(spiceHeader, QStringLiteral("time vc1 vc2 vc3 il1 il2 il3"));
        return Compare(csv, points);
    }
};

TEST_P(ExchangeTest, NgspiceGivesTheWaveformsOfCsv)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty())
        GTEST_SKIP() << "ngspice is not installed (Debian's ngspice, in scripts/packages-test.txt)";
    const TRun run = Run(GetParam().Options + QStringList{"spice", "circuit.cir", "csv", "circuit.csv"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const TComparison comparison = RunSpice(QStringLiteral("circuit.cir"), QStringLiteral("circuit-waveforms.txt"));
    // Every time of the CSV but its first, the window's start.
    EXPECT_EQ(comparison.Times, 99);
    std::string figures;
    for (int w = 0; w < 6; ++w) {
        char figure[64];
        std::snprintf(figure, sizeof figure, " %s %.2e", WaveformNames[w], comparison.Relative[w]);
        figures += figure;
        if (comparison.Peak[w] > 0)
            EXPECT_LE(comparison.Relative[w], 1e-5) << WaveformNames[w];
        else
            EXPECT_EQ(comparison.Relative[w], 0.0) << WaveformNames[w] << " is 0 throughout";
    }
    std::printf("ngspice against csv, %s, largest difference over the peak:%s\n", GetParam().Name, figures.c_str());
}

// The coupling's sign comes from the orientation of L2, checked against the
// model: L2 turned round in the netlist gives VC2 and VC3 the wrong sign.
TEST_F(CliTest, NgspiceSeesTheCouplingsSignInL2sOrientation)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty())
        GTEST_SKIP() << "ngspice is not installed (Debian's ngspice, in scripts/packages-test.txt)";
    const TRun run = Run({"--R2", "5", "spice", "circuit.cir", "csv", "circuit.csv"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    QByteArray netlist = ReadFile(Path("circuit.cir"));
    ASSERT_TRUE(netlist.contains("\nL2 mid2 0 "));
    netlist.replace("\nL2 mid2 0 ", "\nL2 0 mid2 ").replace("let il2 = -i(L2)", "let il2 = i(L2)");
    QFile turned(Path("turned.cir"));
    ASSERT_TRUE(turned.open(QIODevice::WriteOnly));
    turned.write(netlist);
    turned.close();

    const TToolRun spice = RunTool(QStringLiteral("ngspice"), {"-b", "turned.cir"}, Dir.path());
    ASSERT_EQ(spice.Status, 0) << spice.Output.toStdString();
    QString csvHeader, spiceHeader;
    const TComparison comparison = Compare(ReadRows(ReadFile(Path("circuit.csv")), ',', csvHeader),
                                           ReadRows(ReadFile(Path("circuit-waveforms.txt")), ' ', spiceHeader));
    EXPECT_LE(comparison.Relative[0], 1e-5);  // VC1 does not depend on the sign
    EXPECT_GT(comparison.Relative[1], 1.0);
    EXPECT_GT(comparison.Relative[2], 1.0);
}

// Python with NumPy imports the module and gets csv's values from its six
// functions, within 1e-12 of each waveform's peak.
TEST_P(ExchangeTest, PythonModuleGivesTheWaveformsOfCsv)
{
    if (RunTool(QLatin1String(Python), {"-c", "import numpy"}, Dir.path()).Status != 0)
        GTEST_SKIP() << Python << " with numpy is not installed (Debian's python3-numpy)";
    const TRun run = Run(GetParam().Options + QStringList{"formula", "waveforms.py", "csv", "circuit.csv"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const TToolRun check = RunTool(
        QLatin1String(Python),
        {QStringLiteral(ZELVAR_CLI_TESTS "/check_formulas.py"), "python", "waveforms.py", "circuit.csv"}, Dir.path());
    std::printf("Python module against csv, %s:\n%s", GetParam().Name, qPrintable(check.Output));
    EXPECT_EQ(check.Status, 0) << check.Output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Circuits, ExchangeTest, ::testing::ValuesIn(ExchangeCircuits), CircuitName);

// SymPy builds the six expressions, which give csv's values and
// differentiate and integrate as the capacitors' currents say.
TEST_F(CliTest, SympyExpressionsDifferentiateAndIntegrate)
{
    if (RunTool(QLatin1String(Python), {"-c", "import numpy, sympy"}, Dir.path()).Status != 0)
        GTEST_SKIP() << Python << " with numpy and sympy is not installed (Debian's python3-sympy)";
    for (const TExchangeCircuit& circuit : {ExchangeCircuits[0], ExchangeCircuits[2]}) {
        SCOPED_TRACE(circuit.Name);
        const TRun run = Run(circuit.Options
                             + QStringList{"--format", "sympy", "formula", "waveforms.py", "csv", "circuit.csv"});
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        const TToolRun check = RunTool(QLatin1String(Python),
                                       {QStringLiteral(ZELVAR_CLI_TESTS "/check_formulas.py"), "sympy", "waveforms.py",
                                        "circuit.csv", "1e-9", "21.3333333333e-12", "10e-12", "1"},
                                       Dir.path());
        std::printf("SymPy expressions, %s:\n%s", circuit.Name, qPrintable(check.Output));
        EXPECT_EQ(check.Status, 0) << check.Output.toStdString();
    }
}

// The align block compiles in a minimal document.
TEST_F(CliTest, LatexBlockCompiles)
{
    QString engine;
    for (const char* name : {"pdflatex", "lualatex", "xelatex", "latex"})
        if (engine.isEmpty())
            engine = QStandardPaths::findExecutable(QLatin1String(name));
    if (engine.isEmpty())
        GTEST_SKIP() << "no TeX engine (pdflatex, lualatex, xelatex or latex) is installed to compile the LaTeX block";
    const TRun run = Run({"--R1", "5000", "--format", "latex", "formula", "waveforms.tex"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    QFile document(Path("report.tex"));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n\\input{waveforms.tex}\n"
                   "\\end{document}\n");
    document.close();
    const TToolRun tex = RunTool(engine, {"-interaction=nonstopmode", "-halt-on-error", "report.tex"}, Dir.path());
    EXPECT_TRUE(tex.Finished);
    EXPECT_EQ(tex.Status, 0) << tex.Output.toStdString();
}

// spice and formula write a file, or standard output for "-", and nothing
// else; the netlist's control block names a waveform file after it.
TEST_F(CliTest, SpiceAndFormulaWriteTheirFileOrStandardOutput)
{
    const TRun files = Run({"spice", "lab.cir", "formula", "lab.py", "inputs"});
    ASSERT_EQ(files.Status, 0) << files.Err.toStdString();
    EXPECT_EQ(files.Err, QString());
    EXPECT_EQ(files.Out.size(), EditBoxCount);  // only the inputs' lines
    const QByteArray netlist = ReadFile(Path("lab.cir"));
    EXPECT_TRUE(netlist.startsWith("* Zelvar " ZELVAR_VERSION ": C1=1e-9 L1=1833.3333333333e-6 R1=0 "));
    EXPECT_TRUE(netlist.contains("\nwrdata lab-waveforms.txt vc1 vc2 vc3 il1 il2 il3\n"));

    const TRun spice = Run({"spice", "-"});
    ASSERT_EQ(spice.Status, 0);
    QByteArray named = netlist;
    EXPECT_EQ(spice.RawOut, named.replace("lab-waveforms.txt", "zelvar-waveforms.txt"));
    const TRun formula = Run({"formula", "-"});
    ASSERT_EQ(formula.Status, 0);
    EXPECT_EQ(formula.RawOut, ReadFile(Path("lab.py")));
    EXPECT_EQ(Run({"--format", "python", "formula", "-"}).RawOut, formula.RawOut);
    EXPECT_TRUE(Run({"--format", "latex", "formula", "-"}).RawOut.contains("\n\\begin{align}\n"));
    EXPECT_TRUE(Run({"--format", "sympy", "formula", "-"}).RawOut.contains("\nt = Symbol(\"t\", real=True)\n"));
}

// What a netlist cannot hold is the error box's line and status 1, with no
// netlist written; a model fault stops formula as it stops csv.
TEST_F(CliTest, SpiceRefusesWhatANetlistCannotHold)
{
    const struct {
        QStringList Arguments;
        const char* Error;
    } cases[] = {
        {{"--k12", "1", "spice", "-"}, "zelvar-cli: A SPICE netlist needs |k12| below 1 (k12 = 1).\n"},
        {{"--k12", "-1.5", "spice", "n.cir", "inputs"},
         "zelvar-cli: A SPICE netlist needs |k12| below 1 (k12 = -1.5).\n"},
        {{"--tmax", "0", "spice", "n.cir"},
         "zelvar-cli: A SPICE netlist needs a plot window that ends after 0 s and after Tmin.\n"},
        {{"--C2", "0", "spice", "n.cir"}, "zelvar-cli: Floating point division by zero.\n"},
        {{"--k12", "1", "formula", "-"}, "zelvar-cli: Floating point division by zero.\n"},
        {{"--C2", "0", "--format", "sympy", "formula", "f.py"}, "zelvar-cli: Floating point division by zero.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, QLatin1String(c.Error));
        EXPECT_TRUE(run.RawOut.isEmpty()) << run.RawOut.toStdString();
    }
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
}

// pandas, as the README reads zelvar-cli's files: the CSV with
// float_precision="round_trip" gives every 17-digit number back as the
// double that Python reads from its text (pandas' own parser misses some by
// a unit in the last place), and a shard, read with comment="#" too, its
// header and rows. Under CI pandas must be there.
TEST_F(CliTest, PandasReadsTheCsvAndAShardAsTheReadmeSays)
{
    if (RunTool(QLatin1String(Python), {"-c", "import pandas"}, Dir.path()).Status != 0) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << Python << " with pandas is needed (Debian's python3-pandas, in scripts/packages-test.txt)";
        GTEST_SKIP() << Python << " with pandas is not installed (Debian's python3-pandas)";
    }
    ASSERT_EQ(Run({"--R1", "3", "--R2", "5", "--R3", "2", "csv", "lossy.csv"}).Status, 0);
    const TRun shard = Run({"--spread", "C1=5,L1=2,k12=1", "--seed", "3", "--shard", "1/4", "tolerance", "20"},
                           Environment(), nullptr, Path("part1.csv"));
    ASSERT_EQ(shard.Status, 0) << shard.Err.toStdString();
    const char* check = R"(
import csv, pandas
frame = pandas.read_csv("lossy.csv", float_precision="round_trip")
with open("lossy.csv", newline="") as f:
    rows = list(csv.reader(f))
assert list(frame.columns) == rows[0], list(frame.columns)
assert frame.shape == (len(rows) - 1, 7), frame.shape
digits = lambda text: len(text.lstrip("-").split("e")[0].replace(".", "").lstrip("0"))
long = sum(1 for row in rows[1:] for text in row if digits(text) == 17)
assert long > 300, long
missed = [(i, j, text) for i, row in enumerate(rows[1:]) for j, text in enumerate(row)
          if frame.iat[i, j] != float(text)]
assert not missed, missed[:5]

part = pandas.read_csv("part1.csv", comment="#", float_precision="round_trip")
with open("part1.csv", newline="") as f:
    lines = list(csv.reader(f))
assert lines[0][0].startswith("# zelvar-cli shard=1/4 count=20 "), lines[0]
assert list(part.columns) == lines[1], list(part.columns)
assert part.shape == (len(lines) - 2, len(lines[1])), part.shape
assert list(part["index"]) == [int(row[0]) for row in lines[2:]], list(part["index"])
assert list(part["index"]) == [1, 5, 9, 13, 17], list(part["index"])
for j, name in enumerate(lines[1]):
    for i, row in enumerate(lines[2:]):
        value = part[name].iat[i]
        if row[j] == "":
            assert pandas.isna(value), (name, i, value)
        elif isinstance(value, str):
            assert value == row[j], (name, i, value)
        else:
            assert value == float(row[j]), (name, i, value, row[j])
print("pandas:", long, "17-digit numbers;", part.shape[0], "shard rows")
)";
    const TToolRun run = RunTool(QLatin1String(Python), {"-c", check}, Dir.path());
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Status, 0) << run.Output.toStdString();
    std::printf("%s", run.Output.toStdString().c_str());
    // The README's line itself.
    const TToolRun readme = RunTool(QStringLiteral("bash"),
                                    {"-c", "PATH=/usr/bin:$PATH\n"
                                           "python3 -c 'import pandas; print(pandas.read_csv(\"lossy.csv\", "
                                           "float_precision=\"round_trip\").describe())'"},
                                    Dir.path());
    EXPECT_EQ(readme.Status, 0) << readme.Output.toStdString();
    EXPECT_TRUE(readme.Output.contains(QStringLiteral("t_s"))
                && readme.Output.contains(QStringLiteral("\ncount  100.0")))
        << readme.Output.toStdString();
}

TEST_F(CliTest, FormatNamesAFormOfTheFormulas)
{
    const TRun wrong = Run({"--format", "tex", "formula", "-"});
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_EQ(wrong.Err, "zelvar-cli: --format: 'tex' is not python, latex or sympy\n"
                         "Try 'zelvar-cli --help' for more information.\n");
    const TRun alone = Run({"--format", "latex", "inputs"});
    EXPECT_EQ(alone.Status, 0);
    EXPECT_EQ(alone.Err, "zelvar-cli: warning: --format has no effect without the formula action\n");
}

// Qt's application object takes the locale from the environment; under a
// decimal comma the netlist, the formulas and the CSV are the same bytes.
TEST_F(CliTest, ExportsKeepTheirPointUnderADecimalCommaLocale)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("locale")));
    const std::string locale = DecimalCommaLocale(QFile::encodeName(Dir.filePath("locale")).toStdString());
    if (locale.empty())
        GTEST_SKIP() << "no decimal-comma locale can be made here (localedef needs Debian's locales)";
    QProcessEnvironment comma = Environment();
    comma.insert(QStringLiteral("LC_ALL"), QString::fromStdString(locale));
    if (const char* path = std::getenv("LOCPATH"))
        comma.insert(QStringLiteral("LOCPATH"), QString::fromLocal8Bit(path));
    for (const QStringList& arguments :
         {QStringList{"--R1", "3", "spice", "-"}, QStringList{"--R1", "3", "formula", "-"},
          QStringList{"--R1", "3", "--format", "latex", "formula", "-"}, QStringList{"--R1", "3", "csv", "-"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QByteArray inC, inComma;
        ASSERT_EQ(Run(arguments, Environment(), &inC).Status, 0);
        ASSERT_EQ(Run(arguments, comma, &inComma).Status, 0);
        EXPECT_FALSE(inC.isEmpty());
        EXPECT_EQ(inComma, inC);
    }
}

}  // namespace
