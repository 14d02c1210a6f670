#include "support/special_files.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

QString MakeOwnDeviceNode(const QString &folder, const char *systemDevice)
{
    struct stat system {};
    if (::stat(systemDevice, &system) != 0 || !S_ISCHR(system.st_mode)) {
        return {};
    }
    const QString own = folder + QStringLiteral("/device-") +
                        QFile::decodeName(systemDevice).section(QLatin1Char('/'), -1);
    if (::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, system.st_rdev) != 0) {
        return {};
    }
    return own;
}

bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

NodeIdentity IdentityOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return {info.st_dev, info.st_ino, info.st_mode, info.st_rdev};
}

bool FinishesWithin(int timeoutMs, const QString &fifo, const std::function<void()> &work)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread worker([&] {
        work();
        finished.set_value();
    });
    const bool inTime =
        done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    // Work that opens the FIFO again waits again: it is let go as often as it takes.
    while (!inTime && !fifo.isEmpty() &&
           done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    worker.join();
    return inTime;
}

QString PutOtherNodeAt(const QString &path, const QString &kind, const QString &nodesFolder,
                       const char *systemDevice)
{
    if (kind == QStringLiteral("folder")) {
        return QDir().mkpath(path) ? path : QString();
    }
    QString node;
    if (kind == QStringLiteral("FIFO")) {
        node = nodesFolder + QStringLiteral("/fifo");
        if (!MakeFifo(node)) {
            return {};
        }
    } else {
        node = MakeOwnDeviceNode(nodesFolder, systemDevice);
    }
    return !node.isEmpty() && QFile::link(node, path) ? node : QString();
}
