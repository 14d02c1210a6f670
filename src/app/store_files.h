#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <functional>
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
// The same, given to takeBlock a block at a time as it is read, so that a long file is never
// held whole; takeBlock returns false to stop the reading there. False, with `problem` worded
// as above, when a read fails (the blocks before it were given).
[[nodiscard]] bool
ReadStoreFileInBlocks(QFile &file, QString &problem,
                      const std::function<bool(QByteArrayView block)> &takeBlock);

// A file of the store's own beside the file it is to replace, named "<file>.XXXXXX" (six letters
// of both cases, as the store's stale temporary files are named), created empty and new.
// Removed again when it goes, unless it replaced its file.
class StoreScratchFile {
public:
    // A scratch file beside `file` (through symbolic links: beside the file they lead to).
    explicit StoreScratchFile(const QString &file);
    ~StoreScratchFile();
    StoreScratchFile(const StoreScratchFile &) = delete;
    StoreScratchFile &operator=(const StoreScratchFile &) = delete;

    // False when no scratch file could be made.
    [[nodiscard]] bool made() const { return !path_.isEmpty(); }
    [[nodiscard]] const QString &path() const { return path_; }
    // Writes every byte, checking each write. False when the file system refused any.
    [[nodiscard]] bool write(const QByteArray &bytes);
    // Moves another scratch file of the same file over this one: this name then holds the
    // other's bytes, to be read (it can no longer be written or replace the file).
    [[nodiscard]] bool takeOver(StoreScratchFile &other);
    // Puts the scratch file in place of its file in one step: its bytes reach the disk first
    // (synced, with the mode of the file it replaces), and a failure of any step leaves the
    // file as it was. False then.
    [[nodiscard]] bool replaceTheFile();

private:
    void close();

    QString target_;
    QString path_;
    int fd_ = -1;
};

// Replaces the file at the path (through symbolic links) with the bytes in one step. The old
// file stays whole unless every byte of the new one was written and synced: a full disk, a
// refused folder or a failing device gives false and changes nothing.
[[nodiscard]] bool ReplaceStoreFile(const QString &path, const QByteArray &bytes);
