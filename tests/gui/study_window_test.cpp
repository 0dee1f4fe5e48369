// The study window beside the main window, offscreen: how it opens, that its
// rows are zelvar-cli's for every kind of study, that Cancel stops the
// workers and keeps the cases done, that a click on a row or on the figure
// writes that case into the main window and plots it without a line in the
// log, the study file's round trip through the window and zelvar-cli
// --load, the exports, and that a session with the window used leaves the
// main window as one without it.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcustomplot.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "optimize/optimizer.h"
#include "qt/file_dialog.h"
#include "study/study_options.h"
#include "study_view/window/study_window.h"
#include "tests/gui/file_dialog_fixture.h"
#include "tests/gui/session.h"
#include "tests/support/files.h"
#include "tests/support/same_bits.h"

// GCC 12 warns falsely of overlapping copies where short literals are
// assigned to the strings of the study's boxes (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// The processes that a process has started and not reaped, read from /proc.
std::vector<QString> ChildProcesses(const QString& pid = QStringLiteral("self"))
{
    std::vector<QString> children;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile file(tasks.next() + QStringLiteral("/children"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& child : file.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    children.push_back(QString::fromLatin1(child.trimmed()));
    }
    return children;
}

// The workers of the study window's server: the children of this process's children.
std::vector<QString> WorkerProcesses()
{
    std::vector<QString> workers;
    for (const QString& child : ChildProcesses())
        for (const QString& worker : ChildProcesses(child))
            workers.push_back(worker);
    return workers;
}

// A sweep's axis.
TSweepAxis Axis(int element, const char* from, const char* to, const char* count, bool geometric)
{
    TSweepAxis axis;
    axis.Element = element;
    axis.From = from;
    axis.To = to;
    axis.Count = count;
    axis.Geometric = geometric;
    return axis;
}

// A spread of a form, in percent or in the element's unit.
void Spread(TStudyForm& form, int element, std::string_view amount, bool absolute = false)
{
    form.Spreads[element] = std::string(amount);
    form.Absolute[element] = absolute;
}

class TStudyWindowTest : public TFileDialogTest {
protected:
    TStudyWindow* Open()
    {
        Study = Form1->ShowStudy();
        Drain();
        return Study;
    }

    // The main window's circuit, lossy in all three loops.
    void Lossy()
    {
        Edit("Er1")->setText(QStringLiteral("3"));
        Edit("Er2")->setText(QStringLiteral("5"));
        Edit("Er3")->setText(QStringLiteral("2"));
    }

    // Runs the form's study and waits for its end, as the event loop does.
    void RunToEnd(const TStudyForm& form)
    {
        Study->SetForm(form);
        ASSERT_TRUE(Study->Run()) << Study->StatusText().toStdString();
        WaitForEnd();
    }
    void WaitForEnd()
    {
        ASSERT_TRUE(ProcessEventsUntil([this] { return !Study->Running(); }));
        Drain();
    }

    // What zelvar-cli prints for these arguments.
    QByteArray Cli(const QStringList& arguments)
    {
        QProcess cli;
        cli.setWorkingDirectory(Dir.path());
        cli.start(QStringLiteral(ZELVAR_CLI), arguments);
        EXPECT_TRUE(cli.waitForFinished(120000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return cli.readAllStandardOutput();
    }

    QByteArray ExportedCsv()
    {
        EXPECT_TRUE(Study->ExportCsv(Path("study.csv")));
        return ReadFile(Path("study.csv"));
    }

    QStringList EditTexts() const
    {
        QStringList texts;
        for (const char* name : EditBoxNames)
            texts.append(Edit(name)->text());
        return texts;
    }

    TStudyWindow* Study = nullptr;
};

TEST_F(TStudyWindowTest, OpensFromTheMenuAndF7AsOneWindowOfItsOwn)
{
    const QStringList log = LogLines();
    const QStringList entries = ChooseFromPlotAreaMenu(QStringLiteral("Study window"));
    const int viewer = static_cast<int>(entries.indexOf(QStringLiteral("Waveform viewer")));
    ASSERT_GE(viewer, 0) << entries.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(entries.indexOf(QStringLiteral("Study window")), viewer + 1);
    const QList<TStudyWindow*> opened = Form1->findChildren<TStudyWindow*>();
    ASSERT_EQ(opened.size(), 1);
    Study = opened[0];
    EXPECT_TRUE(Study->isVisible());
    EXPECT_TRUE(Study->isWindow());
    EXPECT_EQ(Study->windowModality(), Qt::NonModal);
    EXPECT_EQ(Study->windowTitle(), "Study");

    Study->close();
    EXPECT_FALSE(Study->isVisible());
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1.get()));
    QTest::keyClick(Form1.get(), Qt::Key_F7);
    Drain();
    EXPECT_TRUE(Study->isVisible());
    EXPECT_EQ(Form1->ShowStudy(), Study);
    EXPECT_EQ(Form1->findChildren<TStudyWindow*>().size(), 1);
    EXPECT_EQ(LogLines(), log);
    EXPECT_TRUE(Boxes.empty());
}

struct TKindCase {
    const char* Name;
    std::function<void(TStudyForm&)> Set;
    QStringList Cli;  // zelvar-cli's arguments after the lossy circuit's
};

// Each kind's rows, exported, are zelvar-cli's for the same settings, byte
// for byte, and so are those of a sweep through faults.
TEST_F(TStudyWindowTest, RowsAreZelvarClisForEveryKind)
{
    const std::vector<TKindCase> kinds = {
        {"sweep",
         [](TStudyForm& f) { f.Axes[0] = Axis(3, "10e-12", "30e-12", "21", false); },
         {"sweep", "C2", "10e-12", "30e-12", "21"}},
        {"geometric sweep",
         [](TStudyForm& f) { f.Axes[0] = Axis(4, "50e-3", "120e-3", "9", true); },
         {"--geometric", "sweep", "L2", "50e-3", "120e-3", "9"}},
        {"sweep through faults",
         [](TStudyForm& f) { f.Axes[0] = Axis(9, "-1.5", "1.5", "13", false); },
         {"--", "sweep", "k12", "-1.5", "1.5", "13"}},
        {"two-parameter sweep",
         [](TStudyForm& f) {
             f.Kind = TStudyKind::Sweep2;
             f.Axes[0] = Axis(3, "15e-12", "25e-12", "5", false);
             f.Axes[1] = Axis(4, "70e-3", "100e-3", "4", true);
         },
         {"--geometric2", "sweep2", "C2", "15e-12", "25e-12", "5", "L2", "70e-3", "100e-3", "4"}},
        {"tolerance",
         [](TStudyForm& f) {
             f.Kind = TStudyKind::Tolerance;
             Spread(f, 0, "5");
             Spread(f, 1, "2");
             Spread(f, 2, "0.5", true);
             Spread(f, 9, "1");
             f.Normal = true;
             f.Truncate = true;
             f.Seed = "7";
             f.Cases = "300";
         },
         {"--spread", "C1=5,L1=2,R1=0.5ohm,k12=1", "--distribution", "normal", "--truncate", "--seed", "7", "tolerance",
          "300"}},
        {"worst case",
         [](TStudyForm& f) {
             f.Kind = TStudyKind::WorstCase;
             Spread(f, 0, "5");
             Spread(f, 4, "3");
             Spread(f, 5, "1", true);
         },
         {"--spread", "C1=5,L2=3,R2=1ohm", "worstcase"}},
        {"sensitivity",
         [](TStudyForm& f) {
             f.Kind = TStudyKind::Sensitivity;
             f.Sensitive = {true, false, true, true, false, false, false, false, false, true};
         },
         {"sensitivity", "C1,R1,C2,k12"}},
    };
    Lossy();
    Open();
    for (const TKindCase& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        TStudyForm form;
        kind.Set(form);
        RunToEnd(form);
        EXPECT_TRUE(Study->Whole()) << Study->StatusText().toStdString();
        const QByteArray expected = Cli(QStringList{"--R1", "3", "--R2", "5", "--R3", "2"} + kind.Cli);
        EXPECT_GT(expected.count('\n'), 4);
        EXPECT_EQ(ExportedCsv(), expected);
        EXPECT_EQ(static_cast<qsizetype>(Study->Sheet().Size()), expected.count('\n') - 1);
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
}

// Cancel returns once every worker has been stopped and reaped; the cases
// merged so far stay, are the first cases of the study (a tolerance study's
// case depends on its index alone, so they are zelvar-cli's study of that
// many cases), and are marked as partial.
TEST_F(TStudyWindowTest, CancelStopsTheWorkersAndKeepsThePartialRows)
{
    Open();
    TStudyForm form;
    form.Kind = TStudyKind::Tolerance;
    Spread(form, 0, "5");
    Spread(form, 3, "5");
    form.Seed = "11";
    form.Cases = "1000000";
    Study->SetForm(form);
    ASSERT_TRUE(Study->Run());
    ProcessEventsUntil([this] { return Study->Sheet().Size() >= 50; });
    ASSERT_TRUE(Study->Running()) << "a million cases cannot be done by now";
    EXPECT_FALSE(WorkerProcesses().empty());
    Find<QPushButton>(Study, "Bcancel")->click();
    EXPECT_FALSE(Study->Running());
    EXPECT_TRUE(WorkerProcesses().empty());
    EXPECT_FALSE(Study->Whole());
    const auto done = static_cast<qint64>(Study->Sheet().Size());
    ASSERT_GE(done, 50);
    ASSERT_LT(done, 1000000);
    EXPECT_EQ(Study->StatusText(), QStringLiteral("Partial: cancelled after %1 of 1000000 cases.").arg(done));
    // Nothing comes after the cancel.
    Drain();
    EXPECT_EQ(static_cast<qint64>(Study->Sheet().Size()), done);
    EXPECT_EQ(ExportedCsv(), Cli({"--spread", "C1=5,C2=5", "--seed", "11", "tolerance", QString::number(done)}));
    // The figure says so too.
    bool marked = false;
    for (int i = 0; i < Study->Figure()->plotLayout()->elementCount(); ++i)
        if (auto* text = qobject_cast<QCPTextElement*>(Study->Figure()->plotLayout()->elementAt(i)))
            marked = marked || text->text() == QStringLiteral("Partial: %1 of 1000000 cases").arg(done);
    EXPECT_TRUE(marked);
    // A new run starts afresh.
    form.Cases = "20";
    RunToEnd(form);
    EXPECT_TRUE(Study->Whole());
    EXPECT_EQ(Study->Sheet().Size(), 20u);
}

// The windows end with the session, during a study too: its workers with them.
TEST_F(TStudyWindowTest, TheWorkersEndWithTheWindows)
{
    Open();
    TStudyForm form;
    form.Kind = TStudyKind::Tolerance;
    Spread(form, 0, "5");
    form.Cases = "1000000";
    Study->SetForm(form);
    ASSERT_TRUE(Study->Run());
    ProcessEventsUntil([this] { return Study->Sheet().Size() > 0; });
    ASSERT_TRUE(Study->Running());
    EXPECT_FALSE(WorkerProcesses().empty());
    InstallWindow(nullptr);
    Form1.reset();
    EXPECT_TRUE(ChildProcesses().empty());
}

// A click on a row writes that case's texts into the main window's boxes
// (the optimizer's stay as they are) and plots it: the plot area's model
// is the case's circuit. The log gets nothing.
TEST_F(TStudyWindowTest, ARowClickWritesThatCaseIntoTheMainWindowAndPlotsIt)
{
    Lossy();
    Edit("Etentativas")->setText(QStringLiteral("7"));
    Open();
    TStudyForm form;
    form.Kind = TStudyKind::Tolerance;
    form.Spreads = {"5", "2", "", "4", "4", "", "1", "1", "", "0.5"};
    form.Cases = "40";
    RunToEnd(form);
    const TEditTexts base = [this] {
        TEditTexts texts;
        for (int i = 0; i < EditBoxCount; ++i)
            texts[i] = Edit(EditBoxNames[i])->text().toStdString();
        return texts;
    }();
    Edit("Etentativas")->setText(QStringLiteral("9"));
    Drain();
    const QStringList log = LogLines();

    // Sorted by the energy in C3, the row shown third.
    Study->SortRows(Study->Sheet().RecordColumn(RecordEnergyC3), false);
    auto* table = Find<QTableView>(Study, "StudyTable");
    const int position = 2;
    const std::int64_t index = Study->Sheet().Shown(position).Index;
    const QRect cell = table->visualRect(table->model()->index(position, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    Drain();
    const TEditTexts expected = CaseTexts(Study->Shown(), base, index);
    for (int i = 0; i < EditBoxCount; ++i) {
        const bool optimizer = static_cast<TEditBox>(i) == TEditBox::Etentativas;
        EXPECT_EQ(Edit(EditBoxNames[i])->text(), optimizer ? QStringLiteral("9") : QString::fromStdString(expected[i]))
            << EditBoxNames[i];
    }
    EXPECT_NE(expected[0], base[0]);
    ASSERT_NE(Form1->PlottedModel(), nullptr);
    for (int e = 0; e < ElementCount; ++e)
        EXPECT_TRUE(SameBits(Element(*const_cast<TAnalysisState*>(Form1->PlottedModel()), e),
                             ReadNumber(expected[static_cast<int>(ElementBoxes[e])])))
            << ElementOptionName(e);
    EXPECT_EQ(LogLines(), log);
    EXPECT_TRUE(Boxes.empty());
}

// A click on the figure picks the case drawn there: the middle of a sweep
// symmetric about its middle value, and a cell of a grid.
TEST_F(TStudyWindowTest, AClickOnTheFigurePicksTheCaseDrawnThere)
{
    Open();
    TStudyForm form;
    form.Axes[0] = Axis(3, "10e-12", "30e-12", "21", false);
    RunToEnd(form);
    QCustomPlot* plot = Study->Figure();
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, plot->axisRect()->center());
    Drain();
    EXPECT_EQ(Edit("Ec2")->text(), QStringLiteral("2e-11"));

    form.Kind = TStudyKind::Sweep2;
    form.Axes[0] = Axis(3, "15e-12", "25e-12", "5", false);
    form.Axes[1] = Axis(4, "70e-3", "100e-3", "4", false);
    RunToEnd(form);
    plot = Study->Figure();
    QCPAxisRect* map = plot->axisRects().front();
    const QPoint cell(static_cast<int>(map->axis(QCPAxis::atBottom)->coordToPixel(3)),
                      static_cast<int>(map->axis(QCPAxis::atLeft)->coordToPixel(1)));
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, cell);
    Drain();
    EXPECT_EQ(Edit("Ec2")->text(), QStringLiteral("2.25e-11"));
    EXPECT_EQ(Edit("El2")->text(), QStringLiteral("0.08"));
    EXPECT_TRUE(Boxes.empty());
}

// Save study… writes the settings with the main window's circuit; Open
// study… brings both back, and zelvar-cli --load runs the same study.
TEST_F(TStudyWindowTest, TheStudyFileRoundTrip)
{
    Lossy();
    Edit("Ec1")->setText(QStringLiteral("1.1e-9"));
    Open();
    TStudyForm form;
    form.Kind = TStudyKind::Tolerance;
    Spread(form, 0, "5");
    Spread(form, 2, "0.5", true);
    form.Normal = true;
    form.Truncate = true;
    form.Seed = "5";
    form.Cases = "60";
    form.Yield = "energy_C3_percent>=99,|vc3_V|>=9.5";
    Study->SetForm(form);
    Answer = {Path("lab"), 0};
    Find<QPushButton>(Study, "BsaveStudy")->click();
    Drain();
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
    const QByteArray file = ReadFile(Path("lab.zelvar-study"));
    EXPECT_TRUE(file.startsWith("# Zelvar study\n"
                                "study=tolerance 60\n"
                                "spread=C1=5,R1=0.5ohm\n"
                                "distribution=normal\n"
                                "seed=5\n"
                                "yield=energy_C3_percent>=99,|vc3_V|>=9.5\n"
                                "truncate=yes\n"
                                "C1=1.1e-9\n"))
        << file.toStdString();
    EXPECT_TRUE(file.contains("\nR2=5\n"));

    // Elsewhere, then back.
    const QStringList texts = EditTexts();
    Study->SetForm(TStudyForm{});
    Edit("Ec1")->setText(QStringLiteral("3e-9"));
    Edit("Er2")->setText(QStringLiteral("0"));
    Answer = {Path("lab.zelvar-study"), 0};
    Find<QPushButton>(Study, "BopenStudy")->click();
    Drain();
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
    EXPECT_EQ(EditTexts(), texts);
    const TStudyForm back = Study->Form();
    EXPECT_EQ(FormTexts(back).Words, FormTexts(form).Words);
    EXPECT_EQ(FormTexts(back).Spread, FormTexts(form).Spread);
    EXPECT_TRUE(back.Normal && back.Truncate);
    EXPECT_EQ(back.Seed, "5");
    EXPECT_EQ(back.Yield, form.Yield);

    ASSERT_TRUE(Study->Run());
    WaitForEnd();
    EXPECT_EQ(ExportedCsv(), Cli({"--load", Path("lab.zelvar-study")}));

    // A circuit file is no study file, and a malformed study is refused whole.
    ASSERT_TRUE(Form1->SaveCircuit(Path("plain.zelvar")));
    EXPECT_FALSE(Study->OpenStudy(Path("plain.zelvar")));
    WriteFile(Path("bad.zelvar-study"), "study=tolerance 10\nspread=C9=5\nC1=7e-9\n");
    EXPECT_FALSE(Study->OpenStudy(Path("bad.zelvar-study")));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, Path("plain.zelvar")
                                 + QString::fromUtf8(": no study= line: a circuit file, which Open circuit\u2026 of "
                                                     "the main window opens"));
    EXPECT_EQ(Boxes[1].Text, Path("bad.zelvar-study")
                                 + QStringLiteral(":1: --spread: unknown element 'C9' (the elements are C1, L1, R1, "
                                                  "C2, L2, R2, C3, L3, R3, k12)"));
    EXPECT_EQ(EditTexts(), texts);
}

// The figure as PNG (of the figures' size), SVG and PDF; another extension
// and a failed write say why in the error box.
TEST_F(TStudyWindowTest, ExportsTheFigureAsPngSvgAndPdf)
{
    Open();
    TStudyForm form;
    form.Kind = TStudyKind::Tolerance;
    Spread(form, 0, "5");
    form.Cases = "100";
    RunToEnd(form);
    ASSERT_TRUE(Study->ExportPicture(Path("study.png")));
    const QImage png(Path("study.png"));
    EXPECT_EQ(png.size(), QSize(1200, 640));
    ASSERT_TRUE(Study->ExportPicture(Path("study.svg")));
    EXPECT_TRUE(ReadFile(Path("study.svg")).contains("<svg"));
    ASSERT_TRUE(Study->ExportPicture(Path("study.pdf")));
    EXPECT_TRUE(ReadFile(Path("study.pdf")).startsWith("%PDF"));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(Study->ExportPicture(Path("study.gif")));
    EXPECT_FALSE(Study->ExportPicture(Path("missing/study.png")));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("The picture could not be written to %1: its name must end in .png, .svg "
                                            "or .pdf.")
                                 .arg(Path("study.gif")));
    EXPECT_EQ(Boxes[1].Text, QStringLiteral("The picture could not be written to %1: No such file or directory.")
                                 .arg(Path("missing/study.png")));
}

// The study window in the main window's session: a study that runs in the
// background during the optimization, and one run to its end before, with
// every export; a click on a row would write into the boxes, which no
// session without it does, so the rows are only sorted.
TEST(StudySession, ChangesNothingInTheMainWindow)
{
    QTemporaryDir dir;
    TStudyWindow* study = nullptr;
    TSessionUse use;
    use.Opened = [&](TForm1& form1) {
        study = form1.ShowStudy();
        TStudyForm form;
        form.Kind = TStudyKind::Tolerance;
        Spread(form, 0, "5");
        Spread(form, 3, "5");
        form.Cases = "400";
        study->SetForm(form);
        ASSERT_TRUE(study->Run());
        ASSERT_TRUE(ProcessEventsUntil([study] { return !study->Running(); }));
        study->SortRows(3, false);
        EXPECT_TRUE(study->ExportCsv(dir.filePath(QStringLiteral("a.csv"))));
        EXPECT_TRUE(study->ExportPicture(dir.filePath(QStringLiteral("a.svg"))));
        EXPECT_TRUE(study->SaveStudy(dir.filePath(QStringLiteral("a.zelvar-study"))));
        form.Cases = "20000";
        study->SetForm(form);
        ASSERT_TRUE(study->Run());
    };
    // Still running or not, as the machine's load has it.
    use.Optimized = [&](TForm1&) {
        study->close();
        EXPECT_FALSE(study->Running());
    };
    ExpectSameSessions(RunMainWindowSession(use), RunMainWindowSession({}));
}

}  // namespace
