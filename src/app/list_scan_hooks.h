#pragma once

#include "playlist/playlist_scan.h"

class Form1;

// The folder scan filling the main window's list: entries are appended to ListView1, the
// scan's error report shows through the window's message boxes, and a close while the scan
// lets messages run ends it at once, with what was found.
[[nodiscard]] AddFolder::ScanHooks PlaylistScanHooks(Form1 &form);
