#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Runs xdotool, the tool that presses keys, moves the mouse and finds windows on an X server as
// a user's own tools would: on the display given (":N"), or on $DISPLAY. Its output; none when
// it did not run to a successful end within 10 s.
std::optional<QByteArray> Xdotool(const QStringList &arguments, const QString &display = {});
