#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The open-file dialog and the folder browser, behind a seam so that tests answer them.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Multi-select open dialog. Returns the chosen full paths; empty when cancelled.
    virtual QStringList openFiles(QWidget *owner, const QString &title, const QString &filter) = 0;
    // Folder browser opened on startFolder. Returns the chosen folder; empty when cancelled.
    virtual QString existingFolder(QWidget *owner, const QString &title,
                                   const QString &startFolder) = 0;
};

class QtFileDialogs final : public FileDialogs {
public:
    QStringList openFiles(QWidget *owner, const QString &title, const QString &filter) override;
    QString existingFolder(QWidget *owner, const QString &title,
                           const QString &startFolder) override;
};
