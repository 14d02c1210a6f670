#pragma once

#include "core/track_paths.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The stored playlist (the value of "Files"): every entry's text followed by the separator,
// the last one included; an empty list is the empty text. Entries are not escaped, so a path
// that contained the separator would split on restore: the ways files are added leave such
// paths out (CanBeStoredInPlaylist). Any number of entries is stored and restored whole.
// The separator (storedPlaylistSeparator), the longest entry a restore takes
// (longestStoredEntryBytes) and CanBeStoredInPlaylist are in core/track_paths.h.

[[nodiscard]] QString JoinStoredPlaylist(const QStringList &entries);
// The same as the UTF-8 bytes that the store writes, made from the entries one by one: a long
// list is never held as one more text beside them.
[[nodiscard]] QByteArray JoinStoredPlaylistUtf8(const QStringList &entries);

// The entries of a stored playlist, and what a restore left out for being too long.
struct StoredPlaylistEntries {
    QStringList entries;
    // The pieces longer than longestStoredEntryBytes: how many, and the first one's position
    // among the pieces (1-based, blank pieces counted) and its length in bytes.
    qsizetype overlongCount = 0;
    qsizetype firstOverlongPosition = 0;
    qsizetype firstOverlongBytes = 0;
};

// Splits at every separator (exact, case-sensitive) and keeps, in order, every piece that is
// neither blank nor longer than longestStoredEntryBytes. Blank means empty or made of spaces
// (U+0020) only; a kept piece is returned unchanged, spaces included. The trailing separator's
// empty last piece is dropped with them. Each entry is decoded from the UTF-8 bytes on its own,
// so a long list is never decoded into one text first, and an overlong piece never is. (The
// separator is ASCII, which no multi-byte UTF-8 sequence contains, so the pieces are those of
// the decoded text.)
[[nodiscard]] StoredPlaylistEntries ReadStoredPlaylistUtf8(QByteArrayView stored);
// The entries alone, from the text or from its UTF-8 bytes.
[[nodiscard]] QStringList SplitStoredPlaylist(const QString &stored);
[[nodiscard]] QStringList SplitStoredPlaylistUtf8(QByteArrayView stored);

// The description of the start-up's report of overlong pieces; copyKept names the file that
// keeps the list as it was, or is empty when no copy could be kept.
[[nodiscard]] QString OverlongEntriesDescription(const StoredPlaylistEntries &read,
                                                 const QString &copyKept);
