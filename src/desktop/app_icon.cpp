#include "desktop/app_icon.h"

#include <QDir>
#include <QFileInfo>
#include <QSize>

QIcon ApplicationIcon(const QString &programFolder)
{
    QIcon icon;
    const QDir folder(programFolder);
    for (int size : {16, 32, 48, 128, 256}) {
        const QString path = folder.filePath(QStringLiteral("brisvane-%1.png").arg(size));
        if (QFileInfo(path).isFile()) {
            icon.addFile(path, QSize(size, size));
        }
    }
    if (icon.isNull()) {
        return QIcon::fromTheme(QStringLiteral("brisvane"));
    }
    return icon;
}
