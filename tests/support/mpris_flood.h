#pragma once

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariantList>
#include <cstdint>

class X11OtherClient;

// Calls of the desktop's media controls to the player on the session bus, and a flood of them
// as a script or a stuck key sends it.
namespace mpris_flood {

inline const QString busName = QStringLiteral("org.mpris.MediaPlayer2.brisvane");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

[[nodiscard]] QDBusMessage playerCall(const QString &interface, const QString &method,
                                      const QVariantList &arguments = {});
// A method of the Player interface.
[[nodiscard]] QDBusMessage transportCall(const QString &method, const QVariantList &arguments = {});
// Sets the Volume property (0 .. 1).
[[nodiscard]] QDBusMessage volumeSet(double volume);

struct FloodResult {
    bool allAnswered = false;
    // From the first call sent until the last answer came (or the time ran out).
    qint64 answeredMs = 0;
    // The longest wait for the window's answer to the window manager's ping meanwhile.
    qint64 longestPingMs = 0;
};

// Sends every call at once without waiting for answers, then pings the window again and again
// until every call is answered, at most timeoutMs.
[[nodiscard]] FloodResult FloodAndPing(const QList<QDBusMessage> &calls, X11OtherClient &x11,
                                       std::uint32_t window, int timeoutMs);

} // namespace mpris_flood
