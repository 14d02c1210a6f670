#include "support/program_run.h"

#include <QStringList>

void StartProgram(QProcess &program, const ProgramRun &run)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), run.platform);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), run.configHome);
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
        program.start(executable, QStringList());
    } else {
        program.start(run.launcher, QStringList{executable});
    }
}
