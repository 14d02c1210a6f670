#include "app/store_files.h"

#include "platform/file_probe.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

QString notRegular()
{
    return QStringLiteral("is not a regular file");
}

QString cannotBeRead(int error)
{
    return QStringLiteral("cannot be read (%1)")
        .arg(QString::fromStdString(std::generic_category().message(error)));
}

// Reads what the file gives next into `into`, as read(2) does, again when a signal cut the
// read short; -1 with `problem` worded as OpenStoreFile words it when the read fails.
ssize_t readSome(QFile &file, char *into, qsizetype room, QString &problem)
{
    for (;;) {
        const ssize_t count = ::read(file.handle(), into, static_cast<size_t>(room));
        if (count >= 0 || errno != EINTR) {
            if (count < 0) {
                problem = cannotBeRead(errno);
            }
            return count;
        }
    }
}

// The file a path leads to through symbolic links (the path itself when it is none), so that
// a store replaces the file a link leads to and keeps the link.
QString fileBehindLinks(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth) {
        file.setFile(file.symLinkTarget());
    }
    return file.isSymLink() ? path : file.filePath();
}

// Six letters drawn from both cases, at least one of each.
QString scratchSuffix()
{
    static const char upper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char lower[] = "abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    QRandomGenerator &random = *QRandomGenerator::global();
    for (int i = 0; i < 6; ++i) {
        const char *letters = i == 0 ? upper : i == 1 ? lower : random.bounded(2) ? upper : lower;
        suffix.append(QLatin1Char(letters[random.bounded(26)]));
    }
    return suffix;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, next, static_cast<size_t>(left));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        next += count;
        left -= count;
    }
    return true;
}

// Readers that keep what they read of a file for as long as its size and time, to the
// millisecond, stay the same (the toolkit's settings do) must see a replacement as changed,
// also one made within the same millisecond as the file it replaces.
bool timeAfter(int fd, const struct stat &replaced)
{
    struct stat written {};
    if (::fstat(fd, &written) != 0) {
        return false;
    }
    const auto milliseconds = [](const struct timespec &time) {
        return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    };
    const qint64 replacedMs = milliseconds(replaced.st_mtim);
    if (milliseconds(written.st_mtim) > replacedMs) {
        return true;
    }
    const qint64 laterMs = replacedMs + 1;
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {laterMs / 1000, (laterMs % 1000) * 1000000}};
    return ::futimens(fd, times) == 0;
}

} // namespace

StoreFileKind KindOfStoreFile(const QString &path)
{
    const FileProbe::NodeStatus status = FileProbe::StatusOf(path);
    if (!status.exists()) {
        return status.isMissing() ? StoreFileKind::Absent : StoreFileKind::Other;
    }
    return status.isRegularFile() ? StoreFileKind::Regular : StoreFileKind::Other;
}

OpenedStoreFile OpenStoreFile(const QString &path)
{
    OpenedStoreFile opened;
    const QByteArray name = QFile::encodeName(path);
    const FileProbe::NodeStatus status = FileProbe::StatusOfBytes(name);
    if (!status.exists()) {
        if (status.isMissing()) {
            opened.absent = true;
        } else {
            opened.problem = cannotBeRead(status.error);
        }
        return opened;
    }
    if (!status.isRegularFile()) {
        opened.problem = notRegular();
        return opened;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        opened.problem = cannotBeRead(errno);
        return opened;
    }
    // What was opened is what was looked at, not a node put there in between.
    if (!FileProbe::StatusOfOpen(fd).isRegularFile()) {
        ::close(fd);
        opened.problem = notRegular();
        return opened;
    }
    opened.file = std::make_unique<QFile>();
    if (!opened.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        opened.file.reset();
        opened.problem = cannotBeRead(EIO);
    }
    return opened;
}

QByteArray ReadStoreFile(QFile &file, QString &problem)
{
    // Straight into one buffer of the size the file has (a list can be megabytes long), grown
    // should the file grow while it is read; one spare byte shows the end without growing it.
    QByteArray bytes(std::max<qint64>(file.size(), 0) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t count = readSome(file, bytes.data() + filled, bytes.size() - filled, problem);
        if (count < 0) {
            return {};
        }
        if (count == 0) {
            bytes.truncate(filled);
            return bytes;
        }
        filled += count;
    }
}

bool ReadStoreFileInBlocks(QFile &file, QString &problem,
                           const std::function<bool(QByteArrayView block)> &takeBlock)
{
    // Small enough to stay in the processor's cache while it is taken, large enough that the
    // calls cost nothing beside the bytes.
    constexpr qsizetype blockBytes = 64 * 1024;
    QByteArray block(blockBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = readSome(file, block.data(), blockBytes, problem);
        if (count <= 0) {
            return count == 0;
        }
        if (!takeBlock(QByteArrayView(block.constData(), count))) {
            return true;
        }
    }
}

StoreScratchFile::StoreScratchFile(const QString &file)
    : target_(fileBehindLinks(file))
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = target_ + QLatin1Char('.') + scratchSuffix();
        fd_ = ::open(QFile::encodeName(candidate).constData(),
                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0) {
            path_ = candidate;
            return;
        }
        if (errno != EEXIST) {
            return;
        }
    }
}

StoreScratchFile::~StoreScratchFile()
{
    close();
    if (!path_.isEmpty()) {
        ::unlink(QFile::encodeName(path_).constData());
    }
}

void StoreScratchFile::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool StoreScratchFile::write(const QByteArray &bytes)
{
    return fd_ >= 0 && writeAll(fd_, bytes);
}

bool StoreScratchFile::takeOver(StoreScratchFile &other)
{
    if (!made() || !other.made() ||
        ::rename(QFile::encodeName(other.path_).constData(),
                 QFile::encodeName(path_).constData()) != 0) {
        return false;
    }
    other.close();
    other.path_.clear();
    // What this one wrote is gone: only the name is left, with the other's bytes.
    close();
    return true;
}

bool StoreScratchFile::replaceTheFile()
{
    if (fd_ < 0) {
        return false;
    }
    struct stat replaced {};
    const bool replacing = ::stat(QFile::encodeName(target_).constData(), &replaced) == 0;
    if (replacing && (::fchmod(fd_, replaced.st_mode & 07777) != 0 || !timeAfter(fd_, replaced))) {
        return false;
    }
    // A write that the file system took into its cache may still fail on the way to the disk;
    // the sync and the close report it.
    if (::fsync(fd_) != 0) {
        return false;
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 || ::rename(QFile::encodeName(path_).constData(),
                                     QFile::encodeName(target_).constData()) != 0) {
        return false;
    }
    path_.clear();
    return true;
}

bool ReplaceStoreFile(const QString &path, const QByteArray &bytes)
{
    StoreScratchFile scratch(path);
    return scratch.write(bytes) && scratch.replaceTheFile();
}
