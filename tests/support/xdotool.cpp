#include "support/xdotool.h"

#include <QProcess>

std::optional<QByteArray> Xdotool(const QStringList &arguments, const QString &display)
{
    QProcess xdotool;
    if (!display.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        xdotool.setProcessEnvironment(environment);
    }
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(10000) || xdotool.exitStatus() != QProcess::NormalExit ||
        xdotool.exitCode() != 0) {
        return std::nullopt;
    }
    return xdotool.readAllStandardOutput();
}
