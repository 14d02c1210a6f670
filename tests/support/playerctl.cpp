#include "support/playerctl.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

QString playerctl(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("playerctl"),
               QStringList{QStringLiteral("--player=brisvane")} + arguments);
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return QStringLiteral("(playerctl did not answer)");
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool PlayerAnswersWithin(int timeoutMs)
{
    const QStringList answers{QStringLiteral("Stopped"), QStringLiteral("Playing"),
                              QStringLiteral("Paused")};
    return QTest::qWaitFor([&] { return answers.contains(playerctl({QStringLiteral("status")})); },
                           timeoutMs);
}

QString MissingDesktopOfTheSuite()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return QStringLiteral("runs on a real X server (scripts/with-virtual-desktop.sh)");
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        return QStringLiteral("runs on a private session bus (dbus-run-session)");
    }
    return {};
}
