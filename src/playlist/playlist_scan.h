#pragma once

#include "playlist/folder_walk.h"

class Form1;

// Hooks that let a tree scan fill the main window's list: entries are appended to ListView1,
// the scan's own error report shows through the window's message boxes, pending events run at
// the scan's turns (throttled, so the list repaints as it fills), and the scan stops at the
// turn after the program was asked to end.
[[nodiscard]] AddFolder::ScanHooks PlaylistScanHooks(Form1 &form);
