#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

// The settings store keeps its values in regular files and touches nothing else. Whatever
// other kind of node stands at one of its paths, also behind a symbolic link, is never opened:
// a device could be read without end (or be replaced by the next write), and opening a FIFO
// waits for a writer that may never come. The kind is looked at before anything is opened, and
// the open itself does not wait either (O_NONBLOCK), should the node change in between.

enum class StoreFileKind { Absent, Regular, Other };

// The kind of node at the path, through symbolic links. A path that leads nowhere (nothing
// there, a dangling link, a file where a folder should be) is absent; a path that cannot be
// looked at counts as another kind, which the store leaves alone.
[[nodiscard]] StoreFileKind KindOfStoreFile(const QString &path);

// A store file opened for reading, or why it could not be.
struct OpenedStoreFile {
    // Open for reading when the path holds a regular file that could be opened.
    std::unique_ptr<QFile> file;
    // Nothing is at the path: not a problem, the store starts without the file.
    bool absent = false;
    // Why the file could not be opened, as the end of a sentence that names it ("is not a
    // regular file", "cannot be read (Permission denied)"); empty when opened or absent.
    QString problem;
};

// Opens a store file for reading without ever waiting.
[[nodiscard]] OpenedStoreFile OpenStoreFile(const QString &path);

// The rest of an opened store file, read to its end. A read that fails leaves `problem` as
// OpenStoreFile words it and gives no bytes.
[[nodiscard]] QByteArray ReadStoreFile(QFile &file, QString &problem);
