// The window tests that answer the file dialogs: every dialog through the
// file seam gets Answer at once, and each request is recorded with the
// folder it would open in. The system's error texts are in English.
#pragma once

#include <clocale>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "qt/file_dialog.h"
#include "tests/gui/window_fixture.h"

struct TAskedFile {
    std::string Title;
    bool Save = false;
    QString Folder;
};

class TFileDialogTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        ToolkitAsker = FileNameAsker;
        FileNameAsker = [this](QWidget*, const TFileRequest& request, const QString& folder) {
            Asked.push_back({request.Title, request.Save, folder});
            return Answer;
        };
        SavedMessages = std::setlocale(LC_MESSAGES, nullptr);
        std::setlocale(LC_MESSAGES, "C");
        Form1->show();
        Drain();
    }
    void TearDown() override
    {
        std::setlocale(LC_MESSAGES, SavedMessages.c_str());
        FileNameAsker = ToolkitAsker;
        TWindowTest::TearDown();
    }

    QString Path(const QString& name) const { return QDir(Dir.path()).filePath(name); }
    QString Path(const char* name) const { return Path(QLatin1String(name)); }

    QTemporaryDir Dir;
    TFileAnswer Answer;
    std::vector<TAskedFile> Asked;
    // The toolkit's dialog, which the seam holds outside these tests.
    TFileNameAsker ToolkitAsker;

private:
    std::string SavedMessages;
};
