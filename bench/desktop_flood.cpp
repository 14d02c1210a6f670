// Floods the running player with calls of the desktop's media controls, as a script or a stuck
// key does, and prints how the player bears it: the longest wait for its window's answer to the
// window manager's ping while the calls are handled (goal: 100 ms), how long the calls took to
// be answered, how often the settings file was written, how much its memory grew, how many
// tracks followed the last Next, and how soon a Quit sent behind ten thousand PlayPause ended it.
//
// Usage: desktop_flood PID WINDOW SETTINGS_FILE   (started by bench/desktop_flood.sh, on the
// player's display and session bus; the player plays a list of long tracks)
#include "support/file_writes.h"
#include "support/mpris_flood.h"
#include "support/x11_other_client.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <sys/types.h>

namespace {

using mpris_flood::FloodAndPing;
using mpris_flood::playerCall;
constexpr int answerTimeoutMs = 120000;

// The player's resident memory in KiB.
long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Still running: an ended process that its parent has not waited for yet is a zombie.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) != 'Z';
}

QString trackUrl()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        playerCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                   {mpris_flood::playerInterface, QStringLiteral("Metadata")}),
        QDBus::Block, answerTimeoutMs);
    const QVariantMap metadata =
        qdbus_cast<QVariantMap>(reply.arguments().value(0).value<QDBusVariant>().variant());
    return metadata.value(QStringLiteral("xesam:url")).toString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: desktop_flood PID WINDOW SETTINGS_FILE\n");
        return 2;
    }
    const qint64 pid = QByteArray(argv[1]).toLongLong();
    const auto window = static_cast<std::uint32_t>(QByteArray(argv[2]).toULong());
    X11OtherClient x11;
    if (!x11.ok() || !QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "desktop_flood: no display or no session bus\n");
        return 1;
    }

    QList<QDBusMessage> volumes;
    for (int i = 0; i < 10000; ++i) {
        volumes.append(mpris_flood::volumeSet((i % 100) / 100.0));
    }
    const long memoryBefore = residentKiB(pid);
    FileWrites writes(QString::fromLocal8Bit(argv[3]));
    const mpris_flood::FloodResult volume = FloodAndPing(volumes, x11, window, answerTimeoutMs);
    // The last value waits at most one store interval.
    QThread::msleep(500);
    std::printf("10,000 Volume sets:   answered in %6lld ms, longest ping %5lld ms, settings "
                "file written %d times, memory %+ld KiB\n",
                volume.answeredMs, volume.longestPingMs, writes.count(),
                residentKiB(pid) - memoryBefore);

    QList<QDBusMessage> seeks;
    for (int i = 0; i < 10000; ++i) {
        seeks.append(mpris_flood::transportCall(QStringLiteral("Seek"),
                                                {qlonglong(i % 2 == 0 ? 1000000 : -1000000)}));
    }
    const mpris_flood::FloodResult seek = FloodAndPing(seeks, x11, window, answerTimeoutMs);
    std::printf("10,000 Seek:          answered in %6lld ms, longest ping %5lld ms\n",
                seek.answeredMs, seek.longestPingMs);

    const mpris_flood::FloodResult skips =
        FloodAndPing(QList<QDBusMessage>(1000, mpris_flood::transportCall(QStringLiteral("Next"))),
                     x11, window, answerTimeoutMs);
    // Tracks that still follow once every call was answered.
    int laterTracks = 0;
    QString shown = trackUrl();
    QElapsedTimer watching;
    watching.start();
    while (watching.elapsed() < 3000) {
        QThread::msleep(50);
        const QString now = trackUrl();
        laterTracks += now != shown ? 1 : 0;
        shown = now;
    }
    std::printf("1,000 Next:           answered in %6lld ms, longest ping %5lld ms, %d track "
                "change(s) seen in the 3 s after\n",
                skips.answeredMs, skips.longestPingMs, laterTracks);

    for (int i = 0; i < 10000; ++i) {
        QDBusConnection::sessionBus().send(mpris_flood::transportCall(QStringLiteral("PlayPause")));
    }
    const QDBusMessage quit = QDBusConnection::sessionBus().call(
        playerCall(mpris_flood::rootInterface, QStringLiteral("Quit")), QDBus::Block,
        answerTimeoutMs);
    QElapsedTimer ending;
    ending.start();
    while (running(pid) && ending.elapsed() < answerTimeoutMs) {
        QThread::msleep(5);
    }
    std::printf("Quit behind 10,000 PlayPause: %s, ended %lld ms after its answer\n",
                quit.type() == QDBusMessage::ReplyMessage ? "answered" : "not answered",
                ending.elapsed());
    return 0;
}
