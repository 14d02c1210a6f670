#pragma once

#include <QString>
#include <QStringList>

// Paths of tracks named by their place in the list ("<folder>/1.flac", "<folder>/2.flac", …),
// so that an assertion on the list's order reads as a list of numbers.
[[nodiscard]] QStringList NumberedPaths(int count, const QString &folder = QStringLiteral("/m"));
