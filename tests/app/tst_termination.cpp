// Runs the real program: ended with a signal, the list it was given must come back; started, it
// must not have loaded the media framework before anything is played.
#include "app/settings_store.h"
#include "app/stored_playlist.h"
#include "support/program_run.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// The program has its handlers for all three signals in place (bits of SigCgt in /proc).
bool catchesTerminationSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
            const qulonglong wanted =
                (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1)) | (1ULL << (SIGHUP - 1));
            return ok && (caught & wanted) == wanted;
        }
    }
    return false;
}

// The libraries mapped into the process whose names contain the text.
QStringList mappedLibraries(qint64 pid, const QString &text)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("(no maps)")};
    }
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString name = QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
        if (name.contains(text) && !found.contains(name)) {
            found.append(name);
        }
    }
    return found;
}

} // namespace

class TerminationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listComesBackAfterASignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("entries");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 3;
        QTest::newRow("SIGINT") << int(SIGINT) << 3;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 3;
        QTest::newRow("SIGTERM, 40,000 entries") << int(SIGTERM) << 40000;
    }

    void listComesBackAfterASignal()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, entries);
        QTemporaryDir config;
        // Where the program's store lives under XDG_CONFIG_HOME.
        const QString settingsPath = config.filePath(QStringLiteral("Quennet.ini"));
        QStringList paths;
        for (int i = 1; i <= entries; ++i) {
            paths.append(QStringLiteral("/music/dir %1/track %2.flac").arg(i % 17).arg(i));
        }
        SettingsStore(settingsPath).write(keys::files, JoinStoredPlaylist(paths));

        QProcess program;
        StartProgram(program, config.path());
        QVERIFY(program.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(catchesTerminationSignals(program.processId()), 20000);

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(20000));
        // Ended by its own way out, not by the signal's default action.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const SettingsStore stored(settingsPath);
        QCOMPARE(SplitStoredPlaylist(stored.read(keys::files)), paths);
        // The program did use this store: its start wrote the play order into it.
        QCOMPARE(stored.read(keys::option1), QStringLiteral("1"));
    }

    // The media framework is loaded by the first file played, not by the start-up.
    void startLoadsNoMediaFramework()
    {
        QTemporaryDir config;
        const QString settingsPath = config.filePath(QStringLiteral("Quennet.ini"));
        SettingsStore(settingsPath)
            .write(keys::files, QStringLiteral("/music/a.flac||MySeparator12||"));

        QProcess program;
        StartProgram(program, config.path());
        QVERIFY(program.waitForStarted(10000));
        // Past the start-up's settings: the play order has been written.
        QTRY_COMPARE_WITH_TIMEOUT(SettingsStore(settingsPath).read(keys::option1),
                                  QStringLiteral("1"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(catchesTerminationSignals(program.processId()), 20000);
        QCOMPARE(mappedLibraries(program.processId(), QStringLiteral("libgst")), QStringList());
        QCOMPARE(mappedLibraries(program.processId(), QStringLiteral("brisvane-media")),
                 QStringList());

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(20000));
    }
};

QTEST_MAIN(TerminationTest)
#include "tst_termination.moc"
