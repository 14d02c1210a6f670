#pragma once

#include "platform/hot_keys.h"

#include <QByteArray>
#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

// A Wayland session: WAYLAND_DISPLAY is set or the session says it is one.
[[nodiscard]] bool IsWaylandSession(const QProcessEnvironment &environment);

// The hot-key backend for this desktop: in a Wayland session the global-shortcuts portal (with
// the X11 grabs as its fallback); in an X11 session the X11 grabs, without touching the portal.
// descriptions: what each hot key's name does, as the desktop shows it to the user.
[[nodiscard]] std::unique_ptr<HotKeys> MakeDesktopHotKeys(
    HotKeys::Handler onHotKey, const QHash<QByteArray, QString> &descriptions,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The toolkit platform to ask for before the application starts, or empty to leave the choice
// to the toolkit. In a Wayland session with XWayland (DISPLAY set) the X11 platform is
// preferred: a Wayland compositor never tells a client that its window was minimised, so
// minimising into the notification area would not work there. A platform the user chose with
// QT_QPA_PLATFORM is kept.
[[nodiscard]] QString PreferredPlatform(const QProcessEnvironment &environment);

// Asks the toolkit for the preferred platform of this environment, if there is one; call
// before the application object is made.
void ApplyPreferredPlatform();
