// The windows' circuit files and the read-back of the edit boxes: Open and
// Save circuit keep every setting byte for byte, also across zelvar-cli; a
// refused file or failed write changes nothing; every box's tooltip says what
// its text is read as.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>

#include "app/read_back_tips.h"
#include "app/shell/control_names.h"
#include "circuit/settings.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/files.h"

namespace {

// What a circuit file holds, as the windows' controls show it.
struct TShownCircuit {
    // The lists follow the order of EditBoxNames and DesignBoxNames, so an index means the same
    // box in two snapshots.
    QStringList Edits, DesignEdits;
    QList<bool> Selected;
    // Stays -1 when no radio button is checked.
    int Criterion = -1;

    bool operator==(const TShownCircuit&) const = default;
};

void PrintTo(const TShownCircuit& c, std::ostream* out)
{
    *out << c.Edits.join('|').toStdString() << " / " << c.DesignEdits.join('|').toStdString() << " / criterion "
         << c.Criterion;
}

// Adds to the window fixture a folder for circuit files and a snapshot of the controls. Tests
// compare snapshots taken around an Open or Save, and look at Boxes, LogLines and State for side
// effects.
class TCircuitWindowTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
    }

    QString Path(const char* name) const { return Folder.filePath(QLatin1String(name)); }

    QLineEdit* DesignEdit(int box) const { return Find<QLineEdit>(Form2.get(), DesignBoxNames[box]); }
    QListWidget* Elements() const { return Find<QListWidget>(Form1.get(), "LBelemento"); }
    // A criterion's number is its button's position in this list: criterion=1 in a file is
    // expected to check the button at index 1.
    QList<QRadioButton*> Criteria() const { return Form1->findChildren<QRadioButton*>(); }

    // Reads the widgets and not State, so texts that mean the same number, such as " 1e-9" and
    // "1e-9", still count as different.
    TShownCircuit Controls() const
    {
        TShownCircuit shown;
        for (int i = 0; i < EditBoxCount; ++i)
            shown.Edits << Edit(EditBoxNames[i])->text();
        for (int i = 0; i < DesignBoxCount; ++i)
            shown.DesignEdits << DesignEdit(i)->text();
        for (int i = 0; i < 10; ++i)
            shown.Selected << Elements()->item(i)->isSelected();
        const QList<QRadioButton*> criteria = Criteria();
        for (int i = 0; i < criteria.size(); ++i)
            if (criteria[i]->isChecked())
                shown.Criterion = i;
        return shown;
    }

    // Every control away from its default, with texts that any reformatting
    // would change: blanks at either end, "=", "#", misread texts, and
    // characters beyond Latin-1 when `wide`.
    void ShowUnusual(bool wide)
    {
        // Entries go by position in EditBoxNames. The micro sign belongs to Latin-1 and is used in
        // both variants; the last entry starts with a character outside it, so that box gets a
        // plain 7 unless `wide` is set.
        const char* const texts[EditBoxCount] = {
            " 1e-9",    "1833.3333333333e-6 ",
            "5",        "2,2e-9",
            "15us",     "=3",
            "#10e-12",  "1e-1",
            "0.000",    "0.674",
            "\xC2\xB5", "1E3",
            "",         "15e-6",
            "-11.0",    "+11",
            "x1F",      "0.1\t",
            "1e-3",     "\xCE\xA9 7",
        };
        for (int i = 0; i < EditBoxCount; ++i)
            Edit(EditBoxNames[i])->setText(QString::fromUtf8(wide || i != EditBoxCount - 1 ? texts[i] : "7"));
        const char* const design[DesignBoxCount] = {"1", " 4", "5 ", "2e-9", "50e-3", "10e-12 "};
        for (int i = 0; i < DesignBoxCount; ++i)
            DesignEdit(i)->setText(QLatin1String(design[i]));
        // This adds to the selection and clears nothing, so exactly rows 0, 4 and 9 result when
        // nothing was selected before.
        for (int i : {0, 4, 9})
            Elements()->item(i)->setSelected(true);
        Criteria()[2]->setChecked(true);
    }

    QTemporaryDir Folder;
};

TEST_F(TCircuitWindowTest, SaveThenOpenKeepsEverySettingByteForByte)
{
    ShowUnusual(true);
    const TShownCircuit unusual = Controls();
    ASSERT_TRUE(Form1->SaveCircuit(Path("lab.zelvar")));
    // The file must hold the text of the box as UTF-8, blank included, and not a number read from
    // it.
    EXPECT_TRUE(ReadFile(Path("lab.zelvar")).contains("\nattempts=\xCE\xA9 7\n"));

    // Back to the defaults by the window's own controls, then the file.
    EXPECT_TRUE(Boxes.empty());
    for (int i = 0; i < EditBoxCount; ++i)
        Edit(EditBoxNames[i])->setText(QLatin1String(EditBoxDefaults[i]));
    for (int i = 0; i < DesignBoxCount; ++i)
        DesignEdit(i)->setText(QLatin1String(DesignBoxDefaults[i]));
    Elements()->clearSelection();
    Criteria()[0]->setChecked(true);
    // Without a difference here, an Open that did nothing would pass the comparison below.
    ASSERT_NE(Controls(), unusual);

    ASSERT_TRUE(Form1->OpenCircuit(Path("lab.zelvar")));
    EXPECT_EQ(Controls(), unusual);
    EXPECT_TRUE(Boxes.empty());
    // Each text written into a box shows from its first character.
    EXPECT_EQ(Edit("El1")->cursorPosition(), 0);
}

// Opening writes the controls, logs nothing and repaints from the new texts.
TEST_F(TCircuitWindowTest, OpenRepaintsAndLogsNothing)
{
    Form1->show();
    Drain();
    // Log and picture are taken after the window is up, so that a later difference comes from the
    // Open and not from showing the window.
    const QStringList log = LogLines();
    const QImage before = TWindowTest::Shown();
    // Settings left out must keep their present values. R1 is named by its box, Er1, while C2 goes
    // by the setting's own name; the middle field of mode=1:4:5 is the 4 expected in the design
    // box El.
    WriteFile(Path("m.zelvar"), "# only some settings\nC2=20e-12\nEr1=5\nselect=C2,L2\ncriterion=1\nmode=1:4:5\n");
    ASSERT_TRUE(Form1->OpenCircuit(Path("m.zelvar")));
    Drain();
    EXPECT_EQ(LogLines(), log);
    EXPECT_TRUE(Boxes.empty());
    // Compared with ReadNumber's own result, because 20e-12 has no exact binary form and the
    // compiler's literal might differ in the last bits; 5 is exact and needs no such care.
    EXPECT_EQ(State.C2.v, ReadNumber("20e-12").v);
    EXPECT_EQ(State.R1.v, 5.0L);
    EXPECT_NE(TWindowTest::Shown(), before);
    EXPECT_EQ(Edit("Ec1")->text(), QStringLiteral("1e-9"));  // left out, kept
    EXPECT_TRUE(Elements()->item(3)->isSelected() && Elements()->item(4)->isSelected());
    // The count rules out a selected element besides the two just checked.
    EXPECT_EQ(Elements()->selectedItems().size(), 2);
    EXPECT_TRUE(Criteria()[1]->isChecked());
    EXPECT_EQ(DesignEdit(static_cast<int>(TDesignBox::El))->text(), QStringLiteral("4"));
}

// A refused file shows its reason in the error box and changes nothing.
TEST_F(TCircuitWindowTest, ARefusedFileChangesNothing)
{
    Form1->show();
    Drain();
    ShowUnusual(false);
    const TShownCircuit shown = Controls();
    const QStringList log = LogLines();
    const Extended c1 = State.C1;
    WriteFile(Path("bad.zelvar"), "# lab\nC1=1e-9\nL1=1e-3\n\nR1=0\nC2=1e-11\nC4=1\n");
    EXPECT_FALSE(Form1->OpenCircuit(Path("bad.zelvar")));
    EXPECT_FALSE(Form1->OpenCircuit(Path("missing.zelvar")));
    Drain();
    // ASSERT ends the test here if a box is missing, before Boxes[0] and Boxes[1] are read.
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Title, QStringLiteral("Zelvar coil optimizer"));
    EXPECT_EQ(Boxes[0].Text, Path("bad.zelvar") + ":7: unknown setting 'C4'");
    EXPECT_EQ(Boxes[1].Text, Path("missing.zelvar") + ": No such file or directory");
    EXPECT_EQ(Controls(), shown);
    EXPECT_EQ(LogLines(), log);
    EXPECT_EQ(State.C1.v, c1.v);
}

// A write that fails midway says why and keeps the old file whole.
TEST_F(TCircuitWindowTest, AFailedSaveKeepsTheOldFileWhole)
{
    WriteFile(Path("old.zelvar"), "C1=5e-9\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with EFBIG instead and its message can be checked.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 64 bytes is less than the circuit's text, so the write breaks off partway. Just the soft
    // limit is lowered, which an unprivileged process may raise again up to the hard one.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept until limit and handler are restored: an assertion that returned early
    // in between would leave them changed for later tests, and test output sent to a file would
    // meet the limit too.
    const bool written = Form1->SaveCircuit(Path("old.zelvar"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "The circuit could not be written to " + Path("old.zelvar") + ": File too large.");
    EXPECT_EQ(ReadFile(Path("old.zelvar")), "C1=5e-9\n");
    // QDir::Hidden brings dot files into the list, so a leftover temporary file with such a name
    // would show as well.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"old.zelvar"}));

    // On Linux /dev/full can be opened, but writing to it fails with ENOSPC.
    EXPECT_FALSE(Form1->SaveCircuit("/dev/full"));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].Text, "The circuit could not be written to /dev/full: No space left on device.");
}

// The window's file is zelvar-cli's, and zelvar-cli's the window's.
TEST_F(TCircuitWindowTest, FilesPassBetweenTheWindowAndZelvarCli)
{
    ShowUnusual(false);
    const TShownCircuit unusual = Controls();
    ASSERT_TRUE(Form1->SaveCircuit(Path("window.zelvar")));
    QProcess cli;
    cli.setWorkingDirectory(Folder.path());
    // The argument "-" sends the circuit to standard output. Loading and saving without a change
    // must give back the window's bytes, misread texts included.
    cli.start(QStringLiteral(ZELVAR_CLI), {"--load", Path("window.zelvar"), "save", "-"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_EQ(cli.readAllStandardOutput(), ReadFile(Path("window.zelvar")));

    // The options after --load override two settings of the loaded file. The same QProcess can be
    // started again because waitForFinished has seen the first run end.
    cli.start(QStringLiteral(ZELVAR_CLI),
              {"--load", Path("window.zelvar"), "--C1", "4e-9", "--criterion", "3", "save", Path("cli.zelvar")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0);
    ASSERT_TRUE(Form1->OpenCircuit(Path("cli.zelvar")));
    // Apart from the two overridden settings the window's own snapshot is expected, so a text that
    // zelvar-cli reformatted or dropped would show. Index 0 of Edits is the box of C1.
    TShownCircuit expected = unusual;
    expected.Edits[0] = QStringLiteral("4e-9");
    expected.Criterion = 3;
    EXPECT_EQ(Controls(), expected);
}

TEST_F(TCircuitWindowTest, OpenAndSaveAreKeysAndOnThePlotAreasMenu)
{
    auto* open = Form1->findChild<QAction*>(QStringLiteral("OpenCircuit"));
    auto* save = Form1->findChild<QAction*>(QStringLiteral("SaveCircuit"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(open->text(), QString::fromUtf8("Open circuit\u2026"));
    EXPECT_EQ(save->text(), QString::fromUtf8("Save circuit\u2026"));
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    // Qt acts on an action's shortcut once the action has been added to a widget; the key
    // sequences checked above would not be enough.
    EXPECT_TRUE(Form1->actions().contains(open) && Form1->actions().contains(save));

    Form1->show();
    // A "-" stands for a separator. The comparison fixes the order of the whole menu as well as
    // its entries.
    EXPECT_EQ(ChooseFromPlotAreaMenu(),
              QStringList({QString::fromUtf8("Save picture as\u2026"), "-", open->text(), save->text(),
                           QString::fromUtf8("Export SPICE netlist\u2026"), "-", "Waveform viewer", "Study window"}));
}

// The tooltip of every box, for the texts that engineers type; a misread
// text also tints its box.
TEST_F(TCircuitWindowTest, EveryBoxSaysWhatItsTextIsReadAs)
{
    struct TTipCase {
        const char* Box;
        const char* Text;
        const char* Tip;
    };
    // A blank at the end costs "1e-9 " its exponent, so it reads as 1, while a leading blank does
    // no harm. A decimal comma ends the number, so 2,2e-9 reads as 2. A count of 1000 points is
    // read in full but cut to 600.
    const TTipCase cases[] = {
        {"Ec1", "1e-9", "C1, farads\nRead as 1e-9"},
        {"El1", "1833.3333333333e-6", "L1, henries\nRead as 0.0018333333333333"},
        {"Eymin", "-11", "Vmin, volts\nRead as -11"},
        {"Ert", "1000", "R factor, ohms (the currents are plotted multiplied by it)\nRead as 1000"},
        {"Etmax", "15us", "Tmax, seconds\nRead as 15\nIgnored: 'us'"},
        {"Ec2", "1n", "C2, farads\nRead as 1\nIgnored: 'n'"},
        {"Ec3", "2,2e-9", "C3, farads\nRead as 2\nIgnored: ',2e-9'"},
        {"Ec1", " 1e-9", "C1, farads\nRead as 1e-9"},
        {"Er1", "", "R1, ohms (in series with L1)\nRead as 0\nThe text is empty"},
        {"Ek12", "abc", "k12, coupling coefficient of L1 and L2 (no unit)\nRead as 0\nIgnored: 'abc'"},
        {"Etmin", "1e-9 ", "Tmin, seconds\nRead as 1\nIgnored: the exponent 'e-9' and the blank at the end"},
        {"Epts", "1000", "Points, samples per waveform (2 to 600)\nRead as 1000, used as 600"},
    };
    // At start every box holds a number as it is written.
    for (int i = 0; i < EditBoxCount; ++i) {
        QLineEdit* edit = Edit(EditBoxNames[i]);
        EXPECT_TRUE(edit->toolTip().startsWith(QLatin1String(EditBoxHolds[i]) + "\nRead as ")) << EditBoxNames[i];
        EXPECT_NE(edit->palette().color(QPalette::Base), MisreadTint) << EditBoxNames[i];
    }
    // Taken from one box before any text changes, this is the reference colour for the other boxes
    // too.
    const QColor normal = Edit("Ec1")->palette().color(QPalette::Base);
    for (const TTipCase& c : cases) {
        SCOPED_TRACE(std::string(c.Box) + " '" + c.Text + "'");
        QLineEdit* edit = Edit(c.Box);
        // QLineEdit::setText emits textChanged but not textEdited, so tooltip and tint have to
        // follow texts set by the program and not just typing.
        edit->setText(QLatin1String(c.Text));
        EXPECT_EQ(edit->toolTip(), QString::fromLatin1(c.Tip));
        // A misread shows in the tip as a third line, hence two line breaks, or as "used as",
        // which covers the points count, whose tip has two lines.
        const bool misread = QString::fromLatin1(c.Tip).count('\n') == 2 || QByteArray(c.Tip).contains("used as");
        EXPECT_EQ(edit->palette().color(QPalette::Base), misread ? MisreadTint : normal);
    }
    // Texts that the program writes are read back too: an opened circuit's.
    WriteFile(Path("t.zelvar"), "C1=15us\n");
    // A misread value does not get the file refused: 15us is accepted, and the box then reports
    // what was ignored.
    ASSERT_TRUE(Form1->OpenCircuit(Path("t.zelvar")));
    EXPECT_EQ(Edit("Ec1")->toolTip(), QStringLiteral("C1, farads\nRead as 15\nIgnored: 'us'"));
}

}  // namespace
