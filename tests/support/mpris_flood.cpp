#include "support/mpris_flood.h"

#include "support/x11_other_client.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <algorithm>

namespace mpris_flood {

QDBusMessage playerCall(const QString &interface, const QString &method,
                        const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath, interface, method);
    call.setArguments(arguments);
    return call;
}

QDBusMessage transportCall(const QString &method, const QVariantList &arguments)
{
    return playerCall(playerInterface, method, arguments);
}

QDBusMessage volumeSet(double volume)
{
    return playerCall(
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {playerInterface, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(volume))});
}

FloodResult FloodAndPing(const QList<QDBusMessage> &calls, X11OtherClient &x11,
                         std::uint32_t window, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QList<QDBusPendingCall> pending;
    pending.reserve(calls.size());
    for (const QDBusMessage &call : calls) {
        pending.append(QDBusConnection::sessionBus().asyncCall(call, timeoutMs));
    }
    const auto answered = [&pending] {
        return std::all_of(pending.cbegin(), pending.cend(),
                           [](const QDBusPendingCall &call) { return call.isFinished(); });
    };
    FloodResult result;
    while (!(result.allAnswered = answered()) && clock.elapsed() < timeoutMs) {
        QElapsedTimer ping;
        ping.start();
        const bool pong = x11.answersPing(window, timeoutMs);
        result.longestPingMs =
            std::max(result.longestPingMs, pong ? ping.elapsed() : qint64(timeoutMs));
        // The answers' own events (the calls' replies, the player's signals).
        QCoreApplication::processEvents();
    }
    result.answeredMs = clock.elapsed();
    return result;
}

} // namespace mpris_flood
