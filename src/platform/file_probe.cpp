#include "platform/file_probe.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileProbe {

namespace {

NodeStatus fromStat(const struct stat &info)
{
    NodeStatus status;
    status.mode = info.st_mode;
    status.device = info.st_dev;
    status.inode = info.st_ino;
    status.size = info.st_size;
    status.owner = info.st_uid;
    status.modifiedSeconds = info.st_mtim.tv_sec;
    status.modifiedNanoseconds = info.st_mtim.tv_nsec;
    return status;
}

NodeStatus failed(int error)
{
    NodeStatus status;
    status.error = error;
    return status;
}

// One look; the result of the call is read together with its errno.
template <typename Look> NodeStatus look(Look &&call)
{
    struct stat info {};
    if (call(info) != 0) {
        return failed(errno);
    }
    return fromStat(info);
}

} // namespace

bool NodeStatus::isMissing() const
{
    return error == ENOENT || error == ENOTDIR;
}

bool NodeStatus::isRegularFile() const
{
    return exists() && S_ISREG(mode);
}

bool NodeStatus::isFolder() const
{
    return exists() && S_ISDIR(mode);
}

bool NodeStatus::isSymbolicLink() const
{
    return exists() && S_ISLNK(mode);
}

NodeStatus StatusOfBytes(const QByteArray &path, Links links)
{
    if (path.isEmpty()) {
        return failed(ENOENT);
    }
    return look([&](struct stat &info) {
        return links == Links::Follow ? ::stat(path.constData(), &info)
                                      : ::lstat(path.constData(), &info);
    });
}

NodeStatus StatusOf(const QString &path)
{
    return StatusOfBytes(QFile::encodeName(path));
}

NodeStatus OwnStatusOf(const QByteArray &path)
{
    return StatusOfBytes(path, Links::Stay);
}

NodeStatus StatusOfOpen(int fd)
{
    return look([&](struct stat &info) { return ::fstat(fd, &info); });
}

NodeStatus StatusIn(int folderFd, const char *name, Links links)
{
    const int flags = links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
    return look([&](struct stat &info) { return ::fstatat(folderFd, name, &info, flags); });
}

bool IsRegularFile(const QString &path)
{
    return StatusOf(path).isRegularFile();
}

std::optional<NodeStatus> OpensAsRegularFile(int folderFd, const char *name)
{
    // One look through the links answers what an open without access would: it needs the same
    // right to enter the folder and fails on the same dangling or looping links, and it costs
    // one call instead of an open, a look and a close (the folder scan makes it for every file).
    const NodeStatus status = StatusIn(folderFd, name, Links::Follow);
    if (!status.isRegularFile()) {
        return std::nullopt;
    }
    return status;
}

} // namespace FileProbe

bool PathExists(const QString &path)
{
    return FileProbe::StatusOf(path).exists();
}

std::optional<bool> IsFolder(const QString &path)
{
    const FileProbe::NodeStatus status = FileProbe::StatusOf(path);
    if (!status.exists()) {
        return std::nullopt;
    }
    return status.isFolder();
}
