#pragma once

#include <QString>

// The program's own texts that more than one place shows, each written once here: the display
// name and the captions of the controls that the handlers change.
namespace texts {

// The name shown in the window's caption, the tray tip and balloon, and to the desktop.
inline const QString displayName = QStringLiteral("Brisvane Software");

// The start/stop button.
inline const QString startCaption = QStringLiteral("Start Playing (Ctrl+Shift+X)");
inline const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");
// The pause/resume button.
inline const QString pauseCaption = QStringLiteral("Pause (Ctrl+Shift+C)");
inline const QString resumeCaption = QStringLiteral("Resume (Ctrl+Shift+C)");
inline const QString previousCaption = QStringLiteral("Previous FLAC (Ctrl+Shift+Z)");
inline const QString nextCaption = QStringLiteral("Next FLAC (Ctrl+Shift+B)");

// The master volume's frame: this text, then the slider's value (0 to 100).
[[nodiscard]] inline QString volumeCaption(int volume)
{
    return QStringLiteral("Volume Level = ") + QString::number(volume);
}

} // namespace texts
