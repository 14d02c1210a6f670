#include "app/store_files.h"

#include "platform/file_probe.h"

#include <cerrno>
#include <fcntl.h>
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
