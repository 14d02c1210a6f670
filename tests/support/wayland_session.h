#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A Wayland session of the test's own: a headless compositor (weston) on a socket in a runtime
// folder of its own, with XWayland when asked for, for as long as the object lives. Nothing is
// drawn on a screen; clients connect as they would to a desktop's compositor.
class HeadlessWaylandSession {
public:
    enum class XWayland { With, Without };
    explicit HeadlessWaylandSession(XWayland xwayland);
    ~HeadlessWaylandSession();
    HeadlessWaylandSession(const HeadlessWaylandSession &) = delete;
    HeadlessWaylandSession &operator=(const HeadlessWaylandSession &) = delete;

    // The compositor answers on its socket (and XWayland listens, when asked for).
    [[nodiscard]] bool ok() const { return ok_; }
    // XWayland's display (":N"); empty without XWayland.
    [[nodiscard]] const QString &xDisplay() const { return xDisplay_; }
    // The environment of a client of this session, as a Wayland desktop gives it: the
    // compositor's socket and runtime folder, the session type, and DISPLAY for XWayland
    // (removed without it). Empty values mean "remove" (see ProgramRun::environment).
    [[nodiscard]] QHash<QString, QString> clientEnvironment() const;

private:
    QTemporaryDir runtimeDir_;
    QString socketName_;
    QString xDisplay_;
    QProcess compositor_;
    bool ok_ = false;
};
