#include "playlist/playlist_scan.h"

#include "playlist/playlist.h"

AddFolder::ScanHooks PlaylistScanHooks(Playlist &list, MessageBoxes &messages,
                                       std::function<bool()> stopRequested)
{
    AddFolder::ScanHooks hooks;
    hooks.messages = &messages;
    hooks.letMessagesRun = AddFolder::ThrottledMessageLoop();
    hooks.addEntries = [&list](const QStringList &paths) { list.AddAll(paths); };
    // Closed while the scan lets messages run: the program ends at once, with what was found.
    hooks.stopRequested = std::move(stopRequested);
    return hooks;
}
