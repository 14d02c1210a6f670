#pragma once

#include <QIcon>
#include <QString>

// The application icon (a blue "Q") for the window and the notification area. Our build paints
// it as brisvane-<size>.png (16, 32, 48, 128 and 256 pixels) into the program's folder, and the
// install puts the same files into the data folder and the icon theme. The icon has the sizes
// up to 48 pixels that are there (title bars, task bars and switchers draw these; the large
// ones come from the icon theme), or, when only larger ones are there, those. With no file at
// all the desktop's icon theme is asked for "brisvane", which may give a null icon. The files
// are only read when a size is first drawn.
[[nodiscard]] QIcon ApplicationIcon(const QString &programFolder);
