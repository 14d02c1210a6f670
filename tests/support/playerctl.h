#pragma once

#include <QString>
#include <QStringList>

// playerctl, the desktop's command-line media controller, on the test's session bus, speaking
// to this player only (run for its effect, or for what it printed): what it printed, trimmed;
// "(playerctl did not answer)" when it did not end within 5 s.
QString playerctl(const QStringList &arguments);

// The player answers the desktop's controls (its status is one of the three) within the time.
[[nodiscard]] bool PlayerAnswersWithin(int timeoutMs);

// What a suite that drives the real program as the desktop does lacks: a real X server (the
// virtual desktop of scripts/with-virtual-desktop.sh) and a private session bus
// (dbus-run-session). Empty when it has both.
[[nodiscard]] QString MissingDesktopOfTheSuite();
