#pragma once

#include "playlist/folder_walk.h"

#include <QStringList>
#include <functional>

class MessageBoxes;

// Hooks that let a tree scan fill a list that a window shows: entries go to addEntries, the
// scan's own error report shows through messages, pending events run at the scan's turns
// (throttled, so the list repaints as it fills), and the scan stops at the turn after
// stopRequested says so.
[[nodiscard]] AddFolder::ScanHooks
PlaylistScanHooks(MessageBoxes &messages, std::function<void(const QStringList &)> addEntries,
                  std::function<bool()> stopRequested);
