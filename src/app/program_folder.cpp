#include "app/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Files that only the program's data folder holds; any one of them marks it.
bool holdsDataFiles(const QString &folder)
{
    const QDir dir(folder);
    return QFileInfo::exists(dir.filePath(QStringLiteral("HAND-M.CUR"))) ||
           QFileInfo::exists(dir.filePath(QStringLiteral("drag.ico"))) ||
           QFileInfo(dir.filePath(QStringLiteral("Samples"))).isDir();
}
} // namespace

QString ChooseProgramFolder(const QString &executableFolder, const QString &installedDataFolder)
{
    if (holdsDataFiles(executableFolder) || installedDataFolder.isEmpty() ||
        !QFileInfo(installedDataFolder).isDir()) {
        return executableFolder;
    }
    return installedDataFolder;
}

QString InstalledDataFolder(const QString &executableFolder)
{
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral(BRISVANE_DATA_FROM_BIN)));
}

QString ProgramFolderOfExecutable()
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    return ChooseProgramFolder(executableFolder, InstalledDataFolder(executableFolder));
}
