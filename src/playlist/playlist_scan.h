#pragma once

#include "playlist/folder_walk.h"

#include <functional>

class MessageBoxes;
class Playlist;

// Hooks that let a tree scan fill the playlist: entries are appended to it, the scan's own error
// report shows through the given message boxes, pending events run at the scan's turns
// (throttled, so the list repaints as it fills), and the scan stops at the turn after
// stopRequested says that the program was asked to end.
[[nodiscard]] AddFolder::ScanHooks PlaylistScanHooks(Playlist &list, MessageBoxes &messages,
                                                     std::function<bool()> stopRequested);
