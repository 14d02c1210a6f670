// The program in a Wayland session: a headless compositor with XWayland (or without it), the
// desktop's shortcuts portal played by a fake on the test's private session bus, and a private
// sound server whose sink is listened to. The five hot keys are bound through the portal, a
// shortcut activated there does what the key does, a shortcut the desktop does not grant is
// skipped without a word, and without the portal the keys are grabbed on XWayland.
#include "app/settings_store.h"
#include "support/fake_portal.h"
#include "support/flac_fixture.h"
#include "support/private_sound_server.h"
#include "support/program_run.h"
#include "support/wayland_session.h"
#include "support/x11_other_client.h"
#include "support/xdotool.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Louder than the silence of a sink that plays nothing; the test tone is far above it.
constexpr double heard = 0.02;

// Ends the program as the desktop does at log-out, and waits for it.
void endProgram(QProcess &program)
{
    if (program.state() != QProcess::NotRunning) {
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
}

// The shortcut identifiers as the portal was asked to bind them.
QStringList boundIds(const FakePortal &portal)
{
    QStringList ids;
    for (const PortalShortcut &shortcut : portal.boundShortcuts) {
        ids.append(shortcut.id);
    }
    return ids;
}

// How many windows of the process the X server shows (mapped, with mapped ancestors).
int shownWindowsOf(const QString &display, qint64 pid)
{
    const std::optional<QByteArray> found =
        Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(pid)},
                display);
    return found ? static_cast<int>(found->count('\n')) : -1;
}

} // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir files_;
    QString track_;
    std::unique_ptr<HeadlessWaylandSession> session_;
    std::unique_ptr<PrivateSoundServer> sound_;

    // A program with a one-entry list of the test tone, in the Wayland session given.
    void startProgram(QProcess &program, QTemporaryDir &config,
                      const HeadlessWaylandSession &session, bool captureErrors = false)
    {
        {
            SettingsStore settings(ProgramSettingsPath(config.path()));
            settings.writeListText(track_);
        }
        ProgramRun run(config.path());
        // The program picks its platform itself, as it does when started from a desktop.
        run.platform.clear();
        run.environment = session.clientEnvironment();
        run.environment.insert(sound_->clientEnvironment());
        run.captureErrors = captureErrors;
        // The portal that the test plays is on the test's bus.
        run.onTheTestsBus = true;
        StartProgram(program, run);
        QVERIFY(program.waitForStarted(10000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterPortalShortcutTypes();
        track_ = files_.filePath(QStringLiteral("tone.flac"));
        QVERIFY(flac_fixture::makeFlac(track_, {.durationMs = 60000, .frequencyHz = 440}));
        session_ = std::make_unique<HeadlessWaylandSession>(HeadlessWaylandSession::XWayland::With);
        QVERIFY2(session_->ok(), "the headless compositor with XWayland did not start");
        sound_ = std::make_unique<PrivateSoundServer>();
        QVERIFY2(sound_->ok(), "the private sound server did not start");
    }

    void shortcutsAreBoundAndStartStopPlays()
    {
        FakePortal portal(QDBusConnection::sessionBus());
        // The desktop grants every shortcut but pause/resume (the user left it out).
        portal.grant = [](const QString &id) { return id != QStringLiteral("A00F3"); };
        QVERIFY(portal.publish());
        QTemporaryDir config;
        QProcess program;
        startProgram(program, config, *session_, true);

        QTRY_COMPARE_WITH_TIMEOUT(portal.boundShortcuts.size(), 5, 20000);
        QCOMPARE(boundIds(portal), (QStringList{"A00F1", "A00F2", "A00F3", "A00F4", "A00F5"}));
        const QStringList triggers{"CTRL+SHIFT+b", "CTRL+SHIFT+v", "CTRL+SHIFT+c", "CTRL+SHIFT+x",
                                   "CTRL+SHIFT+z"};
        const QStringList descriptions{"Play the next track", "Start or stop playing",
                                       "Pause or resume", "Start or stop playing",
                                       "Play the previous track"};
        for (qsizetype i = 0; i < portal.boundShortcuts.size(); ++i) {
            const QVariantMap &properties = portal.boundShortcuts.at(i).properties;
            QCOMPARE(properties.value(QStringLiteral("preferred_trigger")).toString(),
                     triggers.at(i));
            QCOMPARE(properties.value(QStringLiteral("description")).toString(),
                     descriptions.at(i));
        }

        // The window went to XWayland, where it can hide in the notification area.
        X11OtherClient x11(qPrintable(session_->xDisplay()));
        QVERIFY(x11.ok());
        QTRY_VERIFY_WITH_TIMEOUT(x11.isViewable(x11.findWindowTitled("Brisvane Software")), 10000);
        // Nothing grabbed a key on XWayland: the portal has them.
        QVERIFY(!x11.ctrlShiftHeldElsewhere(x11.keycodeOf(0x78)));

        QCOMPARE(sound_->levelOver(300), 0.0);
        portal.activate(QStringLiteral("A00F4")); // Ctrl+Shift+X: start
        QTRY_VERIFY_WITH_TIMEOUT(sound_->levelOver(200) > heard, 15000);
        portal.activate(QStringLiteral("A00F2")); // Ctrl+Shift+V: stop
        QTRY_VERIFY_WITH_TIMEOUT(sound_->levelOver(200) < heard / 10, 15000);

        // The refused shortcut left no trace: no box, nothing said on standard error.
        QCOMPARE(shownWindowsOf(session_->xDisplay(), program.processId()), 1);
        QCOMPARE(program.state(), QProcess::Running);
        // (Standard error may hold other things: one start in a hundred opens the home page.)
        const QString said = QString::fromUtf8(program.readAllStandardError());
        for (const char *word : {"shortcut", "portal", "hot key", "A00F"}) {
            QVERIFY2(!said.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(said));
        }
        endProgram(program);
    }

    // Without a portal that binds the keys, the keys are grabbed on XWayland: no portal, one
    // that the user refused, one that never answers the binding, and one that leaves the bus
    // during the binding or after it (the grabs then take the keys within a few seconds).
    void withoutThePortalTheKeysAreGrabbedOnXWayland_data()
    {
        QTest::addColumn<bool>("portalOnTheBus");
        QTest::addColumn<uint>("bindResponse");
        QTest::addColumn<int>("bindAnswer");
        QTest::addColumn<bool>("leavesAfterTheBinding");
        const int atOnce = int(FakePortal::BindAnswer::AtOnce);
        QTest::newRow("no portal") << false << 0U << atOnce << false;
        QTest::newRow("the user refused the shortcuts") << true << 1U << atOnce << false;
        QTest::newRow("the portal never answers the binding")
            << true << 0U << int(FakePortal::BindAnswer::Held) << false;
        QTest::newRow("the portal leaves during the binding")
            << true << 0U << int(FakePortal::BindAnswer::Leave) << false;
        QTest::newRow("the portal leaves after the binding") << true << 0U << atOnce << true;
    }
    void withoutThePortalTheKeysAreGrabbedOnXWayland()
    {
        QFETCH(bool, portalOnTheBus);
        QFETCH(uint, bindResponse);
        QFETCH(int, bindAnswer);
        QFETCH(bool, leavesAfterTheBinding);
        // A connection of the portal's own, which it can leave as its process would.
        FakePortal portal(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
        portal.bindResponse = bindResponse;
        portal.bindAnswer = FakePortal::BindAnswer(bindAnswer);
        if (portalOnTheBus) {
            QVERIFY(portal.publish());
        }
        QTemporaryDir config;
        QProcess program;
        startProgram(program, config, *session_, true);

        if (leavesAfterTheBinding) {
            // Both answers (the session's and the binding's) are on their way to the player
            // before the portal's name goes: the player hears them first.
            QTRY_COMPARE_WITH_TIMEOUT(portal.responsesSent, 2, 20000);
            portal.leave();
        }

        // The player says so once its grabs are answered (after the portal has left, where it
        // leaves after the binding). Probed before that, the probe's own short grab could take
        // a key just as the player asks for it.
        QString said;
        const auto grabbedAtLast = [&] {
            said += QString::fromUtf8(program.readAllStandardError());
            const qsizetype left = said.lastIndexOf(QLatin1String("the shortcuts portal left"));
            return (!leavesAfterTheBinding || left >= 0) &&
                   said.lastIndexOf(QLatin1String("grabbed on the X server instead")) > left;
        };
        QTRY_VERIFY_WITH_TIMEOUT(grabbedAtLast(), 20000);
        X11OtherClient x11(qPrintable(session_->xDisplay()));
        QVERIFY(x11.ok());
        // Another client's grab of each of the five is refused: the player holds them.
        for (const uint keysym : {0x78U, 0x76U, 0x63U, 0x7aU, 0x62U}) {
            QVERIFY2(x11.ctrlShiftHeldElsewhere(x11.keycodeOf(keysym)), qPrintable(said));
        }
        // A press on XWayland reaches the player through its grab, whatever has the focus.
        QVERIFY(
            Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+x")}, session_->xDisplay()));
        QTRY_VERIFY_WITH_TIMEOUT(sound_->levelOver(200) > heard, 15000);
        QCOMPARE(portal.sessionsCreated, portalOnTheBus ? 1 : 0);
        QCOMPARE(program.state(), QProcess::Running);
        endProgram(program);
    }

    // Without XWayland the window runs on the toolkit's Wayland platform (minimising is then a
    // normal minimise), and the keys still come through the portal.
    void withoutXWaylandTheWindowRunsOnWayland()
    {
        HeadlessWaylandSession waylandOnly(HeadlessWaylandSession::XWayland::Without);
        QVERIFY(waylandOnly.ok());
        FakePortal portal(QDBusConnection::sessionBus());
        QVERIFY(portal.publish());
        QTemporaryDir config;
        QProcess program;
        startProgram(program, config, waylandOnly, true);

        QTRY_COMPARE_WITH_TIMEOUT(portal.boundShortcuts.size(), 5, 20000);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY(loaded.contains("libqwayland"));
        QVERIFY(!loaded.contains("libqxcb"));

        portal.activate(QStringLiteral("A00F4"));
        QTRY_VERIFY_WITH_TIMEOUT(sound_->levelOver(200) > heard, 15000);
        endProgram(program);
        // The toolkit may warn that it has no notification area there; the player says nothing.
        QVERIFY(!program.readAllStandardError().contains("Brisvane"));
    }
};

QTEST_GUILESS_MAIN(WaylandSessionTest)
#include "tst_dbus_wayland_session.moc"
