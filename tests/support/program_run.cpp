#include "support/program_run.h"

#include "app/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

ProgramRun X11ProgramRun(const QString &settingsFolder, const QString &display)
{
    ProgramRun run(settingsFolder);
    run.platform = QStringLiteral("xcb");
    if (!display.isEmpty()) {
        run.environment.insert(QStringLiteral("DISPLAY"), display);
    }
    return run;
}

void StartProgram(QProcess &program, const ProgramRun &run)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (run.platform.isEmpty()) {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), run.platform);
    }
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), run.configHome);
    if (!run.onTheTestsBus) {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/no-session-bus"));
    }
    for (auto entry = run.environment.cbegin(); entry != run.environment.cend(); ++entry) {
        if (entry.value().isEmpty()) {
            environment.remove(entry.key());
        } else {
            environment.insert(entry.key(), entry.value());
        }
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(run.captureErrors ? QProcess::SeparateChannels
                                                    : QProcess::ForwardedErrorChannel);
    const QString executable = QStringLiteral(BRISVANE_EXECUTABLE);
    if (run.launcher.isEmpty()) {
        program.start(executable, run.arguments);
    } else {
        program.start(run.launcher, QStringList{executable} + run.arguments);
    }
}

QString BuiltProgramFolder()
{
    return QFileInfo(QStringLiteral(BRISVANE_EXECUTABLE)).absolutePath();
}

QString ProgramSettingsPath(const QString &configHome)
{
    return QDir(configHome).filePath(QStringLiteral("Quennet.ini"));
}

void StoreListPlayedInOrder(const QString &configHome, const QStringList &list)
{
    SettingsStore settings(ProgramSettingsPath(configHome));
    settings.writeList(list);
    settings.write(keys::option1, QStringLiteral("0"));
    settings.write(keys::option2, QStringLiteral("1"));
}

void WithoutSystemBus(ProgramRun &run)
{
    run.environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/no-system-bus"));
}

BareXServer::BareXServer(const QString &screen)
{
    // The server picks a free display number and writes it to the descriptor it is given.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                           QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(10000)) {
        return;
    }
    QByteArray number;
    while (!number.endsWith('\n') && server_.waitForReadyRead(10000)) {
        number += server_.readAllStandardOutput();
    }
    number = number.trimmed();
    if (!number.isEmpty()) {
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
    }
}

BareXServer::~BareXServer()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}
