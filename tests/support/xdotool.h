#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Runs xdotool, the tool that presses keys, moves the mouse and finds windows on an X server as
// a user's own tools would: on the display given (":N"), or on $DISPLAY. Its output; none when
// it did not run to a successful end within 10 s.
std::optional<QByteArray> Xdotool(const QStringList &arguments, const QString &display = {});

// Moves the pointer onto a point of the widget (in the widget's own coordinates), measured from
// its window where the X server has that window now: a window that the window manager has only
// just moved is still hit where it is. Then does what the further arguments ask ("click", "1").
// False when xdotool failed.
bool XdotoolMoveOnto(const QWidget *widget, QPoint at, const QStringList &then = {});
