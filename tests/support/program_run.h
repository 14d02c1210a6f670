#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <utility>

// How a test runs the real program: with its settings under a folder of the test's own, on the
// offscreen platform unless the suite watches its windows on the test's X server ("xcb").
struct ProgramRun {
    explicit ProgramRun(QString settingsFolder)
        : configHome(std::move(settingsFolder))
    {
    }

    QString configHome;
    QString platform = QStringLiteral("offscreen");
    // Further environment; an empty value removes the variable.
    QHash<QString, QString> environment;
    // A command that runs the program in its turn (nohup), or none.
    QString launcher;
    // Standard error is read by the test instead of passed on to the test's own.
    bool captureErrors = false;
};

// Starts the program as the run describes; wait for it with program.waitForStarted().
void StartProgram(QProcess &program, const ProgramRun &run);
