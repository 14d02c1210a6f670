#include "playlist/adding.h"

#include "app/main_helpers.h"
#include "playlist/scan_filters.h"
#include "playlist/stored_playlist.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

namespace {

const QChar nul(u'\0');

// The folder every chosen path lies in, or empty text when they lie in several.
QString commonFolder(const QStringList &chosen)
{
    const QString folder = QFileInfo(chosen.first()).path();
    for (const QString &path : chosen) {
        if (QFileInfo(path).path() != folder) {
            return {};
        }
    }
    return folder;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QString ExplorerSelectionText(const QStringList &chosen)
{
    if (chosen.isEmpty()) {
        return {};
    }
    if (chosen.size() == 1) {
        return chosen.first();
    }
    const QString folder = commonFolder(chosen);
    QStringList parts{folder};
    for (const QString &path : chosen) {
        parts.append(folder.isEmpty() ? path : QFileInfo(path).fileName());
    }
    return parts.join(nul);
}

qsizetype ExplorerSelectionSize(const QStringList &chosen)
{
    if (chosen.isEmpty()) {
        return 0;
    }
    const qsizetype closingNuls = chosen.size() == 1 ? 1 : 2;
    return ExplorerSelectionText(chosen).size() + closingNuls;
}

bool SelectionFitsBuffer(const QStringList &chosen)
{
    return ExplorerSelectionSize(chosen) <= selectionBufferSize;
}

QStringList PathsFromSelectionText(const QString &text)
{
    if (text.isEmpty()) {
        return {};
    }
    const QStringList parts = text.split(nul);
    if (parts.size() == 1) {
        return parts;
    }
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        paths.append(CollapseBackslashes(parts.first() + QLatin1Char('/') + parts.at(i)));
    }
    return paths;
}

bool IsTrackPathFromOutside(const QString &path)
{
    // Every UTF-16 unit is at least one byte of UTF-8: a longer text needs no encoding to tell.
    if (path.size() >= longestStoredEntryBytes || !QDir::isAbsolutePath(path) ||
        AddFolder::HasControlChars(path) || !CanBeStoredInPlaylist(path)) {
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

bool OffersLocalFiles(const QMimeData *data)
{
    if (data == nullptr || !data->hasFormat(QStringLiteral("text/uri-list"))) {
        return false;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) {
        return false;
    }
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) {
            return false;
        }
    }
    return true;
}

QStringList LocalPathsFromMime(const QMimeData *data)
{
    QStringList paths;
    if (!OffersLocalFiles(data)) {
        return paths;
    }
    for (const QUrl &url : data->urls()) {
        if (const std::optional<QString> path = TrackPathOfUrl(url)) {
            paths.append(*path);
        }
    }
    return paths;
}
