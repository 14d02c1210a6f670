#pragma once

#include <QString>
#include <QStringList>

// The administrator is refused nothing, so a test of what an ordinary user is refused runs a
// part of itself as the user "nobody": this test program, copied into `folder` (made readable
// for that user), started with the arguments through setpriv. Gives the lines it printed on
// standard output; fails the test (and gives none) when it does not end well in time.
[[nodiscard]] QStringList RunTestProgramAsUnprivilegedUser(const QString &folder,
                                                           const QStringList &arguments);
