#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The stored playlist (the value of "Files"): every entry's text followed by the separator,
// the last one included; an empty list is the empty text. Entries are not escaped, so a path
// that contained the separator would split on restore. Any length is stored and restored whole.
inline const QString storedPlaylistSeparator = QStringLiteral("||MySeparator12||");

[[nodiscard]] QString JoinStoredPlaylist(const QStringList &entries);

// Splits at every separator (exact, case-sensitive) and keeps, in order, every piece that is
// not blank. Blank means empty or made of spaces (U+0020) only; a kept piece is returned
// unchanged, spaces included. The trailing separator's empty last piece is dropped with them.
[[nodiscard]] QStringList SplitStoredPlaylist(const QString &stored);
// The same from the stored text's UTF-8 bytes: each entry is decoded on its own, so a long list
// is never decoded into one text first. (The separator is ASCII, which no multi-byte UTF-8
// sequence contains, so the pieces are those of the decoded text.)
[[nodiscard]] QStringList SplitStoredPlaylistUtf8(QByteArrayView stored);
