// Adding files through the open dialog and by dropping them, and clearing the list.
#include "app/form1.h"
#include "core/error_report.h"
#include "core/log.h"
#include "core/plain_messages.h"
#include "platform/file_dialogs.h"
#include "platform/file_probe.h"
#include "playlist/adding.h"
#include "playlist/folder_walk.h"
#include "playlist/playlist.h"
#include "playlist/playlist_scan.h"
#include "playlist/stored_playlist.h"

void Form1::PushButton5_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton5_Click"));
    QStringList chosen;
    report.at(100,
              [&] { chosen = services().dialogs.openFiles(this, addFilesTitle, flacFilesFilter); });
    report.reached(102);
    if (chosen.isEmpty()) {
        return;
    }
    // Names that would not fit the dialog's buffer: nothing is added.
    if (!SelectionFitsBuffer(chosen)) {
        ShowMessage(services().messages, tooManyFilesMessage);
        return;
    }
    QStringList paths;
    report.at(104, [&] { paths = PathsFromSelectionText(ExplorerSelectionText(chosen)); });
    for (const QString &path : std::as_const(paths)) {
        // A name holding the stored list's separator would come back split in two.
        if (CanBeStoredInPlaylist(path)) {
            report.at(106, [&] { playlist().Add(path); });
        }
    }
}

bool Form1::ListView1_OLEDragOver(const QMimeData *dragged) const
{
    return OffersLocalFiles(dragged);
}

void Form1::ListView1_OLEDragDrop(const QStringList &paths)
{
    for (const QString &path : paths) {
        // A folder's scan lets messages run: the program may have been asked to end meanwhile.
        if (Ended()) {
            return;
        }
        // A dropped path that cannot be handled is skipped; the others still arrive.
        try {
            if (PathExists(path) && IsFolder(path).value_or(false)) {
                AddFolder::ScanFolderTree(
                    path, QStringLiteral("*.*"),
                    PlaylistScanHooks(playlist(), services().messages, [this] { return Ended(); }));
            } else {
                playlist().Add(path);
            }
        } catch (const std::exception &error) {
            Log::failure() << "dropped path skipped:" << path << error.what();
        }
    }
}

void Form1::PushButton11_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton11_Click"));
    // The folder button's scan is still appending while the busy pointer shows.
    report.reached(100);
    if (MousePointer() == Pointer::Busy) {
        return;
    }
    report.at(102, [&] { playlist().Clear(); });
}
