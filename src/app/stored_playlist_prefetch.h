#pragma once

#include "playlist/stored_playlist.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <thread>

// Reads the stored list's file and splits it into its entries on a thread of its own, started
// as early as the program can, so that a long list is ready by the time the window's start-up
// comes to it instead of being read and decoded there while the user waits for the window.
//
// The thread touches nothing but the file: the settings object itself stays with the main
// thread. A list that is not in its own file (an older store's, still in the INI file) is not
// read here; take() answers that there is nothing, and the start-up reads the store as usual.
// Nor is a file that the store does not read (app/store_files.h): the thread never waits on a
// FIFO or reads a device, and the start-up learns from the store what is wrong with it. A file
// that changed after it was read (written by another store on the same files) is not given
// either: it is read again when asked for.
class StoredPlaylistPrefetch {
public:
    // afterTakingIn runs on the thread once the file's first block is taken in and before it is
    // split: tests change the file there, at the moment a change would do harm.
    explicit StoredPlaylistPrefetch(QString listFileName, std::function<void()> afterTakingIn = {});
    // Stops the reading at the next block when the list was never taken (the program ends
    // without it), and waits for the thread.
    ~StoredPlaylistPrefetch();

    StoredPlaylistPrefetch(const StoredPlaylistPrefetch &) = delete;
    StoredPlaylistPrefetch &operator=(const StoredPlaylistPrefetch &) = delete;

    // The entries as ReadStoredPlaylistUtf8 gives them, waiting for the thread if it has not
    // finished. Empty when the file could not be read, splitting it failed or the file at the
    // path is no longer the one read (the caller reads the store itself then); the second call
    // gives nothing.
    [[nodiscard]] std::optional<StoredPlaylistEntries> take();

    // What tells one version of the file from another.
    struct FileVersion {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        bool operator==(const FileVersion &) const = default;
    };

private:
    QString fileName_;
    FileVersion versionRead_;
    std::optional<StoredPlaylistEntries> entries_;
    // The list will not be taken: the thread reads no further.
    std::atomic<bool> abandoned_ = false;
    std::thread reader_;
};
