#pragma once

#include "playlist/stored_playlist.h"

#include <QString>
#include <optional>
#include <thread>

// Reads the stored list's file and splits it into its entries on a thread of its own, started
// as early as the program can, so that a long list is ready by the time the window's start-up
// comes to it instead of being read and decoded there while the user waits for the window.
//
// The thread touches nothing but the file: the settings object itself stays with the main
// thread. A list that is not in its own file (an older store's, still in the INI file) is not
// read here; take() answers that there is nothing, and the start-up reads the store as usual.
// Nor is a file that the store does not read (app/store_files.h): the thread never waits on a
// FIFO or reads a device, and the start-up learns from the store what is wrong with it.
class StoredPlaylistPrefetch {
public:
    explicit StoredPlaylistPrefetch(QString listFileName);
    // Waits for the thread when the list was never taken.
    ~StoredPlaylistPrefetch();

    StoredPlaylistPrefetch(const StoredPlaylistPrefetch &) = delete;
    StoredPlaylistPrefetch &operator=(const StoredPlaylistPrefetch &) = delete;

    // The entries as ReadStoredPlaylistUtf8 gives them, waiting for the thread if it has not
    // finished. Empty when the file could not be read or splitting it failed (the caller reads
    // the store itself then); the second call gives nothing.
    [[nodiscard]] std::optional<StoredPlaylistEntries> take();

private:
    std::optional<StoredPlaylistEntries> entries_;
    std::thread reader_;
};
