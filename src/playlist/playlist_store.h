#pragma once

#include "playlist/stored_playlist.h"

// Where the playlist keeps its entries between runs. It takes and gives entries; how they are
// kept (joined into one text, in a file of their own) is the store's business.
class PlaylistStore {
public:
    PlaylistStore() = default;
    PlaylistStore(const PlaylistStore &) = delete;
    PlaylistStore &operator=(const PlaylistStore &) = delete;
    virtual ~PlaylistStore() = default;

    // The stored entries, and what a restore left out as damage; no entries when nothing is
    // stored. Throws AppError when the store cannot be read.
    [[nodiscard]] virtual StoredPlaylistEntries readList() = 0;
    // True when a list is stored, even an empty one.
    [[nodiscard]] virtual bool containsList() const = 0;
    // Replaces the stored list with these entries; a refused write throws AppError.
    virtual void writeList(const PackedTexts &entries) = 0;
};
