#include "platform/file_dialogs.h"

#include <QFileDialog>

QStringList QtFileDialogs::openFiles(QWidget *owner, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileNames(owner, title, QString(), filter);
}

QString QtFileDialogs::existingFolder(QWidget *owner, const QString &title,
                                      const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, startFolder);
}
