#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// This build installed into a folder of its own, laid out as `cmake --install --prefix` lays it
// out: the suites that check what a desktop or a software centre finds once the player is
// installed read the files there.
class InstalledCopy {
public:
    // Installs the build; empty when it succeeded, else what went wrong (the installer's output).
    [[nodiscard]] QString install();
    // A path below the prefix, such as "share/applications/brisvane.desktop".
    [[nodiscard]] QString filePath(const QString &relative) const;

private:
    QTemporaryDir prefix_;
};

// The value of a key of a desktop entry ("Exec", "MimeType"); empty when it has none. A desktop
// entry is not an INI file in every respect, but its key lines are.
[[nodiscard]] QString DesktopEntryValue(const QString &path, const QString &key);

// What a command-line tool wrote, and whether it ran to a successful end (exit status 0)
// within 120 s.
struct ToolRun {
    bool succeeded = false;
    QByteArray output;
    QByteArray errors;
    // Both, as a message for a failed check.
    [[nodiscard]] QByteArray said() const { return output + errors; }
};
[[nodiscard]] ToolRun RunTool(const QString &program, const QStringList &arguments);
