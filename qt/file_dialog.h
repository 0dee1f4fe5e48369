// Every file name that the windows ask for: Save picture as…, Open circuit…,
// Save circuit…, Export SPICE netlist…, the viewer's Export view… and Export
// CSV…, and the study window's Open study…, Save study…, Export CSV… and
// Export picture…. One rule for
// a name without an extension (it gets the selected filter's), one folder
// remembered per purpose for the session (the folder of its last file read
// or written, never of one that failed), and one form of the failure message.
// Tests replace FileNameAsker to answer the dialogs offscreen, as they
// replace the error box.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QWidget;

// What a file is asked for; each purpose remembers its own folder.
enum class TFilePurpose { Picture, Circuit, ViewerView, ViewerCsv, SpiceNetlist, StudyFile, StudyCsv, StudyPicture };
inline constexpr int FilePurposeCount = 8;

struct TFileFilter {
    const char* Caption;    // "PNG image (*.png)"
    const char* Extension;  // "png", without the dot
};

struct TFileRequest {
    TFilePurpose Purpose;
    bool Save;          // a file to write; else one to open
    const char* Title;  // the dialog's title
    std::vector<TFileFilter> Filters;
};

// The dialog's answer: the name as given (empty when cancelled) and the
// index of the selected filter.
struct TFileAnswer {
    QString Name;
    int Filter = 0;
};

// Asks in a dialog that opens in folder (the current directory when empty).
// The default is the toolkit's dialog, whose default suffix follows the
// selected filter, so that it asks before replacing the file of the name it
// completes; tests replace it to answer at once and read the folder.
using TFileNameAsker = std::function<TFileAnswer(QWidget* parent, const TFileRequest& request, const QString& folder)>;
extern TFileNameAsker FileNameAsker;

// The file chosen: its path (empty when cancelled) and the selected filter.
// A name to save under without an extension gets the filter's ("plot" and
// "plot." become "plot.png"); a name to open is taken as it is.
struct TFileChoice {
    QString Path;
    int Filter = 0;
};
TFileChoice AskFileName(QWidget* parent, const TFileRequest& request);

// The purpose's folder from now on: that of path, once its file has been
// read or written.
void RememberFolder(TFilePurpose purpose, const QString& path);
// The purpose's folder as the next dialog opens in it; empty before the first.
QString RememberedFolder(TFilePurpose purpose);
// Forgets every folder, as at the start of a session (each test starts so).
void ForgetFolders();

// The error box's text of a file that could not be written:
// "The <what> could not be written to <path>: <reason>."
QString WriteFailureText(const char* what, const QString& path, const QString& reason);
// The same with the reason of errno error, in the system's words.
QString WriteFailureText(const char* what, const QString& path, int error);
