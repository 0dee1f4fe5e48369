// "Save picture as…" in the main window: the file name and format taken from
// the name and the selected filter, the reason of a failure in the box, the
// folder remembered for the session, and the dialog that asks.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/gui/file_dialog_fixture.h"

namespace {

// The format that a file's first bytes show.
std::string FormatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpg";
    if (bytes.startsWith("<?xml") && bytes.contains("<svg"))
        return "svg";
    return "unknown";
}

class SavePictureTest : public TFileDialogTest {
protected:
    QByteArray Read(const QString& path) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // The folder of every dialog opened.
    std::vector<QString> Folders() const
    {
        std::vector<QString> folders;
        for (const TAskedFile& asked : Asked)
            folders.push_back(asked.Folder);
        return folders;
    }
};

struct TNameCase {
    const char* Typed;
    int Filter;           // 0: PNG, 1: SVG
    const char* Written;  // the file's name
    const char* Format;   // what its bytes are
};

void PrintTo(const TNameCase& row, std::ostream* out)
{
    *out << row.Typed << " with " << (row.Filter == 0 ? "png" : "svg");
}

class SavePictureNameTest : public SavePictureTest, public ::testing::WithParamInterface<TNameCase> {};

// A name without an extension gets the filter's; the extension of SVG or of
// an image format chooses the format; any other keeps the filter's format.
TEST_P(SavePictureNameTest, WritesTheFileInItsFormat)
{
    const TNameCase& row = GetParam();
    Answer = {Path(QLatin1String(row.Typed)), row.Filter};

    Form1->SavePicture();

    ASSERT_EQ(Boxes.size(), 0u) << Boxes[0].Text.toStdString();
    EXPECT_EQ(Files(), QStringList(QLatin1String(row.Written)));
    EXPECT_EQ(FormatOf(Read(Path(QLatin1String(row.Written)))), row.Format);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SavePictureNameTest,
    ::testing::Values(TNameCase{"plot", 0, "plot.png", "png"}, TNameCase{"plot", 1, "plot.svg", "svg"},
                      TNameCase{"plot.", 0, "plot.png", "png"}, TNameCase{"plot.svg", 0, "plot.svg", "svg"},
                      TNameCase{"Plot.PNG", 1, "Plot.PNG", "png"}, TNameCase{"plot.jpg", 0, "plot.jpg", "jpg"},
                      TNameCase{"mode 1.2.3", 1, "mode 1.2.3", "svg"}));

// The picture that reaches the file is the one the window shows.
TEST_F(SavePictureTest, ThePngIsThePictureShown)
{
    Answer = {Path(QStringLiteral("plot")), 0};
    Form1->SavePicture();
    ASSERT_TRUE(Boxes.empty());
    QImage saved;
    ASSERT_TRUE(saved.load(Path(QStringLiteral("plot.png"))));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Shown().convertToFormat(QImage::Format_RGB32));
}

struct TFailureCase {
    const char* Why;
    bool StopsRoot;
    QString (*Prepare)(const QString& folder);  // the name typed
    const char* Reason;
};

void PrintTo(const TFailureCase& row, std::ostream* out) { *out << row.Why; }

class SavePictureFailureTest : public SavePictureTest, public ::testing::WithParamInterface<TFailureCase> {};

// The box says why, after the name that was written to; an older file at
// the name stays whole.
TEST_P(SavePictureFailureTest, TheBoxSaysWhy)
{
    const TFailureCase& row = GetParam();
    if (!row.StopsRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root writes anyway";
    const QString name = row.Prepare(Dir.path());
    Answer = {name, 0};

    Form1->SavePicture();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title.toStdString(), "Zelvar coil optimizer");
    EXPECT_EQ(Boxes[0].Text.toStdString(), QStringLiteral("The picture could not be written to %1: %2.")
                                               .arg(name, QLatin1String(row.Reason))
                                               .toStdString());
    QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFile::exists(QDir(Dir.path()).filePath(QStringLiteral("old.png")))) {
        EXPECT_EQ(Read(QDir(Dir.path()).filePath(QStringLiteral("old.png"))), QByteArray("old picture"));
    }
}

QString WriteOldPicture(const QString& folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("old.png")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old picture");
    return file.fileName();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SavePictureFailureTest,
    ::testing::Values(TFailureCase{"no folder", true,
                                   [](const QString& folder) {
                                       return QDir(folder).filePath(QStringLiteral("missing/plot.png"));
                                   },
                                   "No such file or directory"},
                      TFailureCase{"disk full", true,
                                   [](const QString& folder) {
                                       const QString name = QDir(folder).filePath(QStringLiteral("full.png"));
                                       EXPECT_TRUE(QFile::link(QStringLiteral("/dev/full"), name));
                                       return name;
                                   },
                                   "No space left on device"},
                      TFailureCase{"no permission", false,
                                   [](const QString& folder) {
                                       const QString name = WriteOldPicture(folder);
                                       QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                                       return name;
                                   },
                                   "Permission denied"},
                      TFailureCase{"read-only file", false,
                                   [](const QString& folder) {
                                       const QString name = WriteOldPicture(folder);
                                       QFile::setPermissions(name, QFileDevice::ReadOwner);
                                       return name;
                                   },
                                   "Permission denied"}),
    [](const ::testing::TestParamInfo<TFailureCase>& row) {
        std::string name = row.param.Why;
        for (char& c : name)
            if (c == ' ' || c == '-')
                c = '_';
        return name;
    });

// Each dialog opens where the last one saved; a cancelled one changes nothing.
TEST_F(SavePictureTest, TheDialogOpensInTheLastFolderOfTheSession)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("first")));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("second")));

    Answer = {Path(QStringLiteral("first/a.png")), 0};
    Form1->SavePicture();
    Answer = {};
    Form1->SavePicture();
    Answer = {Path(QStringLiteral("second/b")), 1};
    Form1->SavePicture();
    Form1->SavePicture();  // writes second/b.svg again

    ASSERT_TRUE(Boxes.empty());
    EXPECT_EQ(Folders(), (std::vector<QString>{QString(), Path(QStringLiteral("first")), Path(QStringLiteral("first")),
                                               Path(QStringLiteral("second"))}));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("second/b.svg"))));
}

// The toolkit's dialog: it opens in the folder given, and the extension that
// it adds to a bare name follows the filter the user picks, so that it asks
// about replacing the file that will really be written.
TEST_F(SavePictureTest, TheDialogAddsTheExtensionOfTheFilterPicked)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString opened;
    QTimer::singleShot(0, [&opened] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened = dialog->directory().absolutePath();
        auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(filters, nullptr);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        // As the user picks it: the combo box's activation.
        filters->setCurrentIndex(1);
        emit filters->activated(1);
        emit filters->textActivated(filters->itemText(1));
        // (Qt looks for a folder of a bare name in the current directory.)
        name->setText(QStringLiteral("waveforms"));
        buttons->button(QDialogButtonBox::Save)->click();
    });
    const TFileAnswer answer = ToolkitAsker(Form1.get(),
                                            {TFilePurpose::Picture,
                                             true,
                                             "Save picture as",
                                             {{"PNG image (*.png)", "png"}, {"SVG drawing (*.svg)", "svg"}}},
                                            folder.path());
    EXPECT_EQ(opened.toStdString(), QDir(folder.path()).absolutePath().toStdString());
    EXPECT_EQ(answer.Name.toStdString(), QDir(folder.path()).filePath(QStringLiteral("waveforms.svg")).toStdString());
    EXPECT_EQ(answer.Filter, 1);
}

}  // namespace
