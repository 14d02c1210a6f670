// The real program on the virtual desktop and a private session bus, driven as the desktop
// drives it: playerctl for the media keys and the sound menu, a second start from the file
// manager or a terminal. What counts is what the user meets: the status and metadata the
// controls show, the settings and the list in the files on disk, the process ending, and the
// window's map state on the X server.
#include "app/settings_store.h"
#include "playlist/stored_playlist.h"
#include "support/file_writes.h"
#include "support/flac_fixture.h"
#include "support/mpris_flood.h"
#include "support/playerctl.h"
#include "support/program_run.h"
#include "support/x11_other_client.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <array>
#include <optional>

namespace {

const QString busName = QStringLiteral("org.mpris.MediaPlayer2.brisvane");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QByteArray windowTitle = "Brisvane Software";
// The title of the player's message boxes: the application title.
const QByteArray boxTitle = "Brisvane";
constexpr int answeredWithinMs = 10000;
// A second start waits that long for the running copy to take its files.
constexpr int handOverTimeoutMs = 10000;
constexpr int secondStartEndsWithinMs = 2000;
// A window that has not answered the window manager's ping for this long is one the desktop
// offers to kill; the player's own goal is far below it (bench/desktop_flood.sh).
constexpr int unresponsiveAfterMs = 1000;
// A Quit ends the program this soon after it was answered, whatever was asked before it.
constexpr int quitEndsWithinMs = 3000;
// The bound of the waits for a flood of calls to be answered: a bound, not a goal.
constexpr int floodAnsweredWithinMs = 60000;

bool playerOnTheBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value();
}

QString urlOf(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// A value of the program's settings file as it is on disk (read only: nothing is written).
QString storedSetting(const QString &configHome, const QString &key)
{
    QSettings file(ProgramSettingsPath(configHome), QSettings::IniFormat);
    file.beginGroup(SettingsStore::section);
    return file.value(key).toString();
}

QStringList storedList(const QString &configHome)
{
    return SettingsStore(ProgramSettingsPath(configHome)).readList().entries.toStringList();
}

// The playback status that the player's object answers; empty when it does not answer.
QString playbackStatus()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(busName, objectPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"))
            << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus"),
        QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// Asks the player to play, as the desktop's play key does, without waiting for its answer.
void askToPlay()
{
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(busName, objectPath,
                                       QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                       QStringLiteral("Play")),
        QDBus::NoBlock);
}

// The track changes that the player's object tells the bus (PropertiesChanged with Metadata).
class MetadataChanges : public QObject {
    Q_OBJECT
public:
    MetadataChanges()
    {
        QDBusConnection::sessionBus().connect(
            busName, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), this, SLOT(receive(QDBusMessage)));
    }
    QStringList urls;

public Q_SLOTS:
    void receive(const QDBusMessage &message)
    {
        QVariantMap changed;
        message.arguments().value(1).value<QDBusArgument>() >> changed;
        if (!changed.contains(QStringLiteral("Metadata"))) {
            return;
        }
        QVariantMap metadata;
        changed.value(QStringLiteral("Metadata")).value<QDBusArgument>() >> metadata;
        urls.append(metadata.value(QStringLiteral("xesam:url")).toString());
    }
};

// An object on the bus that takes every call and never answers: a running copy that hangs.
class SilentObject : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

// Something other than the player that holds the player's name on the suite's bus, for as long
// as it lives: with no object at the player's path (a call is refused at once), or with one
// that never answers.
class NameHolder {
public:
    explicit NameHolder(bool answersAtAll)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
        if (!answersAtAll) {
            bus_.registerVirtualObject(objectPath, &silent_);
        }
        holds_ = bus_.registerService(busName);
    }
    ~NameHolder()
    {
        bus_.unregisterService(busName);
        bus_.unregisterObject(objectPath);
        QDBusConnection::disconnectFromBus(connectionName);
    }
    NameHolder(const NameHolder &) = delete;
    NameHolder &operator=(const NameHolder &) = delete;

    [[nodiscard]] bool holds() const { return holds_; }

private:
    static inline const QString connectionName = QStringLiteral("name holder");
    SilentObject silent_;
    QDBusConnection bus_;
    bool holds_ = false;
};

// A session bus of the test's own whose policy refuses the player's name to everyone.
class BusRefusingTheName {
public:
    BusRefusingTheName()
    {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                       "busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                       "<deny own=\"%2\"/></policy></busconfig>\n")
                       .arg(folder_.path(), busName)
                       .toUtf8());
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        while (!address_.endsWith(QLatin1Char('\n')) && daemon_.waitForReadyRead(10000)) {
            address_ += QString::fromLocal8Bit(daemon_.readAllStandardOutput());
        }
        address_ = address_.trimmed();
    }
    ~BusRefusingTheName()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    BusRefusingTheName(const BusRefusingTheName &) = delete;
    BusRefusingTheName &operator=(const BusRefusingTheName &) = delete;

    // Empty when the bus did not start.
    [[nodiscard]] const QString &address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

} // namespace

class X11DbusProgramTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir music_;
    QStringList tracks_;
    QString albumTrack_;

    // Starts the player on the suite's bus with the list stored, in order, at volume 80, with
    // the arguments given from the music folder; waits until the desktop's controls reach it.
    bool startPlayer(QProcess &program, const QString &configHome, const QStringList &list,
                     const QStringList &arguments = {}, bool captureErrors = false)
    {
        StoreListPlayedInOrder(configHome, list);
        SettingsStore(ProgramSettingsPath(configHome))
            .write(keys::volumeLevel, QStringLiteral("80"));
        ProgramRun run = X11ProgramRun(configHome);
        run.onTheTestsBus = true;
        run.arguments = arguments;
        run.captureErrors = captureErrors;
        program.setWorkingDirectory(music_.path());
        StartProgram(program, run);
        return program.waitForStarted(answeredWithinMs) && PlayerAnswersWithin(answeredWithinMs);
    }

    static void endPlayer(QProcess &program)
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
    }

    // startPlayer, then the window once the window manager shows it (0 when it does not).
    std::uint32_t startShownPlayer(X11OtherClient &x11, QProcess &program,
                                   const QTemporaryDir &config, const QStringList &list)
    {
        std::uint32_t window = 0;
        const auto shown = [&] {
            return (window = x11.shownWindowOf(program.processId(), windowTitle)) != 0;
        };
        return startPlayer(program, config.path(), list) && QTest::qWaitFor(shown, answeredWithinMs)
                   ? window
                   : 0;
    }

    // Asks the player to quit over the bus and waits for it to end: how long it took after the
    // Quit was answered, in milliseconds; -1 when it was not answered or the player did not end.
    static qint64 quitAndWait(QProcess &program, int timeoutMs)
    {
        const QDBusMessage quit = QDBusConnection::sessionBus().call(
            mpris_flood::playerCall(mpris_flood::rootInterface, QStringLiteral("Quit")),
            QDBus::Block, timeoutMs);
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        if (quit.type() != QDBusMessage::ReplyMessage || !program.waitForFinished(timeoutMs)) {
            return -1;
        }
        return sinceQuit.elapsed();
    }

    // A second start, from the folder given, with the arguments given: how long it took to end.
    static qint64 secondStart(const QString &folder, const QStringList &arguments,
                              const QString &configHome, int &status)
    {
        ProgramRun run = X11ProgramRun(configHome);
        run.onTheTestsBus = true;
        run.arguments = arguments;
        QProcess second;
        second.setWorkingDirectory(folder);
        QElapsedTimer clock;
        clock.start();
        StartProgram(second, run);
        if (!second.waitForFinished(answeredWithinMs)) {
            endPlayer(second);
            status = -1;
            return clock.elapsed();
        }
        status = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
        return clock.elapsed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "runs on a real X server (scripts/with-virtual-desktop.sh)");
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "runs on a private session bus (dbus-run-session)");
        QVERIFY(!playerOnTheBus());
        QVERIFY(music_.isValid());
        // Long enough that none ends while the test looks at it.
        const QStringList names{QStringLiteral("one.flac"), QStringLiteral("two.flac"),
                                QStringLiteral("three.flac"), QStringLiteral("four.flac")};
        for (const QString &name : names) {
            tracks_.append(music_.filePath(name));
        }
        QVERIFY(flac_fixture::makeFlac(tracks_.at(0), {.durationMs = 60000,
                                                       .title = QStringLiteral("First Light"),
                                                       .artist = QStringLiteral("The Quartet")}));
        for (qsizetype i = 1; i < tracks_.size(); ++i) {
            QVERIFY(flac_fixture::makeFlac(tracks_.at(i), {.durationMs = 60000}));
        }
        // A folder of an album: its FLAC files are added, nothing else.
        QVERIFY(QDir(music_.path()).mkdir(QStringLiteral("album")));
        albumTrack_ = music_.filePath(QStringLiteral("album/five.flac"));
        QVERIFY(flac_fixture::makeFlac(albumTrack_, {.durationMs = 60000}));
        QVERIFY(flac_fixture::makeText(music_.filePath(QStringLiteral("album/notes.txt"))));
    }

    void cleanup() { QTRY_VERIFY_WITH_TIMEOUT(!playerOnTheBus(), answeredWithinMs); }

    // The transport, the metadata, the volume, the play order, opening a file and quitting, as
    // the desktop's controls do them.
    void theDesktopControlsThePlayer()
    {
        QTemporaryDir config;
        QProcess program;
        const QStringList list = tracks_.mid(0, 3);
        QVERIFY(startPlayer(program, config.path(), list));
        MetadataChanges changes;

        QCOMPARE(playerctl({QStringLiteral("play")}), QString());
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                                  answeredWithinMs);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
                 urlOf(tracks_.at(0)));
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
                 QStringLiteral("First Light"));
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:artist")}),
                 QStringLiteral("The Quartet"));
        QTRY_VERIFY_WITH_TIMEOUT(changes.urls.contains(urlOf(tracks_.at(0))), answeredWithinMs);

        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"),
                                  answeredWithinMs);
        playerctl({QStringLiteral("play-pause")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                                  answeredWithinMs);

        playerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(
            playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
            urlOf(tracks_.at(1)), answeredWithinMs);
        // No title in its stream: the file's name.
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
                 QStringLiteral("two.flac"));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
        // The change of track is told, without being asked.
        QTRY_VERIFY_WITH_TIMEOUT(changes.urls.contains(urlOf(tracks_.at(1))), answeredWithinMs);

        playerctl({QStringLiteral("previous")});
        QTRY_COMPARE_WITH_TIMEOUT(
            playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
            urlOf(tracks_.at(0)), answeredWithinMs);

        // A position set for the current track (by its id), and a seek relative to it.
        playerctl({QStringLiteral("position"), QStringLiteral("30")});
        QTRY_VERIFY_WITH_TIMEOUT(playerctl({QStringLiteral("position")}).toDouble() >= 30.0,
                                 answeredWithinMs);
        playerctl({QStringLiteral("position"), QStringLiteral("10-")});
        QTRY_VERIFY_WITH_TIMEOUT(playerctl({QStringLiteral("position")}).toDouble() < 29.0,
                                 answeredWithinMs);
        QVERIFY(playerctl({QStringLiteral("position")}).toDouble() >= 20.0);

        playerctl({QStringLiteral("stop")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"),
                                  answeredWithinMs);

        QCOMPARE(storedSetting(config.path(), keys::volumeLevel), QStringLiteral("80"));
        QCOMPARE(playerctl({QStringLiteral("volume")}).toDouble(), 0.8);
        playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
        QTRY_COMPARE_WITH_TIMEOUT(storedSetting(config.path(), keys::volumeLevel),
                                  QStringLiteral("50"), answeredWithinMs);
        QCOMPARE(playerctl({QStringLiteral("volume")}).toDouble(), 0.5);

        QCOMPARE(playerctl({QStringLiteral("shuffle")}), QStringLiteral("Off"));
        playerctl({QStringLiteral("shuffle"), QStringLiteral("On")});
        QTRY_COMPARE_WITH_TIMEOUT(storedSetting(config.path(), keys::option1), QStringLiteral("1"),
                                  answeredWithinMs);
        QCOMPARE(storedSetting(config.path(), keys::option2), QStringLiteral("0"));
        QCOMPARE(playerctl({QStringLiteral("shuffle")}), QStringLiteral("On"));

        // A file opened from the sound menu joins the list and plays.
        playerctl({QStringLiteral("open"), urlOf(tracks_.at(3))});
        QTRY_COMPARE_WITH_TIMEOUT(
            playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
            urlOf(tracks_.at(3)), answeredWithinMs);
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

        // Quit ends the program as closing its window does: the list is on disk.
        const QDBusMessage quit = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(busName, objectPath,
                                           QStringLiteral("org.mpris.MediaPlayer2"),
                                           QStringLiteral("Quit")),
            QDBus::Block, answeredWithinMs);
        QCOMPARE(quit.type(), QDBusMessage::ReplyMessage);
        QVERIFY(program.waitForFinished(answeredWithinMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(storedList(config.path()), tracks_);
    }

    // The window closed while the player checks the track it was handed to follow the one
    // just started: the process ends soon after, every time, and gives the bus name back, so
    // that the next start is a player of its own. The close comes at a different moment of the
    // check in each run.
    void closeWhileTheNextTrackIsCheckedEnds()
    {
        X11OtherClient x11;
        QVERIFY(x11.ok());
        constexpr int runs = 16;
        constexpr int endsWithinMs = 3000;
        for (int run = 0; run < runs; ++run) {
            const int closeAfterMs = run * 5;
            QTemporaryDir config;
            QProcess program;
            QVERIFY(startPlayer(program, config.path(), tracks_.mid(0, 3), {}, true));
            std::uint32_t window = 0;
            QTRY_VERIFY_WITH_TIMEOUT(
                (window = x11.shownWindowOf(program.processId(), windowTitle)) != 0,
                answeredWithinMs);
            askToPlay();
            QVERIFY(QTest::qWaitFor([] { return playbackStatus() == QStringLiteral("Playing"); },
                                    answeredWithinMs));
            // The track to follow was handed over as the first one started: its check runs now.
            QTest::qWait(closeAfterMs);
            QVERIFY(x11.requestClose(window));
            const bool ended = program.waitForFinished(endsWithinMs);
            if (!ended) {
                endPlayer(program);
            }
            QVERIFY2(ended, qPrintable(QStringLiteral("run %1, closed %2 ms after the start: "
                                                      "still running %3 ms after the close")
                                           .arg(run)
                                           .arg(closeAfterMs)
                                           .arg(endsWithinMs)));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            // The player came down by itself, not by the last resort of the way out.
            const QString said = QString::fromLocal8Bit(program.readAllStandardError());
            QVERIFY2(!said.contains(QStringLiteral("did not come down")), qPrintable(said));
            QCOMPARE(storedList(config.path()), tracks_.mid(0, 3));
            QTRY_VERIFY_WITH_TIMEOUT(!playerOnTheBus(), answeredWithinMs);
        }
    }

    // Ten thousand volume changes sent at once (a script, a stuck key): the window keeps
    // answering the window manager, the settings file is written a few times a second, the last
    // value reaches it, and a value set just before the program is asked to quit is stored.
    void aFloodOfVolumeChangesKeepsTheWindowAnswering()
    {
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QTemporaryDir config;
        QProcess program;
        const std::uint32_t window = startShownPlayer(x11, program, config, tracks_.mid(0, 3));
        QVERIFY(window != 0);
        FileWrites writes(ProgramSettingsPath(config.path()));
        QVERIFY(writes.ok());

        QElapsedTimer clock;
        clock.start();
        QList<QDBusMessage> calls;
        for (int i = 0; i < 10000; ++i) {
            calls.append(mpris_flood::volumeSet((i % 100) / 100.0));
        }
        const mpris_flood::FloodResult volume =
            mpris_flood::FloodAndPing(calls, x11, window, floodAnsweredWithinMs);
        QVERIFY(volume.allAnswered);
        qInfo() << "10,000 volume changes answered in" << volume.answeredMs
                << "ms; the longest wait for the window's answer:" << volume.longestPingMs << "ms";
        QVERIFY2(volume.longestPingMs < unresponsiveAfterMs,
                 qPrintable(QString::number(volume.longestPingMs)));
        QTRY_COMPARE_WITH_TIMEOUT(storedSetting(config.path(), keys::volumeLevel),
                                  QStringLiteral("99"), answeredWithinMs);
        const int written = writes.count();
        QVERIFY2(
            written <= 2 + clock.elapsed() / 250,
            qPrintable(QStringLiteral("%1 writes in %2 ms").arg(written).arg(clock.elapsed())));
        QCOMPARE(playerctl({QStringLiteral("volume")}).toDouble(), 0.99);

        // The last two wait for the store's interval when the Quit behind them comes.
        QDBusConnection::sessionBus().send(mpris_flood::volumeSet(0.41));
        QDBusConnection::sessionBus().send(mpris_flood::volumeSet(0.42));
        QVERIFY(quitAndWait(program, answeredWithinMs) >= 0);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(storedSetting(config.path(), keys::volumeLevel), QStringLiteral("42"));
    }

    // Ten thousand seeks and a thousand Next sent at once: the window keeps answering, and the
    // skipping ends with the calls; ten thousand PlayPause do not hold up a Quit sent behind them.
    void aFloodOfTransportCallsEndsWithTheCalls()
    {
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QTemporaryDir config;
        QProcess program;
        const std::uint32_t window = startShownPlayer(x11, program, config, tracks_);
        QVERIFY(window != 0);
        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                                  answeredWithinMs);
        MetadataChanges changes;

        QList<QDBusMessage> seeks;
        for (int i = 0; i < 10000; ++i) {
            seeks.append(mpris_flood::transportCall(QStringLiteral("Seek"),
                                                    {qlonglong(i % 2 == 0 ? 1000000 : -1000000)}));
        }
        const mpris_flood::FloodResult seeking =
            mpris_flood::FloodAndPing(seeks, x11, window, floodAnsweredWithinMs);
        QVERIFY(seeking.allAnswered);
        qInfo() << "10,000 Seek: the longest wait for the window's answer:" << seeking.longestPingMs
                << "ms";
        QVERIFY2(seeking.longestPingMs < unresponsiveAfterMs,
                 qPrintable(QString::number(seeking.longestPingMs)));

        const mpris_flood::FloodResult skipping = mpris_flood::FloodAndPing(
            QList<QDBusMessage>(1000, mpris_flood::transportCall(QStringLiteral("Next"))), x11,
            window, floodAnsweredWithinMs);
        QVERIFY(skipping.allAnswered);
        qInfo() << "1,000 Next: the longest wait for the window's answer:" << skipping.longestPingMs
                << "ms";
        QVERIFY2(skipping.longestPingMs < unresponsiveAfterMs,
                 qPrintable(QString::number(skipping.longestPingMs)));
        // After the last answer, at most the skip that was waiting then.
        const qsizetype toldByThen = changes.urls.size();
        QTest::qWait(2000);
        QVERIFY2(changes.urls.size() - toldByThen <= 1,
                 qPrintable(QStringLiteral("%1 more tracks after the calls ended")
                                .arg(changes.urls.size() - toldByThen)));
        QCOMPARE(program.state(), QProcess::Running);

        for (int i = 0; i < 10000; ++i) {
            QDBusConnection::sessionBus().send(
                mpris_flood::transportCall(QStringLiteral("PlayPause")));
        }
        const qint64 ended = quitAndWait(program, floodAnsweredWithinMs);
        qInfo() << "ended" << ended << "ms after the Quit behind 10,000 PlayPause";
        QVERIFY2(ended >= 0 && ended < quitEndsWithinMs, qPrintable(QString::number(ended)));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(storedList(config.path()), tracks_);
    }

    // Fifty Next on an empty list: one "No files added." box, not fifty in a row, and once it
    // is answered the close button ends the program.
    void aFloodOnAnEmptyListShowsOneBox()
    {
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QTemporaryDir config;
        QProcess program;
        const std::uint32_t window = startShownPlayer(x11, program, config, {});
        QVERIFY(window != 0);

        for (int i = 0; i < 50; ++i) {
            QDBusConnection::sessionBus().send(mpris_flood::transportCall(QStringLiteral("Next")));
        }
        // Every box shown, each closed as the user closes it, until none has come for a while.
        QSet<std::uint32_t> boxes;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 2000 || boxes.isEmpty()) {
            QVERIFY2(quiet.elapsed() < answeredWithinMs, "no box was shown");
            const std::uint32_t box = x11.shownWindowOf(program.processId(), boxTitle);
            if (box != 0 && !boxes.contains(box)) {
                boxes.insert(box);
                quiet.restart();
            }
            if (box != 0) {
                QVERIFY(x11.requestClose(box));
            }
            QTest::qWait(50);
        }
        QCOMPARE(boxes.size(), 1);

        QVERIFY(x11.requestClose(window));
        QVERIFY(program.waitForFinished(answeredWithinMs));
        QCOMPARE(program.exitCode(), 0);
    }

    // A track that follows the last by itself (handed over ahead, with no silence between
    // them) is told to the desktop when it is heard: its url and its own title.
    void theTrackThatFollowsByItselfIsTold()
    {
        const QString opening = music_.filePath(QStringLiteral("opening.flac"));
        const QString closing = music_.filePath(QStringLiteral("closing.flac"));
        // Longer than the player's lead before the end (about a second): the window has time to
        // hand the closing track over.
        QVERIFY(flac_fixture::makeFlac(opening,
                                       {.durationMs = 4000, .title = QStringLiteral("Opening")}));
        QVERIFY(flac_fixture::makeFlac(closing,
                                       {.durationMs = 60000, .title = QStringLiteral("Closing")}));
        QTemporaryDir config;
        QProcess program;
        QVERIFY(startPlayer(program, config.path(), {opening, closing}));
        MetadataChanges changes;

        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(
            playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
            QStringLiteral("Opening"), answeredWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(changes.urls.contains(urlOf(closing)), answeredWithinMs);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
                 QStringLiteral("Closing"));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
        endPlayer(program);
    }

    // "brisvane FILE FOLDER": after the stored list, the file as a drop adds it, the folder as
    // the folder button scans it; the first one added plays.
    void commandLineFilesJoinTheRestoredList()
    {
        QTemporaryDir config;
        QProcess program;
        QVERIFY(startPlayer(program, config.path(), {tracks_.at(0)},
                            {QStringLiteral("two.flac"), QStringLiteral("album")}));
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                                  answeredWithinMs);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
                 urlOf(tracks_.at(1)));

        program.terminate();
        QVERIFY(program.waitForFinished(answeredWithinMs));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(storedList(config.path()),
                 (QStringList{tracks_.at(0), tracks_.at(1), albumTrack_}));
    }

    // Without a session bus the program runs as it always did, and says nothing of it.
    void withoutASessionBusItRunsAlone()
    {
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QTemporaryDir config;
        ProgramRun run = X11ProgramRun(config.path());
        run.captureErrors = true; // and no bus: onTheTestsBus stays false
        QProcess program;
        StartProgram(program, run);
        QVERIFY(program.waitForStarted(answeredWithinMs));
        std::uint32_t window = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (window = x11.shownWindowOf(program.processId(), windowTitle)) != 0, answeredWithinMs);
        QVERIFY(!playerOnTheBus());
        QVERIFY(x11.requestClose(window));
        QVERIFY(program.waitForFinished(answeredWithinMs));
        QCOMPARE(program.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(!said.contains(QStringLiteral("bus"), Qt::CaseInsensitive) &&
                     !said.contains(QStringLiteral("mpris"), Qt::CaseInsensitive),
                 qPrintable(said));
    }

    // "Open with" in the file manager, or the command again in a terminal: the running player
    // takes the file and plays it; the second start ends at once, touching no settings.
    void secondStartHandsItsFileOver()
    {
        QTemporaryDir config;
        QTemporaryDir configOfTheSecond;
        QProcess program;
        QVERIFY(startPlayer(program, config.path(), {tracks_.at(0)}));

        int status = -2;
        // Named relative to the second start's working folder.
        const qint64 took = secondStart(music_.path(), {QStringLiteral("three.flac")},
                                        configOfTheSecond.path(), status);
        QCOMPARE(status, 0);
        QVERIFY2(took < secondStartEndsWithinMs, qPrintable(QString::number(took)));
        QCOMPARE(QDir(configOfTheSecond.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());

        QTRY_COMPARE_WITH_TIMEOUT(
            playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
            urlOf(tracks_.at(2)), answeredWithinMs);
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(program.waitForFinished(answeredWithinMs));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(storedList(config.path()), (QStringList{tracks_.at(0), tracks_.at(2)}));
    }

    // The name is held by something that does not take the files: it refuses the call, or
    // it hangs and never answers. The start tells the user in a box that the player is
    // already running and that the file was not added, and ends, rather than running as a
    // second player beside it.
    void nameHeldByOneThatDoesNotAnswer_data()
    {
        QTest::addColumn<bool>("answersAtAll");
        QTest::newRow("refuses the call") << true;
        QTest::newRow("never answers") << false;
    }

    void nameHeldByOneThatDoesNotAnswer()
    {
        QFETCH(bool, answersAtAll);
        X11OtherClient x11;
        QVERIFY(x11.ok());
        const NameHolder holder(answersAtAll);
        QVERIFY(holder.holds());
        QTemporaryDir config;
        ProgramRun run = X11ProgramRun(config.path());
        run.onTheTestsBus = true;
        run.captureErrors = true;
        run.arguments = QStringList{tracks_.at(0)};
        QProcess program;
        StartProgram(program, run);
        QVERIFY(program.waitForStarted(answeredWithinMs));

        std::uint32_t box = 0;
        QTRY_VERIFY_WITH_TIMEOUT((box = x11.shownWindowOf(program.processId(), boxTitle)) != 0,
                                 handOverTimeoutMs + answeredWithinMs);
        QVERIFY(x11.requestClose(box));
        QVERIFY(program.waitForFinished(answeredWithinMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("brisvane: Brisvane Software is already running, "
                                              "but it did not answer.")) &&
                     said.contains(tracks_.at(0)),
                 qPrintable(said));
        QCOMPARE(QDir(config.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // Two starts at once, each with a file, where no session bus joins them: none at all, an
    // address where no bus answers, or a bus that refuses the player's name. One runs; the
    // other tells the user in a box that the player is already running and that its file was
    // not added, and ends. (Where the system starts a bus for a program without one, the second
    // hands its file over instead.) Nothing is lost either way: the list stored at the end
    // holds what the running one was given, and every other file was handed over or named.
    void twoStartsWithoutACommonBus_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::newRow("no bus address") << QStringLiteral("unset");
        QTest::newRow("no bus at the address") << QStringLiteral("nowhere");
        QTest::newRow("a bus that refuses the name") << QStringLiteral("refusing");
    }

    void twoStartsWithoutACommonBus()
    {
        QFETCH(QString, bus);
        X11OtherClient x11;
        QVERIFY(x11.ok());
        std::optional<BusRefusingTheName> refusing;
        QTemporaryDir config;
        ProgramRun run = X11ProgramRun(config.path());
        run.captureErrors = true;
        if (bus == QStringLiteral("unset")) {
            run.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString());
        } else if (bus == QStringLiteral("refusing")) {
            refusing.emplace();
            QVERIFY(!refusing->address().isEmpty());
            run.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), refusing->address());
        }
        std::array<QProcess, 2> programs;
        for (std::size_t i = 0; i < programs.size(); ++i) {
            run.arguments = QStringList{tracks_.at(static_cast<qsizetype>(i))};
            StartProgram(programs.at(i), run);
        }
        for (QProcess &program : programs) {
            QVERIFY(program.waitForStarted(answeredWithinMs));
        }

        // One of them shows a box, or ends having handed its file over.
        std::uint32_t box = 0;
        std::size_t second = 0;
        const auto secondDone = [&] {
            for (second = 0; second < programs.size(); ++second) {
                box = x11.shownWindowOf(programs.at(second).processId(), boxTitle);
                if (box != 0 || programs.at(second).state() == QProcess::NotRunning) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(secondDone(), 2 * answeredWithinMs);
        QProcess &running = programs.at(1 - second);
        std::uint32_t window = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (window = x11.shownWindowOf(running.processId(), windowTitle)) != 0, answeredWithinMs);
        QCOMPARE(x11.shownWindowOf(programs.at(second).processId(), windowTitle), 0U);

        if (box != 0) {
            QVERIFY(x11.requestClose(box));
        }
        QVERIFY(programs.at(second).waitForFinished(answeredWithinMs));
        QCOMPARE(programs.at(second).exitStatus(), QProcess::NormalExit);
        const QString said = QString::fromLocal8Bit(programs.at(second).readAllStandardError());
        QStringList stored{tracks_.at(static_cast<qsizetype>(1 - second))};
        if (box != 0) {
            QCOMPARE(programs.at(second).exitCode(), 1);
            QVERIFY2(said.contains(QStringLiteral("brisvane: Brisvane Software is already "
                                                  "running, and this start cannot reach it.")) &&
                         said.contains(tracks_.at(static_cast<qsizetype>(second))),
                     qPrintable(said));
        } else {
            QCOMPARE(programs.at(second).exitCode(), 0);
            stored.append(tracks_.at(static_cast<qsizetype>(second)));
        }

        QVERIFY(x11.requestClose(window));
        QVERIFY(running.waitForFinished(answeredWithinMs));
        QCOMPARE(running.exitCode(), 0);
        QStringList onDisk = storedList(config.path());
        onDisk.sort();
        stored.sort();
        QCOMPARE(onDisk, stored);
    }

    // A second start without files brings back the window hidden in the notification area.
    void secondStartBringsTheWindowBack()
    {
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QTemporaryDir config;
        QProcess program;
        const std::uint32_t window = startShownPlayer(x11, program, config, {tracks_.at(0)});
        QVERIFY(window != 0);

        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowminimize"), QString::number(window)});
        QTRY_COMPARE_WITH_TIMEOUT(x11.mapState(window), X11OtherClient::MapState::Unmapped,
                                  answeredWithinMs);

        int status = -2;
        const qint64 took = secondStart(music_.path(), {}, config.path(), status);
        QCOMPARE(status, 0);
        QVERIFY2(took < secondStartEndsWithinMs, qPrintable(QString::number(took)));
        QTRY_VERIFY_WITH_TIMEOUT(x11.isViewable(window), answeredWithinMs);

        QVERIFY(x11.requestClose(window));
        QVERIFY(program.waitForFinished(answeredWithinMs));
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_MAIN(X11DbusProgramTest)
#include "tst_x11_dbus_program.moc"
