#include "numbered_paths.h"

QStringList NumberedPaths(int count, const QString &folder)
{
    QStringList paths;
    paths.reserve(count);
    for (int place = 1; place <= count; ++place) {
        paths.append(QStringLiteral("%1/%2.flac").arg(folder).arg(place));
    }
    return paths;
}
