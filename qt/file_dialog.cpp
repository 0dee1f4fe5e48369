/*
 * Turns a file request into a path and a filter index: AskFileName passes the purpose's folder to
 * FileNameAsker and completes the answer. It only reads the folder table; the caller updates it
 * through RememberFolder after its file was read or written. The table lasts until ForgetFolders
 * empties it or the process ends.
 */
#include "qt/file_dialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

#include <cstring>

namespace {

std::array<QString, FilePurposeCount> Folders;

// A caption that matches no filter gives 0.
int FilterIndex(const TFileRequest& request, const QString& caption)
{
    for (std::size_t i = 0; i < request.Filters.size(); ++i)
        if (caption == QLatin1String(request.Filters[i].Caption))
            return static_cast<int>(i);
    return 0;
}

}  // namespace

TFileNameAsker FileNameAsker = [](QWidget* parent, const TFileRequest& request, const QString& folder) {
    QFileDialog dialog(parent, QString::fromUtf8(request.Title), folder);
    QStringList filters;
    for (const TFileFilter& filter : request.Filters)
        filters << QLatin1String(filter.Caption);
    dialog.setNameFilters(filters);
    if (request.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QLatin1String(request.Filters.front().Extension));
        // The captured references stay valid because exec() below blocks until the dialog closes.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request](const QString& filter) {
            dialog.setDefaultSuffix(QLatin1String(request.Filters[FilterIndex(request, filter)].Extension));
        });
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return TFileAnswer{};
    return TFileAnswer{dialog.selectedFiles().constFirst(), FilterIndex(request, dialog.selectedNameFilter())};
};

TFileChoice AskFileName(QWidget* parent, const TFileRequest& request)
{
    const TFileAnswer answer = FileNameAsker(parent, request, Folders[static_cast<std::size_t>(request.Purpose)]);
    if (answer.Name.isEmpty())
        return {};
    // A replaced asker may answer any index; one out of range becomes 0 before Filters is indexed.
    const int filter = answer.Filter >= 0 && answer.Filter < static_cast<int>(request.Filters.size()) ? answer.Filter
                                                                                                      : 0;
    QString path = answer.Name;
    // suffix() is what follows the last dot: "plot.v2" has one and stays as it is, "plot." has
    // none.
    if (request.Save && QFileInfo(path).suffix().isEmpty()) {
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += QLatin1String(request.Filters[static_cast<std::size_t>(filter)].Extension);
    }
    return {path, filter};
}

void RememberFolder(TFilePurpose purpose, const QString& path)
{
    // absolutePath() resolves a relative path now, so a later change of the current directory does
    // not move the folder.
    Folders[static_cast<std::size_t>(purpose)] = QFileInfo(path).absolutePath();
}

QString RememberedFolder(TFilePurpose purpose) { return Folders[static_cast<std::size_t>(purpose)]; }

void ForgetFolders() { Folders = {}; }

QString WriteFailureText(const char* what, const QString& path, const QString& reason)
{
    // One arg call fills all three markers in a single pass, so a path containing "%3" is kept
    // literally.
    return QStringLiteral("The %1 could not be written to %2: %3.").arg(QLatin1String(what), path, reason);
}

QString WriteFailureText(const char* what, const QString& path, int error)
{
    return WriteFailureText(what, path, QString::fromLocal8Bit(std::strerror(error)));
}
