#include "playlist/playlist_scan.h"

AddFolder::ScanHooks PlaylistScanHooks(MessageBoxes &messages,
                                       std::function<void(const QStringList &)> addEntries,
                                       std::function<bool()> stopRequested)
{
    AddFolder::ScanHooks hooks;
    hooks.messages = &messages;
    hooks.letMessagesRun = AddFolder::ThrottledMessageLoop();
    hooks.addEntries = std::move(addEntries);
    hooks.stopRequested = std::move(stopRequested);
    return hooks;
}
