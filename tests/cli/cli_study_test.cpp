// zelvar-cli's sweeps and tolerance studies run as a program: they study the
// circuit that the earlier actions left, give the same bytes on any number
// of workers and as merged shards, draw their figure, show a progress bar on
// a terminal only, and never pass off an incomplete study as done.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/control_names.h"
#include "tests/cli/cli_fixture.h"

namespace {

// The CSV of a run's output: from its header line on.
QStringList Csv(const QStringList& out)
{
    const qsizetype header = out.indexOf(QRegularExpression(QStringLiteral("index,.*")));
    return header < 0 ? QStringList() : out.mid(header);
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent)
            children.push_back(pid);
    }
    return children;
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class CliStudyTest : public CliTest {
protected:
    // A study far too long to end by itself, started with its workers
    // running and its first rows out.
    void StartLongStudy(QProcess& process, std::vector<pid_t>& workers)
    {
        Prepare(process);
        process.start(QStringLiteral(ZELVAR_CLI), {"--jobs", "2", "sweep", "C2", "1e-11", "3e-11", "100000000"});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray out;
        while (out.count('\n') < 20 && process.waitForReadyRead(30000))
            out += process.readAllStandardOutput();
        ASSERT_GE(out.count('\n'), 20) << process.readAllStandardError().toStdString();
        workers = ChildrenOf(static_cast<pid_t>(process.processId()));
        ASSERT_EQ(workers.size(), 2u);
    }

    // Reads what is left and waits for the end, at most a minute.
    void Finish(QProcess& process)
    {
        for (int waited = 0; process.state() != QProcess::NotRunning && waited < 600; ++waited) {
            process.readAllStandardOutput();
            process.waitForFinished(100);
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            FAIL() << "the study did not end";
        }
    }
};

// The study starts from the circuit that the earlier actions left: after a
// design it studies the designed circuit, as when its texts are given as
// options; the design's log comes first.
TEST_F(CliStudyTest, StudyRunsOnTheCircuitOfTheEarlierActions)
{
    const QStringList mode = {"--mode", "1:4:5"};
    const TRun designed = Run(mode + QStringList{"design", "inputs"});
    ASSERT_EQ(designed.Status, 0) << designed.Err.toStdString();
    ASSERT_GE(designed.Out.size(), EditBoxCount);
    const QStringList boxes = designed.Out.mid(designed.Out.size() - EditBoxCount);
    const QStringList designLog = designed.Out.mid(0, designed.Out.size() - EditBoxCount);
    const char* const options[EditBoxCount] = {
        "C1",  "L1",      "R1",   "C2",   "L2",   "R2",   "C3",     "L3",   "R3",   "k12",
        "vc1", "rfactor", "tmin", "tmax", "vmin", "vmax", "points", "tol1", "tol2", "attempts",
    };
    QStringList given;
    for (int i = 0; i < EditBoxCount; ++i)
        given << QStringLiteral("--") + QLatin1String(options[i]) << boxes[i].section(QLatin1Char('='), 1);

    const QStringList sweep = {"sweep", "C2", "1e-11", "3e-11", "6"};
    const TRun after = Run(mode + QStringList{"--jobs", "3", "design"} + sweep);
    const TRun direct = Run(given + sweep);
    ASSERT_EQ(after.Status, 0) << after.Err.toStdString();
    ASSERT_EQ(direct.Status, 0) << direct.Err.toStdString();
    EXPECT_EQ(after.Err, QString());
    EXPECT_EQ(Csv(after.Out).size(), 7);
    EXPECT_EQ(Csv(after.Out), direct.Out);
    EXPECT_EQ(after.Out.mid(0, after.Out.size() - 7), designLog);
    // And not the default circuit's.
    EXPECT_NE(direct.Out, Run(sweep).Out);
}

// Any number of workers gives the same rows, and a study leaves the
// optimizer's random sequence as it was: an optimize after it logs what an
// optimize alone logs.
TEST_F(CliStudyTest, WorkersAndOptimizerLeaveTheOutputAsItIs)
{
    const QStringList tolerance = {"--spread", "C1=5,L1=2,k12=1", "--distribution", "normal", "tolerance", "40"};
    const TRun one = Run(QStringList{"--jobs", "1"} + tolerance);
    const TRun four = Run(QStringList{"--jobs", "4"} + tolerance);
    const TRun every = Run(tolerance);
    ASSERT_EQ(one.Status, 0) << one.Err.toStdString();
    EXPECT_EQ(one.Out.size(), 41);
    EXPECT_EQ(four.Out, one.Out);
    EXPECT_EQ(every.Out, one.Out);

    const QStringList optimize = {"--select", "C2,L2", "--R1", "5", "optimize"};
    const TRun alone = Run(optimize);
    const TRun afterStudy = Run(
        QStringList{"--jobs", "1", "--select", "C2,L2", "--R1", "5", "--spread", "C1=5", "tolerance", "3", "optimize"});
    ASSERT_EQ(alone.Status, 0);
    ASSERT_EQ(afterStudy.Status, 0) << afterStudy.Err.toStdString();
    ASSERT_GT(afterStudy.Out.size(), 4);
    EXPECT_EQ(afterStudy.Out.mid(4), alone.Out);
}

// The shards of three processes, each beginning with its shard line (a
// whole study has none), merged by zelvar-cli merge in any order, are byte
// for byte the study of one process; --shard slurm is the shard of the Slurm
// job array's task, and a merge without one shard fails.
TEST_F(CliStudyTest, MergedShardsAreTheWholeStudy)
{
    const QStringList study = {"--spread", "C2=3,L2=3", "--seed", "5", "tolerance", "31"};
    QByteArray whole;
    ASSERT_EQ(Run(study, Environment(), &whole).Status, 0);
    ASSERT_TRUE(whole.startsWith("index,C1,"));
    for (int k = 0; k < 3; ++k) {
        const QString part = Path(("part" + std::to_string(k) + ".csv").c_str());
        const TRun shard = Run(QStringList{"--shard", QStringLiteral("%1/3").arg(k)} + study, Environment(), nullptr,
                               part);
        ASSERT_EQ(shard.Status, 0) << shard.Err.toStdString();
        const QByteArray bytes = ReadFile(part);
        EXPECT_TRUE(bytes.startsWith(QStringLiteral("# zelvar-cli shard=%1/3 count=31 ").arg(k).toUtf8()));
        EXPECT_EQ(bytes.split('\n')[1] + '\n', whole.left(whole.indexOf('\n') + 1));

        QProcessEnvironment task = Environment();
        for (const auto& [name, value] : {std::pair{"SLURM_ARRAY_TASK_ID", k}, std::pair{"SLURM_ARRAY_TASK_COUNT", 3},
                                          std::pair{"SLURM_ARRAY_TASK_MIN", 0}, std::pair{"SLURM_ARRAY_TASK_MAX", 2}})
            task.insert(QLatin1String(name), QString::number(value));
        QByteArray slurm;
        EXPECT_EQ(Run(QStringList{"--shard", "slurm"} + study, task, &slurm).Status, 0);
        EXPECT_EQ(slurm, bytes);
    }
    QByteArray merged;
    const TRun merge = Run({"merge", Path("part2.csv"), Path("part0.csv"), Path("part1.csv")}, Environment(), &merged);
    EXPECT_EQ(merge.Status, 0);
    EXPECT_EQ(merge.Err, QString());
    EXPECT_EQ(merged, whole);

    const TRun summary = Run(
        {"--summary", "--yield", "99", "merge", Path("part0.csv"), Path("part1.csv"), Path("part2.csv")});
    EXPECT_EQ(summary.Status, 0);
    ASSERT_EQ(summary.Out.size(), 8);
    EXPECT_EQ(summary.Out[0], QStringLiteral("quantity,min,p5,median,mean,p95,max,sd"));
    EXPECT_EQ(summary.Out.mid(4, 3), QStringList({"cases,31", "failed,0", "flagged,0"}));

    const TRun incomplete = Run({"merge", Path("part0.csv"), Path("part1.csv")});
    EXPECT_EQ(incomplete.Status, 1);
    EXPECT_EQ(incomplete.Err, QStringLiteral("zelvar-cli: Shard 2/3 is missing: no part holds it, so the study is "
                                             "incomplete.\n"));
}

// --load of a study file runs its study when no action is given, as its
// options would on the command line, those given override the file's, its
// yield serves the summary; another action, or a study of the command
// line's own, takes only the file's circuit.
TEST_F(CliStudyTest, AStudyFileRunsWhenNoActionIsGiven)
{
    WriteFile(Path("lab.zelvar-study"), "# Zelvar study\n"
                                        "study=tolerance 30\n"
                                        "spread=C1=5,R1=0.5ohm\n"
                                        "seed=4\n"
                                        "yield=99\n"
                                        "R2=3\n");
    const QStringList load = {"--load", Path("lab.zelvar-study")};
    const QStringList given = {"--R2", "3", "--spread", "C1=5,R1=0.5ohm"};
    const struct {
        QStringList FromFile, Given;
    } cases[] = {
        {load, given + QStringList{"--seed", "4", "tolerance", "30"}},
        {load + QStringList{"--seed", "9", "--jobs", "2"}, given + QStringList{"--seed", "9", "tolerance", "30"}},
        {load + QStringList{"--summary"},
         given + QStringList{"--seed", "4", "--summary", "--yield", "99", "tolerance", "30"}},
        {load + QStringList{"--summary", "--yield", "99.9"},
         given + QStringList{"--seed", "4", "--summary", "--yield", "99.9", "tolerance", "30"}},
        {load + QStringList{"plot"}, {"--R2", "3", "plot"}},
        {load + QStringList{"sweep", "C2", "1e-11", "3e-11", "4"}, {"--R2", "3", "sweep", "C2", "1e-11", "3e-11", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FromFile.join(QLatin1Char(' ')).toStdString());
        const TRun fromFile = Run(c.FromFile);
        const TRun direct = Run(c.Given);
        ASSERT_EQ(fromFile.Status, 0) << fromFile.Err.toStdString();
        ASSERT_EQ(direct.Status, 0) << direct.Err.toStdString();
        EXPECT_EQ(fromFile.RawOut, direct.RawOut);
        EXPECT_EQ(fromFile.Err, QString());
    }

    WriteFile(Path("bad.zelvar-study"), "R2=3\nstudy=worstcase\nspread=C1=-5\n");
    const TRun bad = Run({"--load", Path("bad.zelvar-study")});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_TRUE(bad.Err.startsWith(
        QStringLiteral("zelvar-cli: %1:2: --spread: the tolerance '-5' of C1").arg(Path("bad.zelvar-study"))))
        << bad.Err.toStdString();
}

// The seed alone fixes the draws; 1 is the default.
TEST_F(CliStudyTest, SeedReproducesTheStudy)
{
    const QStringList study = {"--spread", "k12=2", "tolerance", "6"};
    const TRun seven = Run(QStringList{"--seed", "7"} + study);
    ASSERT_EQ(seven.Status, 0);
    EXPECT_EQ(Run(QStringList{"--seed", "7", "--jobs", "3"} + study).Out, seven.Out);
    EXPECT_NE(Run(QStringList{"--seed", "8"} + study).Out, seven.Out);
    EXPECT_EQ(Run(QStringList{"--seed", "1"} + study).Out, Run(study).Out);
}

// Five samples a window miss the peak of most cases: each row says so in its
// warning, --summary counts them, and --refine adds the closed form's
// largest |VC3| (9.43 V at 15 pF, where the samples give 3.02 V).
TEST_F(CliStudyTest, RowsWarnOfACoarseSamplingAndRefineThePeak)
{
    const QStringList study = {"--points", "5", "sweep", "C2", "1e-11", "3e-11", "5"};
    const TRun rows = Run(study);
    ASSERT_EQ(rows.Status, 0) << rows.Err.toStdString();
    ASSERT_EQ(rows.Out.size(), 6);
    EXPECT_TRUE(rows.Out[0].endsWith(QStringLiteral(",ratio2,ratio3,error,warning")));
    EXPECT_TRUE(rows.Out[2].startsWith(QStringLiteral("1,1.5e-11,1.2878201272340652e-05,")));
    EXPECT_TRUE(rows.Out[2].contains(QStringLiteral(",-3.0220224318588838,")));
    EXPECT_TRUE(rows.Out[2].endsWith(
        QStringLiteral(",,the sample step 3.75e-06 s is more than 1/20 of the fastest oscillation's period 3.72e-06 s: "
                       "the largest sample may miss the peak (more Points or a narrower window); the largest |VC3| is "
                       "the window's last sample: the peak may lie after Tmax")));
    const TRun summary = Run(QStringList{"--summary"} + study);
    ASSERT_EQ(summary.Status, 0);
    EXPECT_EQ(summary.Out.mid(4, 3), QStringList({"cases,5", "failed,0", "flagged,5"}));

    const TRun refined = Run(QStringList{"--refine"} + study);
    ASSERT_EQ(refined.Status, 0);
    EXPECT_TRUE(refined.Out[0].endsWith(
        QStringLiteral(",ratio3,t_refined_s,vc3_refined_V,energy_C3_refined_percent,error,warning")));
    const QStringList fields = refined.Out[2].split(',');
    ASSERT_GE(fields.size(), 16);
    EXPECT_NEAR(fields[14].toDouble(), -9.46, 0.01);
    EXPECT_EQ(Run(QStringList{"--refine", "--jobs", "3"} + study).Out, refined.Out);
}

TEST_F(CliStudyTest, SummaryTakesThePlaceOfTheRows)
{
    const TRun run = Run({"--summary", "--yield", "99", "--spread", "k12=60", "--seed", "11", "tolerance", "23"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    ASSERT_EQ(run.Out.size(), 8);
    EXPECT_EQ(run.Out[0], QStringLiteral("quantity,min,p5,median,mean,p95,max,sd"));
    EXPECT_TRUE(run.Out[1].startsWith(QStringLiteral("|vc3_V|,")));
    EXPECT_EQ(run.Out[4], QStringLiteral("cases,23"));
    EXPECT_TRUE(run.Out[5].startsWith(QStringLiteral("failed,")));
    EXPECT_NE(run.Out[5], QStringLiteral("failed,0"));
    EXPECT_TRUE(run.Out[6].startsWith(QStringLiteral("flagged,")));
    EXPECT_TRUE(run.Out[7].startsWith(QStringLiteral("yield(energy_C3_percent>=99),0.")));
}

int CountNear(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                         + std::abs(c.blue() - colour.blue())
                     < 30;
        }
    return count;
}

// The figure of either study is a PNG of 1200 x 640 on white with both
// quantities drawn in their colours; the rows are written as well.
TEST_F(CliStudyTest, PngDrawsTheStudy)
{
    const TRun sweep = Run({"--png", Path("sweep.png"), "--geometric", "sweep", "C2", "1e-11", "4e-11", "25"});
    ASSERT_EQ(sweep.Status, 0) << sweep.Err.toStdString();
    EXPECT_EQ(sweep.Out.size(), 26);
    const TRun tolerance = Run(
        {"--png", Path("tolerance.png"), "--summary", "--spread", "C1=5,L1=5", "tolerance", "300"});
    ASSERT_EQ(tolerance.Status, 0) << tolerance.Err.toStdString();
    for (const char* name : {"sweep.png", "tolerance.png"}) {
        SCOPED_TRACE(name);
        const QImage image(Path(name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1200, 640));
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
        EXPECT_GT(CountNear(image, QColor(0, 90, 180)), 500);  // |VC3|
        EXPECT_GT(CountNear(image, QColor(200, 70, 0)), 500);  // energy in C3
    }

    const QString nowhere = Path("missing/sweep.png");
    const TRun failed = Run({"--png", nowhere, "sweep", "C2", "1e-11", "4e-11", "3"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Err, QStringLiteral("zelvar-cli: Cannot write %1: No such file or directory.\n").arg(nowhere));
}

// Each analysis gives the same bytes on one worker and on eight, and its
// shards, each with its shard line, merged by zelvar-cli merge.
TEST_F(CliStudyTest, EveryAnalysisIsTheSameOnAnyWorkersAndAsMergedShards)
{
    const QStringList lossy = {"--R1", "3", "--R2", "5", "--R3", "2"};
    const struct {
        const char* Why;
        QStringList Arguments;
        int Rows;
    } analyses[] = {
        {"a grid", lossy + QStringList{"--geometric2", "sweep2", "C2", "15e-12", "25e-12", "5", "R1", "1", "8", "4"},
         20},
        {"the corners of a box", {"--spread", "C1=5,L2=3,R3=0.5ohm,k12=1", "worstcase"}, 16},
        {"truncated normal tolerances",
         {"--spread", "C1=5,R1=1ohm,k12=30", "--distribution", "normal", "--truncate", "--seed", "3", "tolerance",
          "25"},
         25},
        {"the sensitivities of a lossy circuit", lossy + QStringList{"sensitivity"}, 10},
        {"some sensitivities", {"sensitivity", "k12", "C2,L2"}, 3},
    };
    for (const auto& a : analyses) {
        SCOPED_TRACE(a.Why);
        QByteArray whole;
        const TRun one = Run(QStringList{"--jobs", "1"} + a.Arguments, Environment(), &whole);
        ASSERT_EQ(one.Status, 0) << one.Err.toStdString();
        EXPECT_EQ(one.Err, QString());
        EXPECT_EQ(one.Out.size(), a.Rows + 1);
        QByteArray eight;
        EXPECT_EQ(Run(QStringList{"--jobs", "8"} + a.Arguments, Environment(), &eight).Status, 0);
        EXPECT_EQ(eight, whole);
        QStringList parts{"merge"};
        for (int k = 2; k >= 0; --k) {
            const QString part = Path(("part" + std::to_string(k) + ".csv").c_str());
            const TRun shard = Run(QStringList{"--jobs", "2", "--shard", QStringLiteral("%1/3").arg(k)} + a.Arguments,
                                   Environment(), nullptr, part);
            ASSERT_EQ(shard.Status, 0) << shard.Err.toStdString();
            EXPECT_TRUE(ReadFile(part).startsWith(QStringLiteral("# zelvar-cli shard=%1/3 ").arg(k).toUtf8()));
            parts << part;
        }
        QByteArray merged;
        const TRun merge = Run(parts, Environment(), &merged);
        EXPECT_EQ(merge.Status, 0) << merge.Err.toStdString();
        EXPECT_EQ(merged, whole);
    }
}

// The rows of a 3 x 4 grid are twelve single runs: each holds what the json
// action reports of its circuit, given as options, to the last digit.
TEST_F(CliStudyTest, GridRowsAreTwelveSingleRuns)
{
    const TRun grid = Run(
        {"--R1", "3", "--geometric2", "sweep2", "C2", "15e-12", "25e-12", "3", "L2", "70e-3", "100e-3", "4"});
    ASSERT_EQ(grid.Status, 0) << grid.Err.toStdString();
    ASSERT_EQ(grid.Out.size(), 13);
    const QStringList header = grid.Out[0].split(QLatin1Char(','));
    const QStringList peak = {"t_peak_s", "vc1_V", "vc2_V", "vc3_V", "il1_A", "il2_A", "il3_A"};
    for (int r = 1; r <= 12; ++r) {
        const QStringList row = grid.Out[r].split(QLatin1Char(','));
        SCOPED_TRACE(grid.Out[r].toStdString());
        EXPECT_EQ(row[0], QString::number(r - 1));
        const TRun single = Run({"--R1", "3", "--C2", row[1], "--L2", row[2], "json", "-"});
        ASSERT_EQ(single.Status, 0) << single.Err.toStdString();
        const QString json = single.Out.join(QLatin1Char('\n'));
        for (const QString& name : peak) {
            const QString key = name == QLatin1String("t_peak_s") ? QStringLiteral("t_s") : name;
            const QString value = row[header.indexOf(name)];
            EXPECT_TRUE(json.contains(QStringLiteral("\"%1\": %2").arg(key, value)))
                << name.toStdString() << " " << value.toStdString();
        }
    }
}

// The grid's heat maps show the outline of the yield in green, and the
// tornado chart a bar of each colour; the rows are written as well.
TEST_F(CliStudyTest, PicturesOfTheGridAndTheSensitivities)
{
    const TRun grid = Run({"--R1", "3", "--R2", "5", "--R3", "2", "--yield", "energy_C3_percent>=97", "--png",
                           Path("grid.png"), "sweep2", "C2", "15e-12", "30e-12", "16", "L2", "70e-3", "100e-3", "16"});
    ASSERT_EQ(grid.Status, 0) << grid.Err.toStdString();
    EXPECT_EQ(grid.Out.size(), 257);
    const TRun tornado = Run({"--R1", "3", "--png", Path("tornado.png"), "sensitivity"});
    ASSERT_EQ(tornado.Status, 0) << tornado.Err.toStdString();
    EXPECT_EQ(tornado.Out.size(), 11);
    for (const char* name : {"grid.png", "tornado.png"}) {
        SCOPED_TRACE(name);
        const QImage image(Path(name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1200, 640));
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    }
    EXPECT_GT(CountNear(QImage(Path("grid.png")), QColor(0, 190, 0)), 300);  // the outline
    EXPECT_GT(CountNear(QImage(Path("tornado.png")), QColor(0, 90, 180)), 500);
    EXPECT_GT(CountNear(QImage(Path("tornado.png")), QColor(200, 70, 0)), 500);
}

// A relative spread of an element at 0 varies nothing: the study runs, and
// standard error says so.
TEST_F(CliStudyTest, ASpreadThatVariesNothingIsAWarning)
{
    const TRun run = Run({"--spread", "C1=5,R1=5", "tolerance", "3"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.size(), 4);
    EXPECT_EQ(run.Err,
              QStringLiteral("zelvar-cli: warning: --spread: R1 is 0, so 5 % of it varies nothing; an absolute "
                             "spread such as R1=0.5ohm varies it\n"));
    EXPECT_EQ(Run({"--spread", "C1=5,R1=0.5ohm", "tolerance", "3"}).Err, QString());
}

// A study on one worker or three, and a sensitivity, on a full disk.
TEST_F(CliStudyTest, FullDiskFailsTheStudy)
{
    const QStringList studies[] = {{"--jobs", "1", "sweep", "C2", "1e-11", "3e-11", "500"},
                                   {"--jobs", "3", "sweep", "C2", "1e-11", "3e-11", "500"},
                                   {"sensitivity"}};
    for (const QStringList& arguments : studies) {
        QProcess process;
        Prepare(process);
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(ZELVAR_CLI), arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
                  QStringLiteral("zelvar-cli: Cannot write the study: No space left on device.\n"));
    }
}

// A worker killed mid-study fails the study: status 1, the reason, and the
// other worker stopped.
TEST_F(CliStudyTest, KilledWorkerFailsTheStudy)
{
    QProcess process;
    std::vector<pid_t> workers;
    StartLongStudy(process, workers);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(kill(workers[1], SIGKILL), 0);
    Finish(process);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(err, QStringLiteral("zelvar-cli: Worker 2 of 2 (process %1) was killed by signal 9 (Killed); the "
                                  "study is incomplete.\n")
                       .arg(workers[1]));
    EXPECT_TRUE(Gone(workers[0]));
}

// Ctrl-C or SIGTERM stops the workers and ends the tool by that signal,
// never with the status of success.
TEST_F(CliStudyTest, InterruptionStopsTheWorkers)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess process;
        std::vector<pid_t> workers;
        StartLongStudy(process, workers);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), signal), 0);
        Finish(process);
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
                  QStringLiteral("zelvar-cli: Interrupted; the study is incomplete.\n"));
        for (pid_t worker : workers)
            EXPECT_TRUE(Gone(worker)) << worker;
    }
}

// On a terminal standard error shows the bar, erased at the end, for a
// study on workers and for a sensitivity in the tool itself; through a pipe
// (every other test) it shows nothing.
TEST_F(CliStudyTest, ProgressBarOnATerminalOnly)
{
    const struct {
        std::vector<const char*> Arguments;
        const char* Shown;
    } studies[] = {
        {{"--jobs", "2", "sweep", "C2", "1e-11", "3e-11", "2000"}, "/2000 cases"},
        {{"--jobs", "3", "--spread", "C1=1,L1=1,R1=1ohm,C2=1,L2=1,R2=1ohm,C3=1,L3=1,R3=1ohm,k12=1", "worstcase"},
         "/1024 cases"},
        {{"sensitivity"}, "/10 cases"},
    };
    const std::string directory = Dir.path().toStdString();
    for (const auto& study : studies) {
        SCOPED_TRACE(study.Shown);
        int terminal = -1;
        int side = -1;
        ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
        std::vector<char*> argv{const_cast<char*>("zelvar-cli")};
        for (const char* word : study.Arguments)
            argv.push_back(const_cast<char*>(word));
        argv.push_back(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(side, STDERR_FILENO);
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            close(terminal);
            if (chdir(directory.c_str()) != 0)
                _exit(126);
            setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
            unsetenv("QT_QPA_PLATFORM");
            execv(ZELVAR_CLI, argv.data());
            _exit(127);
        }
        close(side);
        std::string shown;
        char chunk[4096];
        for (ssize_t n; (n = read(terminal, chunk, sizeof chunk)) > 0;)
            shown.append(chunk, static_cast<std::size_t>(n));
        close(terminal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_NE(shown.find(study.Shown), std::string::npos) << shown;
        EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        ASSERT_GE(shown.size(), 4u);
        EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");
    }
}

struct TStudyUsage {
    const char* Why;
    QStringList Arguments;
    const char* Message;
};

void PrintTo(const TStudyUsage& row, std::ostream* out) { *out << row.Why; }

class CliStudyUsageTest : public CliTest, public ::testing::WithParamInterface<TStudyUsage> {};

// A malformed study runs nothing: its message, the hint and status 2.
TEST_P(CliStudyUsageTest, ExitsWithStatusTwo)
{
    const TRun run = Run(GetParam().Arguments);
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.join('\n').toStdString();
    EXPECT_EQ(run.Err, QStringLiteral("zelvar-cli: %1\nTry 'zelvar-cli --help' for more information.\n")
                           .arg(QLatin1String(GetParam().Message)));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliStudyUsageTest,
    ::testing::Values(
        TStudyUsage{"unknown element",
                    {"plot", "sweep", "X9", "1", "2", "3"},
                    "sweep: unknown element 'X9' (the elements are C1, L1, R1, C2, L2, R2, C3, L3, R3, k12)"},
        TStudyUsage{"count below two",
                    {"sweep", "C2", "1e-11", "2e-11", "1"},
                    "sweep: COUNT '1' is not a whole number of at least 2"},
        TStudyUsage{"sweep missing its count", {"sweep", "C2", "1e-11", "2e-11"}, "sweep needs NAME FROM TO COUNT"},
        TStudyUsage{"malformed spread",
                    {"--spread", "C1:5", "tolerance", "10"},
                    "--spread: 'C1:5' is not NAME=PERCENT (as in C1=5,L1=2,k12=1)"},
        TStudyUsage{"shard out of range",
                    {"--shard", "4/4", "tolerance", "10", "--spread", "C1=5"},
                    "--shard: '4/4' is out of range: K/N needs 0 <= K < N"},
        TStudyUsage{"no workers",
                    {"--jobs", "0", "sweep", "C2", "1e-11", "2e-11", "3"},
                    "--jobs: '0' is not a number of workers from 1 to 4096"},
        TStudyUsage{"a study option without a study",
                    {"--png", "x.png", "plot"},
                    "--png needs a study (sweep, sweep2, tolerance, worstcase or sensitivity)"},
        TStudyUsage{"two studies",
                    {"sweep", "C2", "1e-11", "2e-11", "3", "sweep", "L2", "1", "2", "3"},
                    "only one study (sweep, sweep2, tolerance, worstcase, sensitivity) per run"},
        TStudyUsage{"slurm outside a job array",
                    {"--shard", "slurm", "--spread", "C1=5", "tolerance", "10"},
                    "--shard slurm: SLURM_ARRAY_TASK_ID is not set: run the study as a task of a Slurm job array "
                    "(sbatch --array=0-3 for 4 shards)"},
        TStudyUsage{"merge with a circuit option",
                    {"--C1", "2e-9", "merge", "part0.csv"},
                    "--C1 does not apply to merge, which takes only --summary and --yield"},
        TStudyUsage{"merge after an action",
                    {"plot", "merge", "part0.csv"},
                    "merge runs alone: zelvar-cli [--summary [--yield X]] merge PARTS..."},
        TStudyUsage{
            "merge without parts", {"--summary", "merge"}, "merge needs PARTS: the outputs of the study's shards"},
        TStudyUsage{"sweep2 missing its second axis",
                    {"sweep2", "C2", "1e-11", "2e-11", "3"},
                    "sweep2 needs NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2"},
        TStudyUsage{
            "worstcase without spread", {"worstcase"}, "worstcase needs --spread (as in --spread C1=5,L1=2,k12=1)"},
        TStudyUsage{"a summary of sensitivities",
                    {"--summary", "sensitivity"},
                    "--summary applies to sweep, sweep2, tolerance and worstcase, not to sensitivity"},
        TStudyUsage{"a sensitivity of no element", {"sensitivity", "C2,X9"}, "unknown action 'C2,X9'"},
        TStudyUsage{"truncated uniform draws",
                    {"--truncate", "--spread", "C1=5", "tolerance", "10"},
                    "--truncate applies to --distribution normal; uniform draws stay within the spread"},
        TStudyUsage{"merge's yield without its summary",
                    {"--yield", "99", "merge", "part0.csv"},
                    "--yield adds to --summary, which is not given"}),
    [](const ::testing::TestParamInfo<TStudyUsage>& row) {
        std::string name = row.param.Why;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

}  // namespace
