#include "support/wayland_session.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

HeadlessWaylandSession::HeadlessWaylandSession(XWayland xwayland)
    : socketName_(QStringLiteral("brisvane-test-%1").arg(QCoreApplication::applicationPid()))
{
    if (!runtimeDir_.isValid() ||
        !QFile::setPermissions(runtimeDir_.path(),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return;
    }
    const QString log = runtimeDir_.filePath(QStringLiteral("weston.log"));
    QStringList arguments{QStringLiteral("--backend=headless-backend.so"),
                          QStringLiteral("--socket=") + socketName_,
                          QStringLiteral("--idle-time=0"), QStringLiteral("--log=") + log};
    if (xwayland == XWayland::With) {
        arguments << QStringLiteral("--xwayland");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    compositor_.setProcessEnvironment(environment);
    compositor_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    compositor_.setStandardOutputFile(QProcess::nullDevice());
    compositor_.start(QStringLiteral("weston"), arguments);
    if (!compositor_.waitForStarted(10000)) {
        return;
    }
    const QString socket = runtimeDir_.filePath(socketName_);
    if (!QTest::qWaitFor([&] { return QFileInfo(socket).exists(); }, 15000)) {
        return;
    }
    if (xwayland == XWayland::With) {
        // The compositor names XWayland's display in its log once it listens there.
        static const QRegularExpression listening(
            QStringLiteral("xserver listening on display (:\\d+)"));
        // The compositor tells of its progress only through files: they are read until it has.
        const bool listens = QTest::qWaitFor(
            [&] {
                QFile file(log);
                if (!file.open(QIODevice::ReadOnly)) {
                    return false;
                }
                const QRegularExpressionMatch match =
                    listening.match(QString::fromUtf8(file.readAll()));
                xDisplay_ = match.hasMatch() ? match.captured(1) : QString();
                return match.hasMatch();
            },
            15000);
        if (!listens) {
            return;
        }
    }
    ok_ = compositor_.state() == QProcess::Running;
}

HeadlessWaylandSession::~HeadlessWaylandSession()
{
    if (compositor_.state() != QProcess::NotRunning) {
        compositor_.terminate();
        if (!compositor_.waitForFinished(5000)) {
            compositor_.kill();
            compositor_.waitForFinished(5000);
        }
    }
}

QHash<QString, QString> HeadlessWaylandSession::clientEnvironment() const
{
    return {{QStringLiteral("WAYLAND_DISPLAY"), socketName_},
            {QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path()},
            {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
            {QStringLiteral("DISPLAY"), xDisplay_}};
}
