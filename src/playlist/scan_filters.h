#pragma once

#include <QString>
#include <optional>

// What the folder scan takes and what it leaves: which names count as the files asked for,
// which folders it enters, and which names the playlist can carry. Plain tests on names and
// attribute values; nothing here touches the file system.
namespace AddFolder {

inline constexpr int longNameLimit = 260;

// True when a folder name holds a character that the scan does not enter: a control character,
// "?", or half of a broken surrogate pair.
[[nodiscard]] bool HasUnusableChars(const QString &name);

// File-name wildcard match as the dialogs know it: "*" any run, "?" one character, letter case
// ignored; "*.*" matches every name, with or without a dot.
[[nodiscard]] bool MatchesFilePattern(const QString &name, const QString &pattern);

// A name as text, or nothing when its bytes are not valid UTF-8: such a name could not be
// carried by a playlist text and found again.
[[nodiscard]] std::optional<QString> DecodeName(const char *bytes);

// A file name of a listing that may be listed: the playlist can carry it and it matches the
// pattern.
[[nodiscard]] bool IsListedFileName(const QString &name, const QString &pattern);

// A listed file that the scan adds: its name does not begin with "~" and it is not a hidden
// file that is not read-only (attribute value hidden + archive).
[[nodiscard]] bool IsAddedFile(const QString &name, bool hiddenWritable);

// The attribute value of a hidden file that is not read-only, such as an editor's or the
// system's own bookkeeping file.
[[nodiscard]] bool IsHiddenWritableFile(int attributes);

// The playlist entry for a file of a folder (prefix ends in "/"): doubled separators folded;
// nothing when the playlist could not carry the path (the chosen folder's own path may hold
// the stored list's separator).
[[nodiscard]] std::optional<QString> PlaylistPath(const QString &prefix, const QString &name);

// A sub-folder name that the scan enters: shorter than the limit, no unusable character, and
// one the playlist can carry (every file below a folder whose name holds the stored list's
// separator would be left out anyway).
[[nodiscard]] bool IsUsableFolderName(const QString &name);

// The attribute value is known and says folder.
[[nodiscard]] bool IsFolderAttribute(const std::optional<int> &attributes);

// A folder whose listing the scan opens, and that it keeps among the sub-folders: a root
// always; any other unless it is a protected system folder (hidden + system + directory) or a
// junction to one (the same plus reparse point). Unknown attributes do not keep a folder out.
[[nodiscard]] bool MayEnterFolder(const QString &folder, const std::optional<int> &attributes);

} // namespace AddFolder
