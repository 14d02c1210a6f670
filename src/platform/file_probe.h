#pragma once

#include <QByteArray>
#include <QString>
#include <ctime>
#include <optional>
#include <sys/types.h>

// The one place that asks the file system about a node: what kind it is and what identifies
// it. Paths given as text are encoded with QFile::encodeName; the byte forms take names that
// are not valid UTF-8. Nothing here opens a file for reading, so a FIFO or device never
// blocks, and nothing here throws.
namespace FileProbe {

// What one look at a node found. When the look failed, `error` holds its errno and the other
// fields are zero.
struct NodeStatus {
    int error = 0;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    uid_t owner = 0;
    time_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    // The look succeeded.
    [[nodiscard]] bool exists() const { return error == 0; }
    // Nothing is at the path: no such name, a dangling symbolic link, or a file where a folder
    // of the path should be. Other failures (a refused folder, a name too long) are not this.
    [[nodiscard]] bool isMissing() const;
    [[nodiscard]] bool isRegularFile() const;
    [[nodiscard]] bool isFolder() const;
    // Only from a look that did not follow links (OwnStatusOf, StatusIn without following).
    [[nodiscard]] bool isSymbolicLink() const;
};

// Whether a look goes through a symbolic link to what it leads to (stat) or stops at the link
// itself (lstat).
enum class Links { Follow, Stay };

// The node the path leads to, through symbolic links. An empty path is missing (ENOENT).
[[nodiscard]] NodeStatus StatusOf(const QString &path);
[[nodiscard]] NodeStatus StatusOfBytes(const QByteArray &path, Links links = Links::Follow);
// The node at the path itself: a symbolic link is examined, not followed.
[[nodiscard]] NodeStatus OwnStatusOf(const QByteArray &path);
// The node an open descriptor refers to: what was opened, not whatever stands at its path now.
[[nodiscard]] NodeStatus StatusOfOpen(int fd);
// The name looked up in an open folder (or, with AT_FDCWD, as a path).
[[nodiscard]] NodeStatus StatusIn(int folderFd, const char *name, Links links);

// True when the path leads, through symbolic links, to an existing regular file. False for
// an empty path, a folder, a FIFO, a device, a socket and a dangling link.
[[nodiscard]] bool IsRegularFile(const QString &path);

// The name, looked up in the folder folderFd (or as a path with AT_FDCWD), would open as an
// existing regular file, through any symbolic link. Nothing is opened or read; a file in a
// folder that can be listed but not entered does not count. Gives the file's status when it
// is one.
[[nodiscard]] std::optional<NodeStatus> OpensAsRegularFile(int folderFd, const char *name);

} // namespace FileProbe

// True when the file system can describe the path (an existing file or folder).
[[nodiscard]] bool PathExists(const QString &path);

// True for a folder (a symbolic link to a folder included), false for anything else; empty
// when the path cannot be looked at (callers treat that as false).
[[nodiscard]] std::optional<bool> IsFolder(const QString &path);
