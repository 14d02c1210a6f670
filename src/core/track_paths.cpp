#include "core/track_paths.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>

namespace {

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

bool CanBeStoredInPlaylist(const QString &path)
{
    return !path.contains(storedPlaylistSeparator);
}

bool HasControlChars(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159)) {
            return true;
        }
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

bool IsTrackPathFromOutside(const QString &path)
{
    // Every UTF-16 unit is at least one byte of UTF-8: a longer text needs no encoding to tell.
    if (path.size() >= longestStoredEntryBytes || !QDir::isAbsolutePath(path) ||
        HasControlChars(path) || !CanBeStoredInPlaylist(path)) {
        return false;
    }
    return path.toUtf8().size() < longestStoredEntryBytes;
}

std::optional<QString> TrackPathOfUrl(const QUrl &url)
{
    if (!url.isLocalFile() || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) {
        return std::nullopt;
    }
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!isValidUtf8(bytes)) {
        return std::nullopt;
    }
    // A host of this machine is no part of the path (as a file URL it would be a share's name).
    const QString path = url.path(QUrl::FullyDecoded);
    if (!IsTrackPathFromOutside(path)) {
        return std::nullopt;
    }
    return path;
}
