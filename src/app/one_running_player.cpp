#include "app/one_running_player.h"

#include "app/window_media_controls.h"
#include "core/plain_messages.h"
#include "core/texts.h"
#include "desktop/mpris_service.h"
#include "platform/file_probe.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A box for a long selection stays on the screen.
constexpr qsizetype pathsNamed = 10;
constexpr int lockPollMs = 20;

// Said on standard error as well, for whoever started it from a terminal or reads the log.
void tellNotHandedOver(MessageBoxes &boxes, NotHandedOver why, const QStringList &paths)
{
    const QString text = NotHandedOverText(why, paths);
    std::fprintf(stderr, "brisvane: %s\n", text.toLocal8Bit().constData());
    ShowMessage(boxes, text);
}

// "<name>.lock" beside the settings file "<name>.ini".
QString lockFileFor(const QString &settingsFile)
{
    const QFileInfo settings(settingsFile);
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral(".lock"));
}

// The lock file, opened without following a link and without waiting; -1 when there is none.
int openLockFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && errno == EACCES) {
        // A lock needs no write access; a file that another account made may only be readable.
        fd = ::open(name.constData(), O_RDONLY | flags);
    }
    if (fd >= 0 && !FileProbe::StatusOfOpen(fd).isRegularFile()) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

} // namespace

std::optional<int> HandOverToTheRunningPlayer(MprisService &service, const QStringList &paths,
                                              MessageBoxes &boxes)
{
    if (service.claim() != MprisService::Claim::HeldByAnother) {
        return std::nullopt;
    }
    if (MprisService::handOver(QDBusConnection::sessionBus(), paths)) {
        return 0;
    }
    // The running copy may have ended between the claim and the hand-over: the name is free.
    if (service.claim() != MprisService::Claim::HeldByAnother) {
        return std::nullopt;
    }
    tellNotHandedOver(boxes, NotHandedOver::NoAnswer, paths);
    return 1;
}

RunningPlayerLock::RunningPlayerLock(const QString &settingsFile)
{
    const QString path = lockFileFor(settingsFile);
    // The first start makes the settings folder here; the store would at its first write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    fd_ = openLockFile(path);
}

RunningPlayerLock::~RunningPlayerLock()
{
    release();
}

bool RunningPlayerLock::take(std::chrono::milliseconds wait)
{
    if (fd_ < 0) {
        return true;
    }
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // A file system that keeps no locks.
            release();
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(lockPollMs);
    }
}

void RunningPlayerLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<int> EndWhereAnotherCopyRuns(RunningPlayerLock &lock, const QStringList &paths,
                                           MessageBoxes &boxes, std::chrono::milliseconds wait)
{
    if (lock.take(wait)) {
        return std::nullopt;
    }
    tellNotHandedOver(boxes, NotHandedOver::CannotReach, paths);
    return 1;
}

QString NotHandedOverText(NotHandedOver why, const QStringList &paths)
{
    QString text = why == NotHandedOver::NoAnswer
                       ? texts::displayName + QStringLiteral(" is already running, but it did "
                                                             "not answer.")
                       : texts::displayName + QStringLiteral(" is already running, and this "
                                                             "start cannot reach it.");
    if (paths.isEmpty()) {
        return text;
    }
    text += QStringLiteral("\n\nThese were not added to its list:");
    for (const QString &path : paths.mid(0, pathsNamed)) {
        text += QLatin1Char('\n') + QDir::toNativeSeparators(path);
    }
    if (paths.size() > pathsNamed) {
        text += QStringLiteral("\nand %1 more").arg(paths.size() - pathsNamed);
    }
    return text;
}

MediaControlsAnswered::MediaControlsAnswered(MprisService &service, WindowMediaControls &window)
    : service_(service)
{
    QObject::connect(&window, &WindowMediaControls::mayHaveChanged, &service,
                     &MprisService::propertiesMayHaveChanged);
    service_.setHost(&window);
}

MediaControlsAnswered::~MediaControlsAnswered()
{
    service_.setHost(nullptr);
}
