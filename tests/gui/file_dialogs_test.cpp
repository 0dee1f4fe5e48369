// Every file that the windows ask for, through the one file seam answered
// offscreen: Save picture as…, Save circuit…, Open circuit…, the viewer's
// Export view… and Export CSV…, and the study window's Save study…, Export
// CSV… and Export picture…. A name without an extension gets the
// filter's; a failure says why in the box's one form and leaves the folder
// of the next dialog where the last success was; a success is written and
// its folder is the next dialog's.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <clocale>
#include <string>
#include <vector>

#include "qt/file_dialog.h"
#include "study_view/window/study_window.h"
#include "tests/gui/file_dialog_fixture.h"
#include "tests/support/files.h"
#include "viewer/viewer_window.h"

namespace {

class TFileDialogsTest : public TFileDialogTest {
protected:
    void SetUp() override
    {
        TFileDialogTest::SetUp();
        ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("first")));
    }

    // Presses the action or button that asks for the file, as the user does.
    void Press(const char* action)
    {
        if (QAction* found = Form1->findChild<QAction*>(QLatin1String(action))) {
            found->trigger();
        } else if (std::string(action) == "SavePicture") {
            Form1->SavePicture();
        } else if (std::string(action).find("Study") != std::string::npos) {
            // The study window's, after a study of its first settings.
            TStudyWindow* study = Form1->ShowStudy();
            if (study->Sheet().Size() == 0 && study->Run())
                ProcessEventsUntil([study] { return !study->Running(); });
            Drain();
            Find<QPushButton>(study, action)->click();
        } else {
            Button("Bplot")->click();
            Drain();
            TViewerWindow* viewer = Form1->ShowViewer();
            Drain();
            Find<QPushButton>(viewer, action)->click();
        }
        Drain();
    }
};

struct TSaveDialog {
    const char* Press;  // the action's or button's name, or SavePicture
    const char* Title;
    const char* Extension;  // of the first filter, which the answers select
    const char* What;       // in the failure's text
};

void PrintTo(const TSaveDialog& row, std::ostream* out) { *out << row.Title; }

class TSaveDialogTest : public TFileDialogsTest, public ::testing::WithParamInterface<TSaveDialog> {};

TEST_P(TSaveDialogTest, ABareNameGetsTheExtensionAndOnlyASuccessMovesTheFolder)
{
    const TSaveDialog& row = GetParam();
    const QString written = Path("first/out.") + QLatin1String(row.Extension);

    // A success, under a name typed without an extension.
    Answer = {Path("first/out"), 0};
    Press(row.Press);
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_GT(QFile(written).size(), 0);

    // A folder that does not exist: the box says why, in the one form.
    const QString failed = Path("missing/out.") + QLatin1String(row.Extension);
    Answer = {Path("missing/out"), 0};
    Press(row.Press);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title.toStdString(), "Zelvar coil optimizer");
    EXPECT_EQ(Boxes[0].Text.toStdString(), "The " + std::string(row.What) + " could not be written to "
                                               + failed.toStdString() + ": No such file or directory.");
    EXPECT_FALSE(QDir(Path("missing")).exists());

    // Cancelled: nothing written, nothing said.
    Answer = {};
    Press(row.Press);
    EXPECT_EQ(Boxes.size(), 1u);

    ASSERT_EQ(Asked.size(), 3u);
    for (const TAskedFile& asked : Asked) {
        EXPECT_EQ(asked.Title, row.Title);
        EXPECT_TRUE(asked.Save);
    }
    EXPECT_EQ(Asked[0].Folder, QString()) << "a session starts in the current directory";
    EXPECT_EQ(Asked[1].Folder, Path("first"));
    EXPECT_EQ(Asked[2].Folder, Path("first")) << "the failed folder is not remembered";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TSaveDialogTest,
                         ::testing::Values(TSaveDialog{"SavePicture", "Save picture as", "png", "picture"},
                                           TSaveDialog{"SaveCircuit", "Save circuit", "zelvar", "circuit"},
                                           TSaveDialog{"ExportSpiceNetlist", "Export SPICE netlist", "cir", "netlist"},
                                           TSaveDialog{"BexportView", "Export view", "png", "view"},
                                           TSaveDialog{"BexportCsv", "Export CSV", "csv", "samples"},
                                           TSaveDialog{"BsaveStudy", "Save study", "zelvar-study", "study"},
                                           TSaveDialog{"BexportStudyCsv", "Export CSV", "csv", "rows"},
                                           TSaveDialog{"BexportStudyPicture", "Export picture", "png", "picture"}),
                         [](const ::testing::TestParamInfo<TSaveDialog>& row) { return std::string(row.param.Press); });

// Each purpose keeps its own folder: a picture saved elsewhere does not move
// the circuits' or the viewer's.
TEST_F(TFileDialogsTest, EachPurposeRemembersItsOwnFolder)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("second")));
    Answer = {Path("first/circuit"), 0};
    Press("SaveCircuit");
    Answer = {Path("second/picture"), 0};
    Press("SavePicture");
    Answer = {};
    Press("SaveCircuit");
    Press("OpenCircuit");
    Press("SavePicture");
    Press("BexportCsv");
    ASSERT_TRUE(Boxes.empty());
    ASSERT_EQ(Asked.size(), 6u);
    EXPECT_EQ(Asked[2].Folder, Path("first"));
    EXPECT_EQ(Asked[3].Folder, Path("first")) << "Open and Save circuit share their folder";
    EXPECT_EQ(Asked[4].Folder, Path("second"));
    EXPECT_EQ(Asked[5].Folder, QString());
}

// Open circuit… takes the name as it is given: a file without an extension
// opens, one that is missing is refused and moves nothing.
TEST_F(TFileDialogsTest, OpenCircuitTakesTheNameAsGiven)
{
    WriteFile(Path("first/plain"), "C1=2e-9\n");
    Answer = {Path("first/plain"), 0};
    Press("OpenCircuit");
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
    EXPECT_EQ(Edit("Ec1")->text(), QStringLiteral("2e-9"));

    Answer = {Path("missing/plain"), 0};
    Press("OpenCircuit");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Text.startsWith(Path("missing/plain"))) << Boxes[0].Text.toStdString();

    Answer = {};
    Press("OpenCircuit");
    ASSERT_EQ(Asked.size(), 3u);
    EXPECT_FALSE(Asked[0].Save);
    EXPECT_EQ(Asked[0].Title, "Open circuit");
    EXPECT_EQ(Asked[2].Folder, Path("first"));
}

}  // namespace
