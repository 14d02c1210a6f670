#include "platform/desktop_hot_keys.h"

#include "platform/portal_hot_keys.h"
#include "platform/x11_hotkeys.h"

#include <QDBusConnection>

bool IsWaylandSession(const QProcessEnvironment &environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QStringLiteral("wayland");
}

std::unique_ptr<HotKeys> MakeDesktopHotKeys(HotKeys::Handler onHotKey,
                                            const QHash<QByteArray, QString> &descriptions,
                                            const QProcessEnvironment &environment)
{
    if (!IsWaylandSession(environment)) {
        return std::make_unique<X11HotKeys>(std::move(onHotKey));
    }
    return std::make_unique<PortalHotKeys>(
        QDBusConnection::sessionBus(), std::move(onHotKey), descriptions,
        [](HotKeys::Handler fallbackHandler) -> std::unique_ptr<HotKeys> {
            return std::make_unique<X11HotKeys>(std::move(fallbackHandler));
        });
}

QString PreferredPlatform(const QProcessEnvironment &environment)
{
    if (environment.contains(QStringLiteral("QT_QPA_PLATFORM")) || !IsWaylandSession(environment) ||
        environment.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return {};
    }
    return QStringLiteral("xcb");
}

void ApplyPreferredPlatform()
{
    const QString platform = PreferredPlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform.toUtf8());
    }
}
