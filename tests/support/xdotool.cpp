#include "support/xdotool.h"

#include <QProcess>
#include <QWidget>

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

bool XdotoolMoveOnto(const QWidget *widget, QPoint at, const QStringList &then)
{
    const QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    return Xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"),
                               QString::number(window->winId()), QString::number(inWindow.x()),
                               QString::number(inWindow.y())} +
                   then)
        .has_value();
}
