#include "app/store_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

} // namespace

StoreFileKind KindOfStoreFile(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? StoreFileKind::Absent : StoreFileKind::Other;
    }
    return S_ISREG(info.st_mode) ? StoreFileKind::Regular : StoreFileKind::Other;
}

OpenedStoreFile OpenStoreFile(const QString &path)
{
    OpenedStoreFile opened;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            opened.absent = true;
        } else {
            opened.problem = cannotBeRead(errno);
        }
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.problem = notRegular();
        return opened;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        opened.problem = cannotBeRead(errno);
        return opened;
    }
    // What was opened is what was looked at, not a node put there in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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
    QByteArray bytes;
    bytes.reserve(file.size());
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t count =
            ::read(file.handle(), chunk.data(), static_cast<size_t>(chunk.size()));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            problem = cannotBeRead(errno);
            return {};
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(chunk.constData(), count);
    }
}
