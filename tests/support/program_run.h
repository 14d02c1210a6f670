#pragma once

#include <QProcess>
#include <QString>

// Starts the real program (the build's executable) the way a user starts it, with its settings
// in a folder of the test's own: configHome stands for the user's configuration folder
// (XDG_CONFIG_HOME), where the program keeps "Quennet.ini" and its list. platform is the
// toolkit's ("offscreen", or "xcb" for a real X server); display the X display (":99"), empty
// for the one of the test's environment. Its standard error is forwarded to the test's.
void StartProgram(QProcess &program, const QString &configHome,
                  const QString &platform = QStringLiteral("offscreen"),
                  const QString &display = QString());

// The settings file and the list file of a program started with the configuration folder.
[[nodiscard]] QString ProgramSettingsPath(const QString &configHome);

// A private X server (Xvfb) without a window manager, on a display number of its own, for as
// long as the object lives.
class BareXServer {
public:
    explicit BareXServer(const QString &screen = QStringLiteral("1280x1024x24"));
    ~BareXServer();
    BareXServer(const BareXServer &) = delete;
    BareXServer &operator=(const BareXServer &) = delete;

    // ":N", or empty when the server did not start.
    [[nodiscard]] const QString &display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};
