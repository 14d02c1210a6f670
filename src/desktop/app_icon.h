#pragma once

#include <QIcon>
#include <QString>

// The application icon (a blue "Q") for the window and the notification area. Our build paints
// it as brisvane-<size>.png (16, 32, 48, 128 and 256 pixels) into the program's folder, and the
// install puts the same files into the data folder. Sizes that are missing are left out; with
// none at all the desktop's icon theme is asked for "brisvane", which may give a null icon.
// The files are only read when a size is first drawn.
[[nodiscard]] QIcon ApplicationIcon(const QString &programFolder);
