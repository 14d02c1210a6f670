// Runs the real program: ended with a signal, the list it was given must come back; started
// under nohup, it keeps the hang-up signal ignored; without a display, it says so and ends with
// status 1; started, it makes the media framework ready for the first track by itself and still
// ends at once when told to.
#include "app/settings_store.h"
#include "playlist/stored_playlist.h"
#include "support/program_run.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>

namespace {

constexpr qulonglong bitOf(int signalNumber)
{
    return 1ULL << (signalNumber - 1);
}

// One of the process's signal sets in /proc ("SigCgt": caught, "SigIgn": ignored); none when the
// process is gone.
std::optional<qulonglong> signalSet(qint64 pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':')) {
            bool ok = false;
            const qulonglong set = line.mid(name.size() + 1).trimmed().toULongLong(&ok, 16);
            return ok ? std::optional(set) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The program has its handlers for the signals in place.
bool catchesSignals(qint64 pid, qulonglong wanted)
{
    const std::optional<qulonglong> caught = signalSet(pid, "SigCgt");
    return caught && (*caught & wanted) == wanted;
}

bool catchesTerminationSignals(qint64 pid)
{
    return catchesSignals(pid, bitOf(SIGTERM) | bitOf(SIGINT) | bitOf(SIGHUP));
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
        SettingsStore(settingsPath).writeList(paths);

        QProcess program;
        StartProgram(program, ProgramRun(config.path()));
        QVERIFY(program.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(catchesTerminationSignals(program.processId()), 20000);

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(20000));
        // Ended by its own way out, not by the signal's default action.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        SettingsStore stored(settingsPath);
        QCOMPARE(stored.readList().entries, paths);
        // The program did use this store: its start wrote the play order into it.
        QCOMPARE(stored.read(keys::option1), QStringLiteral("1"));
    }

    // Started under nohup, the program keeps the hang-up signal ignored: it outlives the
    // terminal it was started from, and still ends and stores the list on SIGTERM.
    void hangUpIgnoredAtStartStaysIgnored()
    {
        QTemporaryDir config;
        const QString settingsPath = config.filePath(QStringLiteral("Quennet.ini"));
        const QStringList paths{QStringLiteral("/music/a.flac"), QStringLiteral("/music/b.flac")};
        SettingsStore(settingsPath).writeList(paths);

        QProcess program;
        ProgramRun run(config.path());
        run.launcher = QStringLiteral("nohup");
        StartProgram(program, run);
        QVERIFY(program.waitForStarted(10000));
        const qint64 pid = program.processId();
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignals(pid, bitOf(SIGTERM) | bitOf(SIGINT)), 20000);
        QCOMPARE(signalSet(pid, "SigIgn").value_or(0) & bitOf(SIGHUP), bitOf(SIGHUP));
        QCOMPARE(signalSet(pid, "SigCgt").value_or(0) & bitOf(SIGHUP), 0ULL);

        // The hang-up is dropped as it is sent; the program ends by its own way out on the
        // SIGTERM after it (a hang-up's default action would have killed it instead).
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(SettingsStore(settingsPath).readList().entries, paths);
    }

    // Without a display the program says so in plain words and ends with status 1, instead of
    // aborting with the toolkit's message about its platform plugins.
    void noDisplayIsSaidPlainly_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("said");
        QTest::newRow("DISPLAY not set") << QString() << QStringLiteral("DISPLAY is not set");
        // A display number that no server of this machine answers.
        QTest::newRow("no server at DISPLAY")
            << QStringLiteral(":1791") << QStringLiteral("DISPLAY is \":1791\"");
    }

    void noDisplayIsSaidPlainly()
    {
        QFETCH(QString, display);
        QFETCH(QString, said);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X1791")));
        QTemporaryDir config;
        QProcess program;
        ProgramRun run(config.path());
        run.platform = QStringLiteral("xcb");
        run.environment.insert(QStringLiteral("DISPLAY"), display);
        run.environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
        run.captureErrors = true;
        StartProgram(program, run);
        QVERIFY(program.waitForFinished(20000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(errors.contains(QStringLiteral("Brisvane Software: no display could be opened (") +
                                 said + QStringLiteral(")")),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("platform plugin")), qPrintable(errors));
    }

    // The media framework is loaded once the window is up, before anything is played, so that
    // the first track starts as soon as a later one; the program still ends at a signal then.
    void mediaFrameworkMadeReadyAfterTheStart()
    {
        QTemporaryDir config;
        const QString settingsPath = config.filePath(QStringLiteral("Quennet.ini"));
        SettingsStore(settingsPath).writeListText(QStringLiteral("/music/a.flac||MySeparator12||"));

        QProcess program;
        StartProgram(program, ProgramRun(config.path()));
        QVERIFY(program.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(catchesTerminationSignals(program.processId()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !mappedLibraries(program.processId(), QStringLiteral("libgst")).isEmpty(), 20000);
        QVERIFY(!mappedLibraries(program.processId(), QStringLiteral("brisvane-media")).isEmpty());

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_MAIN(TerminationTest)
#include "tst_termination.moc"
