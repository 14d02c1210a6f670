#pragma once

#include "core/track_paths.h"
#include "playlist/packed_texts.h"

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

[[nodiscard]] QString JoinStoredPlaylist(const PackedTexts &entries);
// The same as the UTF-8 bytes that the store writes, joined from the entries' own bytes: a long
// list is never held as one more text beside them.
[[nodiscard]] QByteArray JoinStoredPlaylistUtf8(const PackedTexts &entries);

// The entries of a stored playlist, and what a restore left out for being too long.
struct StoredPlaylistEntries {
    PackedTexts entries;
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
// the decoded text.) An entry keeps its bytes as they are unless decoding changes them (bytes that
// are not UTF-8 become U+FFFD, a leading byte order mark is dropped): it is the text that the
// decoding gives, whichever way it is held.
[[nodiscard]] StoredPlaylistEntries ReadStoredPlaylistUtf8(QByteArrayView stored);

// The same split for a stored playlist that comes in blocks, read from its file one after the
// other: the entries are those that ReadStoredPlaylistUtf8 gives for the whole, wherever the
// blocks end (in a separator, in a character). A long list is then never held whole as bytes
// beside its entries: only the piece that a block leaves unfinished is kept, and of an overlong
// piece no more than its length.
class StoredPlaylistSplitter {
public:
    // The stored text is this many bytes long: room for the entries is made at once (memory
    // that is reserved but never written costs nothing), so a long list's bytes are not moved
    // as it grows. Without it the room grows as the entries come.
    void expect(qsizetype storedBytes);
    // The next bytes of the stored text: each piece that they finish is taken or left out now.
    void take(QByteArrayView bytes);
    // The end of the stored text, which finishes the last piece; the entries read.
    [[nodiscard]] StoredPlaylistEntries finish();

private:
    [[nodiscard]] bool hasUnfinished() const;
    // Joins the head of the next bytes, which ends where their first separator does (or is all
    // of them), to the unfinished piece and splits what that gives.
    void takeJoined(QByteArrayView head);
    // A whole piece of this many bytes; its text is not kept when it is overlong.
    void addPiece(QByteArrayView piece, qsizetype bytes);
    // A piece that is kept.
    void addEntry(QByteArrayView piece);
    // Adds every piece that a separator in text finishes; returns where the unfinished rest
    // begins.
    qsizetype addFinishedPieces(QByteArrayView text);
    // Keeps the unfinished piece at the end; of an overlong one only its length and the bytes
    // that a separator could begin with.
    void keepUnfinished(QByteArrayView rest);

    StoredPlaylistEntries read_;
    qsizetype position_ = 0;
    // The unfinished piece, or the end of it when it is already overlong.
    QByteArray unfinished_;
    // The bytes of an overlong unfinished piece that were not kept.
    qsizetype unfinishedDropped_ = 0;
};
// The entries alone, from the text or from its UTF-8 bytes.
[[nodiscard]] QStringList SplitStoredPlaylist(const QString &stored);
[[nodiscard]] QStringList SplitStoredPlaylistUtf8(QByteArrayView stored);

// The description of the start-up's report of overlong pieces; copyKept names the file that
// keeps the list as it was, or is empty when no copy could be kept.
[[nodiscard]] QString OverlongEntriesDescription(const StoredPlaylistEntries &read,
                                                 const QString &copyKept);
