#pragma once

#include <QByteArray>
#include <QCursor>
#include <QPoint>
#include <QString>
#include <optional>

// Windows cursor (.cur) and icon (.ico) files. Both start with a six-byte directory (reserved
// 0, type: 1 icon, 2 cursor, image count) and one 16-byte entry per image; in a cursor entry
// the two fields that an icon uses for planes and bit count hold the hot spot (x, y).

// The hot spot of the first image of a cursor file; empty for an icon file or anything that
// is not a well-formed directory of either kind.
[[nodiscard]] std::optional<QPoint> CursorHotSpot(const QByteArray &file);

// Loads a cursor or icon file as a mouse pointer: a cursor keeps its own hot spot (kept
// inside the image), an icon points with its centre. Throws AppError ("Invalid picture") when
// the file cannot be read or is not a picture of either kind.
[[nodiscard]] QCursor LoadCursorFile(const QString &path);
