#include "platform/sleep_inhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>
#include <QVariantMap>
#include <unistd.h>

// Without a portal or logind there is nothing to say: the lines are for debugging only.
Q_LOGGING_CATEGORY(lcSleep, "brisvane.sleep", QtInfoMsg)

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString reason = QStringLiteral("Playing music");
// The portal's flag for suspending the session (1 logout, 2 user switch, 4 suspend, 8 idle).
constexpr uint suspendFlag = 4;
// The portal is told of the program's end before the process goes; it may be gone itself.
constexpr int closeAtExitWithinMs = 1000;

} // namespace

SleepInhibitor::SleepInhibitor(QDBusConnection sessionBus, BusMaker systemBus, QObject *parent)
    : QObject(parent)
    , sessionBus_(std::move(sessionBus))
    , systemBus_(std::move(systemBus))
{
}

SleepInhibitor::~SleepInhibitor()
{
    releaseAtExit();
}

QDBusConnection SleepInhibitor::defaultSystemBus()
{
    return QDBusConnection::systemBus();
}

void SleepInhibitor::setInhibited(bool on)
{
    wanted_ = on;
    if (!on) {
        settle();
        return;
    }
    if (!holds() && !asking_) {
        askPortal();
    }
}

void SleepInhibitor::releaseAtExit()
{
    wanted_ = false;
    closePortalRequest(true);
    closeLogindLock();
}

void SleepInhibitor::askPortal()
{
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    call << QString() << suspendFlag << QVariantMap{{QStringLiteral("reason"), reason}};
    auto *watcher = new QDBusPendingCallWatcher(sessionBus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &SleepInhibitor::portalAnswered);
}

void SleepInhibitor::portalAnswered(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        qCDebug(lcSleep) << "no portal to keep the desktop awake:" << reply.error().message();
        askLogind();
        return;
    }
    asking_ = false;
    portalHandle_ = reply.value().path();
    settle();
}

void SleepInhibitor::askLogind()
{
    const QDBusConnection bus = systemBus_();
    if (!bus.isConnected()) {
        asking_ = false;
        qCDebug(lcSleep) << "no system bus to keep the desktop awake";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        logindService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << QStringLiteral("Brisvane Software") << reason
         << QStringLiteral("block");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &SleepInhibitor::logindAnswered);
}

void SleepInhibitor::logindAnswered(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    asking_ = false;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    if (reply.isError() || !reply.value().isValid()) {
        qCDebug(lcSleep) << "logind does not keep the desktop awake:" << reply.error().message();
        return;
    }
    // A copy of our own: the reply's closes with it, and ours alone then holds the lock.
    closeLogindLock();
    logindLock_ = ::dup(reply.value().fileDescriptor());
    settle();
}

void SleepInhibitor::settle()
{
    if (wanted_) {
        return;
    }
    closePortalRequest(false);
    closeLogindLock();
}

void SleepInhibitor::closePortalRequest(bool waitForIt)
{
    if (portalHandle_.isEmpty()) {
        return;
    }
    const QDBusMessage close = QDBusMessage::createMethodCall(
        portalService, std::exchange(portalHandle_, QString()),
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
    if (waitForIt) {
        sessionBus_.call(close, QDBus::Block, closeAtExitWithinMs);
    } else {
        sessionBus_.asyncCall(close);
    }
}

void SleepInhibitor::closeLogindLock()
{
    if (logindLock_ >= 0) {
        ::close(std::exchange(logindLock_, -1));
    }
}
