#include "playlist/stored_playlist.h"

#include <QDir>
#include <algorithm>
#include <string_view>

QString JoinStoredPlaylist(const QStringList &entries)
{
    return QString::fromUtf8(JoinStoredPlaylistUtf8(entries));
}

QByteArray JoinStoredPlaylistUtf8(const QStringList &entries)
{
    static const QByteArray separator = storedPlaylistSeparator.toUtf8();
    qsizetype length = 0;
    for (const QString &entry : entries) {
        length += entry.size() + separator.size();
    }
    QByteArray stored;
    // A byte a character, as paths mostly are; other characters grow it as they come.
    stored.reserve(length);
    for (const QString &entry : entries) {
        stored.append(entry.toUtf8()).append(separator);
    }
    return stored;
}

StoredPlaylistEntries ReadStoredPlaylistUtf8(QByteArrayView stored)
{
    static const QByteArray separator = storedPlaylistSeparator.toUtf8();
    // Found by its first byte (memchr), then compared whole: a search that sets up a table of
    // its own for each of a long list's separators costs more than the search itself.
    const std::string_view text(stored.data(), static_cast<std::size_t>(stored.size()));
    const std::string_view separatorText(separator.constData(),
                                         static_cast<std::size_t>(separator.size()));
    StoredPlaylistEntries read;
    qsizetype position = 0;
    qsizetype start = 0;
    while (start <= stored.size()) {
        const std::size_t found = text.find(separatorText, static_cast<std::size_t>(start));
        const qsizetype end =
            found == std::string_view::npos ? stored.size() : static_cast<qsizetype>(found);
        const QByteArrayView piece = stored.sliced(start, end - start);
        ++position;
        start = end + separator.size();
        if (piece.size() > longestStoredEntryBytes) {
            if (read.overlongCount++ == 0) {
                read.firstOverlongPosition = position;
                read.firstOverlongBytes = piece.size();
            }
            continue;
        }
        const bool blank =
            std::all_of(piece.cbegin(), piece.cend(), [](char byte) { return byte == ' '; });
        if (!blank) {
            read.entries.append(QString::fromUtf8(piece));
        }
    }
    return read;
}

QStringList SplitStoredPlaylist(const QString &stored)
{
    return SplitStoredPlaylistUtf8(stored.toUtf8());
}

QStringList SplitStoredPlaylistUtf8(QByteArrayView stored)
{
    return ReadStoredPlaylistUtf8(stored).entries;
}

QString OverlongEntriesDescription(const StoredPlaylistEntries &read, const QString &copyKept)
{
    QString text = QStringLiteral("Entry %1 of the stored list is %2 bytes long, longer than any "
                                  "file's path (%3 bytes), and was left out")
                       .arg(read.firstOverlongPosition)
                       .arg(read.firstOverlongBytes)
                       .arg(longestStoredEntryBytes);
    if (read.overlongCount > 1) {
        text += QStringLiteral(", with %1 more like it").arg(read.overlongCount - 1);
    }
    text += QLatin1Char('.');
    if (!copyKept.isEmpty()) {
        text += QStringLiteral(" The list as it was is kept in \"%1\".")
                    .arg(QDir::toNativeSeparators(copyKept));
    }
    return text;
}
