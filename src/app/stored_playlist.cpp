#include "app/stored_playlist.h"

#include <algorithm>

QString JoinStoredPlaylist(const QStringList &entries)
{
    qsizetype length = 0;
    for (const QString &entry : entries) {
        length += entry.size() + storedPlaylistSeparator.size();
    }
    QString stored;
    stored.reserve(length);
    for (const QString &entry : entries) {
        stored.append(entry);
        stored.append(storedPlaylistSeparator);
    }
    return stored;
}

QStringList SplitStoredPlaylist(const QString &stored)
{
    return SplitStoredPlaylistUtf8(stored.toUtf8());
}

QStringList SplitStoredPlaylistUtf8(QByteArrayView stored)
{
    static const QByteArray separator = storedPlaylistSeparator.toUtf8();
    QStringList entries;
    qsizetype start = 0;
    while (start <= stored.size()) {
        qsizetype end = stored.indexOf(separator, start);
        if (end < 0) {
            end = stored.size();
        }
        const QByteArrayView piece = stored.sliced(start, end - start);
        const bool blank =
            std::all_of(piece.cbegin(), piece.cend(), [](char byte) { return byte == ' '; });
        if (!blank) {
            entries.append(QString::fromUtf8(piece));
        }
        start = end + separator.size();
    }
    return entries;
}
