// "Add All FLAC File(s) In Folder".
#include "app/form1.h"
#include "app/settings_store.h"
#include "core/error_report.h"
#include "playlist/folder_browser.h"
#include "playlist/playlist.h"
#include "playlist/playlist_scan.h"

namespace {
const QString folderBrowserTitle = QStringLiteral("Please select folder:");
const QString flacPattern = QStringLiteral("*.flac");
} // namespace

void Form1::PushButton2_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton2_Click"));
    QString lastFolder;
    report.at(100, [&] { lastFolder = services().settings.read(keys::lastFolder); });
    QString chosen;
    report.at(102, [&] {
        chosen =
            AddFolder::BrowseForFolder(services().dialogs, this, folderBrowserTitle, lastFolder);
    });
    if (chosen.isEmpty()) {
        return;
    }
    report.at(104, [&] { services().settings.write(keys::lastFolder, chosen); });
    // The busy pointer marks the running scan: "Clear List" waits for it to end.
    report.at(106, [&] { setMousePointer(Pointer::Busy); });
    report.at(108, [&] {
        AddFolder::ScanFolderTree(
            chosen, flacPattern,
            PlaylistScanHooks(playlist(), services().messages, [this] { return Ended(); }));
    });
    report.at(110, [&] { setMousePointer(Pointer::Default); });
}
