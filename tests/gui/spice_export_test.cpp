// Export SPICE netlist… on the plot area's menu: the netlist of the boxes as
// they read now, byte for byte what zelvar-cli's spice writes for the same
// texts; what a netlist cannot hold is the error box; the export logs
// nothing and leaves the analysis state, and so a run, as it was.
#include <QAction>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "qt/file_dialog.h"
#include "tests/gui/file_dialog_fixture.h"
#include "tests/support/files.h"
#include "tests/support/same_bits.h"

namespace {

class TSpiceExportTest : public TFileDialogTest {
protected:
    void Export(const QString& answer)
    {
        Answer = {answer, 0};
        QAction* action = Form1->findChild<QAction*>(QStringLiteral("ExportSpiceNetlist"));
        ASSERT_NE(action, nullptr);
        action->trigger();
        Drain();
        ASSERT_FALSE(Asked.empty());
        EXPECT_EQ(Asked.back().Title, "Export SPICE netlist");
    }
};

TEST_F(TSpiceExportTest, WritesWhatZelvarCliWritesForTheBoxes)
{
    const QStringList logBefore = LogLines();
    // Typed, not yet plotted: the export reads the boxes as they are.
    Edit("Er1")->setText(QStringLiteral("3"));
    Edit("Ek12")->setText(QStringLiteral("-0.5"));
    const TAnalysisState before = State;
    Export(Path("lab"));
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
    EXPECT_EQ(LogLines(), logBefore);
    EXPECT_TRUE(SameBits(State.R1, before.R1));
    EXPECT_TRUE(SameBits(State.k12, before.k12));
    EXPECT_TRUE(SameBits(State.PeakTime, before.PeakTime));
    for (int j = 1; j <= 6; ++j)
        EXPECT_TRUE(SameBits(State.RootIm[j], before.RootIm[j])) << j;

    // A bare name gets the filter's extension.
    const QByteArray netlist = ReadFile(Path("lab.cir"));
    EXPECT_TRUE(netlist.contains("\nwrdata lab-waveforms.txt vc1 vc2 vc3 il1 il2 il3\n"));
    EXPECT_TRUE(netlist.contains("\nL2 0 top2 0.0833333333333\n"));

    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("tool")));
    QProcess cli;
    cli.setWorkingDirectory(Dir.path());
    cli.start(QStringLiteral(ZELVAR_CLI), {"--R1", "3", "--k12", "-0.5", "spice", "tool/lab.cir"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0);
    EXPECT_EQ(ReadFile(Path("tool/lab.cir")), netlist);
}

TEST_F(TSpiceExportTest, WhatANetlistCannotHoldIsTheErrorBox)
{
    Edit("Ek12")->setText(QStringLiteral("1"));
    Export(Path("coupled.cir"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title.toStdString(), "Zelvar coil optimizer");
    EXPECT_EQ(Boxes[0].Text.toStdString(), "A SPICE netlist needs |k12| below 1 (k12 = 1).");
    EXPECT_FALSE(QFile::exists(Path("coupled.cir")));

    Edit("Ek12")->setText(QStringLiteral("0.5"));
    Edit("Ec2")->setText(QStringLiteral("0"));
    Export(Path("open.cir"));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].Text.toStdString(), "Floating point division by zero.");
    EXPECT_FALSE(QFile::exists(Path("open.cir")));

    // Cancelled: nothing written, nothing said.
    Export(QString());
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
