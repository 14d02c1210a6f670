#pragma once

#include <QString>

class FileDialogs;
class QWidget;

// The dialog side of the folder scan: the folder browser, opened on the folder the user chose
// last.
namespace AddFolder {

// The folder browser opened on startFolder; empty text when cancelled.
[[nodiscard]] QString BrowseForFolder(FileDialogs &dialogs, QWidget *owner, const QString &title,
                                      const QString &startFolder);
// The folder the browser preselected last.
[[nodiscard]] const QString &BrowseStartFolder();

} // namespace AddFolder
