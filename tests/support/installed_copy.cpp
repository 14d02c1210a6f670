#include "support/installed_copy.h"

#include <QFile>
#include <QProcess>

QString InstalledCopy::install()
{
    if (!prefix_.isValid()) {
        return QStringLiteral("no folder to install into: ") + prefix_.errorString();
    }
    const ToolRun run = RunTool(QStringLiteral(BRISVANE_CMAKE_COMMAND),
                                {QStringLiteral("--install"), QStringLiteral(BRISVANE_BUILD_DIR),
                                 QStringLiteral("--prefix"), prefix_.path()});
    return run.succeeded ? QString() : QStringLiteral("the install failed: ") + run.said();
}

QString InstalledCopy::filePath(const QString &relative) const
{
    return prefix_.filePath(relative);
}

QString DesktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QString prefix = key + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return {};
}

ToolRun RunTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    ToolRun run;
    if (!tool.waitForStarted()) {
        run.errors = program.toUtf8() + " could not be started: " + tool.errorString().toUtf8();
        return run;
    }
    const bool finished = tool.waitForFinished(120000);
    run.output = tool.readAllStandardOutput();
    run.errors = tool.readAllStandardError();
    run.succeeded = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!finished) {
        run.errors += "\n(did not finish within 120 s)";
    }
    return run;
}
