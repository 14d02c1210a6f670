#include "playlist/adding.h"

#include "core/helpers.h"
#include "core/track_paths.h"

#include <QFileInfo>
#include <QMimeData>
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
