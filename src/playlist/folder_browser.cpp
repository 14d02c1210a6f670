#include "playlist/folder_browser.h"

#include "platform/file_dialogs.h"

namespace AddFolder {

namespace {
QString startFolder; // NOLINT: the browser's preselection, kept by the module
} // namespace

QString BrowseForFolder(FileDialogs &dialogs, QWidget *owner, const QString &title,
                        const QString &startFolderPath)
{
    startFolder = startFolderPath;
    QString chosen = dialogs.existingFolder(owner, title, startFolder);
    const qsizetype nul = chosen.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        chosen.truncate(nul);
    }
    return chosen;
}

const QString &BrowseStartFolder()
{
    return startFolder;
}

} // namespace AddFolder
