#pragma once

// The folder scan shared by the folder button, dropped folders and the sample record (the
// module AddFolder). Paths use "/" as separator; folder-list entries end in "/". Its parts:
//   folder_walk.h     the breadth-first walk of a tree: link loops, refused folders, the turns
//                     of the message loop and the stop when the program ends
//   folder_listing.h  reading one folder: its sub-folders, its existing files (ListFiles,
//                     IsExistingFile)
//   scan_filters.h    which names and folders are taken: the file pattern, unusable folder
//                     names, protected folders, what the playlist can carry
//   folder_browser.h  the folder browser (the dialog side)
#include "playlist/folder_browser.h"
#include "playlist/folder_listing.h"
#include "playlist/folder_walk.h"
#include "playlist/scan_filters.h"
