#include "support/full_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr qint64 diskBytes = 256 * 1024;
// The ext4 image is sparse: its storage holds what was written to it before the fill.
constexpr qint64 storageBytes = 8 * 1024 * 1024;
constexpr qint64 imageBytes = 32 * 1024 * 1024;

// Runs a system tool; its error output when it fails, empty when it succeeds.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished(5000);
        return program + QStringLiteral(" did not run or end");
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(tool.readAll()).trimmed();
    }
    return {};
}

} // namespace

FullDisk::FullDisk(Refuses refuses)
    : refuses_(refuses)
{
    if (!folder_.isValid() || !QDir(folder_.path()).mkpath(QStringLiteral("disk")) ||
        !QDir(folder_.path()).mkpath(QStringLiteral("storage"))) {
        problem_ = QStringLiteral("no temporary folder to mount on");
        return;
    }
    if (refuses_ == Refuses::Writes) {
        mounted_ = mountTmpfs(path(), diskBytes);
        return;
    }
    storageMounted_ = mountTmpfs(storage(), storageBytes);
    mounted_ = storageMounted_ && mountImage();
}

FullDisk::~FullDisk()
{
    if (mounted_) {
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    if (storageMounted_) {
        ::umount2(QFile::encodeName(storage()).constData(), MNT_DETACH);
    }
}

QString FullDisk::filePath(const QString &name) const
{
    return path() + QLatin1Char('/') + name;
}

bool FullDisk::mountTmpfs(const QString &where, qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        problem_ = QStringLiteral("a tmpfs cannot be mounted here (%1): a full disk of the "
                                  "test's own needs the administrator's rights")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool FullDisk::mountImage()
{
    const QString image = storage() + QStringLiteral("/disk.img");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(imageBytes)) {
        problem_ = QStringLiteral("no room for the disk image");
        return false;
    }
    file.close();
    // No journal and no reserve: every block of the image is the files'. A failing write to
    // the storage is an error of the file that was synced, not of the whole file system.
    // Blocks of the storage's page size, so that a block set free gives its page back.
    problem_ =
        run(QStringLiteral("mkfs.ext4"),
            {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-b"),
             QString::number(::sysconf(_SC_PAGESIZE)), QStringLiteral("-m"), QStringLiteral("0"),
             QStringLiteral("-O"), QStringLiteral("^has_journal"), image});
    if (problem_.isEmpty()) {
        problem_ =
            run(QStringLiteral("mount"),
                {QStringLiteral("-o"), QStringLiteral("loop,errors=continue"), image, path()});
    }
    return problem_.isEmpty();
}

QString FullDisk::fillerPath() const
{
    return (refuses_ == Refuses::Writes ? path() : storage()) + QStringLiteral("/filler");
}

bool FullDisk::fill()
{
    if (refuses_ == Refuses::Syncs) {
        // Every block that no file holds gives its page of the storage back, so that whatever
        // block a file takes next has none behind it once the storage is full.
        const int disk = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = disk >= 0 && ::syncfs(disk) == 0;
        if (disk >= 0) {
            ::close(disk);
        }
        if (!synced || !run(QStringLiteral("fstrim"), {path()}).isEmpty()) {
            return false;
        }
    }
    const int fd = ::open(QFile::encodeName(fillerPath()).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // Large writes first, then ever smaller ones, until the file system refuses.
    const QByteArray block(64 * 1024, 'x');
    bool full = false;
    for (qsizetype size = block.size(); size > 0; size /= 16) {
        for (;;) {
            const ssize_t written = ::write(fd, block.constData(), static_cast<size_t>(size));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        if (!full) {
            break;
        }
    }
    ::close(fd);
    return full;
}

bool FullDisk::makeRoom()
{
    return QFile::remove(fillerPath());
}
