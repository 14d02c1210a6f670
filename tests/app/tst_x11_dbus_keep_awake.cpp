// No sleep while playing: the real program on the virtual desktop and a private session bus,
// with a fake Inhibit portal of the suite's own on that bus, driven as the desktop's media
// controls drive it (playerctl). What counts is what the portal is asked: one inhibition while
// a track plays, let go after a pause, a stop and the program's end.
#include "support/fake_inhibit_portal.h"
#include "support/flac_fixture.h"
#include "support/mpris_flood.h"
#include "support/playerctl.h"
#include "support/program_run.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

constexpr int answeredWithinMs = 10000;

bool playerOnTheBus()
{
    return QDBusConnection::sessionBus()
        .interface()
        ->isServiceRegistered(mpris_flood::busName)
        .value();
}

QString status()
{
    return playerctl({QStringLiteral("status")});
}

QString trackUrl()
{
    return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")});
}

} // namespace

class X11DbusKeepAwakeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir music_;
    QStringList tracks_;

    // The player on the suite's bus with the list stored, in order, and no system bus (logind
    // is not there to be asked); waits until the desktop's controls reach it.
    bool startPlayer(QProcess &program, const QString &configHome, bool captureErrors = false)
    {
        StoreListPlayedInOrder(configHome, tracks_);
        ProgramRun run = X11ProgramRun(configHome);
        run.onTheTestsBus = true;
        run.captureErrors = captureErrors;
        WithoutSystemBus(run);
        StartProgram(program, run);
        return program.waitForStarted(answeredWithinMs) && PlayerAnswersWithin(answeredWithinMs);
    }

    // Asks the player to quit as the desktop does, and waits for its process to end with this
    // thread's event loop running (the fake portal answers on it).
    static bool quitPlayer(QProcess &program)
    {
        const QDBusMessage quit = QDBusConnection::sessionBus().call(
            mpris_flood::playerCall(mpris_flood::rootInterface, QStringLiteral("Quit")),
            QDBus::BlockWithGui, answeredWithinMs);
        return quit.type() == QDBusMessage::ReplyMessage &&
               QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; },
                               answeredWithinMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = MissingDesktopOfTheSuite();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(music_.isValid());
        for (const char *name : {"one.flac", "two.flac"}) {
            tracks_.append(music_.filePath(QString::fromLatin1(name)));
            QVERIFY(flac_fixture::makeFlac(tracks_.constLast(), {.durationMs = 60000}));
        }
    }

    void cleanup() { QTRY_VERIFY_WITH_TIMEOUT(!playerOnTheBus(), answeredWithinMs); }

    void inhibitedWhilePlayingOnly()
    {
        FakeInhibitPortal portal(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
        QVERIFY(portal.publish());
        QTemporaryDir config;
        QProcess program;
        QVERIFY(startPlayer(program, config.path()));
        QCOMPARE(status(), QStringLiteral("Stopped"));
        QVERIFY(portal.inhibitions.isEmpty());

        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), answeredWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(portal.active().size(), 1, answeredWithinMs);
        QCOMPARE(portal.inhibitions.size(), 1);
        QCOMPARE(portal.inhibitions.constFirst().window, QString());
        QCOMPARE(portal.inhibitions.constFirst().flags, 4u);
        QCOMPARE(portal.inhibitions.constFirst().options.value(QStringLiteral("reason")),
                 QVariant(QStringLiteral("Playing music")));

        // A pause lets go; playing on asks again.
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(portal.closed, QStringList{portal.inhibitions.at(0).handle},
                                  answeredWithinMs);
        QCOMPARE(status(), QStringLiteral("Paused"));
        QVERIFY(portal.active().isEmpty());
        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(portal.active().size(), 1, answeredWithinMs);
        QCOMPARE(portal.inhibitions.size(), 2);

        // The next track keeps the one inhibition.
        playerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(trackUrl(), QUrl::fromLocalFile(tracks_.at(1)).toString(),
                                  answeredWithinMs);
        QCOMPARE(status(), QStringLiteral("Playing"));
        QCOMPARE(portal.inhibitions.size(), 2);
        QCOMPARE(portal.active(), QStringList{portal.inhibitions.at(1).handle});

        // A stop lets go.
        playerctl({QStringLiteral("stop")});
        QTRY_COMPARE_WITH_TIMEOUT(portal.closed.size(), 2, answeredWithinMs);
        QCOMPARE(portal.closed.at(1), portal.inhibitions.at(1).handle);
        QCOMPARE(status(), QStringLiteral("Stopped"));

        // The program's end lets go of what it holds.
        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(portal.active().size(), 1, answeredWithinMs);
        QCOMPARE(portal.inhibitions.size(), 3);
        QVERIFY(quitPlayer(program));
        QTRY_COMPARE_WITH_TIMEOUT(portal.closed.size(), 3, answeredWithinMs);
        QCOMPARE(portal.closed.at(2), portal.inhibitions.at(2).handle);
        QVERIFY(portal.active().isEmpty());
    }

    // Without a portal or logind the player plays as ever and says nothing about it.
    void withoutEitherServiceNothingIsSaid()
    {
        QTemporaryDir config;
        QProcess program;
        QVERIFY(startPlayer(program, config.path(), true));
        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), answeredWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(playerctl({QStringLiteral("position")}).toDouble() > 1.0,
                                 answeredWithinMs);
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Paused"), answeredWithinMs);
        QVERIFY(quitPlayer(program));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        for (const char *word : {"portal", "logind", "inhibit", "sleep", "awake"}) {
            QVERIFY2(!errors.contains(QLatin1String(word), Qt::CaseInsensitive),
                     qPrintable(errors));
        }
    }
};

QTEST_MAIN(X11DbusKeepAwakeTest)
#include "tst_x11_dbus_keep_awake.moc"
