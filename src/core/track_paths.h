#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QUrl;

// What a path must be to become an entry of the list and come back from the stored list as it
// was: the rules every way of adding files shares (the window's own ways, a second start and
// the desktop's media controls).

// The separator of the stored playlist (the value of "Files"): every entry's text is followed
// by it.
inline const QString storedPlaylistSeparator = QStringLiteral("||MySeparator12||");

// The longest entry a restore takes, in UTF-8 bytes: the longest path the system accepts
// (PATH_MAX, its closing NUL included). A longer piece is no file's path but damage, such as
// megabytes of random bytes that hold no separator, and is left out.
inline constexpr qsizetype longestStoredEntryBytes = 4096;

// Whether a path can be kept in the stored playlist and come back as it was: not when it
// contains the separator, which would split it in two on restore.
[[nodiscard]] bool CanBeStoredInPlaylist(const QString &path);

// True when a name or path holds a control character (below 32, 127 to 159) or half of a
// broken surrogate pair: no name the system could be given back.
[[nodiscard]] bool HasControlChars(const QString &name);

// Whether a path handed in from outside the window (a drop, the command line, a second start,
// the desktop's media controls) can be an entry of the list: an absolute path (a relative one
// would be found against whatever the working folder is when it plays), with no control
// character (a NUL ends the name early for the system, which would play another file than the
// list shows), no longer than the system takes a path (longestStoredEntryBytes of UTF-8, the
// closing NUL included; a restore leaves a longer entry out as damage), and one that the stored
// list can carry (CanBeStoredInPlaylist).
[[nodiscard]] bool IsTrackPathFromOutside(const QString &path);
// The local path of a file URL when IsTrackPathFromOutside takes it: no host but this machine's,
// no query or fragment (the path would not be all that was named), and percent-encoded bytes
// that are valid UTF-8 (a name that a playlist text could not carry and find again).
[[nodiscard]] std::optional<QString> TrackPathOfUrl(const QUrl &url);
