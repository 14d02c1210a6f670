// Hot keys through the global-shortcuts portal, against a portal written for the tests on a
// private session bus of the suite's own (the suite runs under dbus-run-session), and the
// choice between the portal and the X11 grabs.
#include "platform/desktop_hot_keys.h"
#include "platform/portal_hot_keys.h"
#include "platform/x11_hotkeys.h"
#include "support/fake_portal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {

// The five hot keys as the player registers them: name, letter, description.
struct Key {
    const char *name;
    unsigned virtualKey;
    const char *description;
};
constexpr std::array<Key, 5> playerKeys{{
    {"A00F1", 0x42, "Play the next track"},
    {"A00F2", 0x56, "Start or stop playing"},
    {"A00F3", 0x43, "Pause or resume"},
    {"A00F4", 0x58, "Start or stop playing"},
    {"A00F5", 0x5A, "Play the previous track"},
}};
constexpr unsigned controlShift = hotkey_modifiers::control | hotkey_modifiers::shift;

QHash<QByteArray, QString> descriptions()
{
    QHash<QByteArray, QString> texts;
    for (const Key &key : playerKeys) {
        texts.insert(key.name, QString::fromLatin1(key.description));
    }
    return texts;
}

// The X11 side as the portal backend sees it: what it was asked, and a key press on demand.
class RecordingHotKeys final : public HotKeys {
public:
    explicit RecordingHotKeys(Handler handler, bool *released = nullptr)
        : handler_(std::move(handler))
        , released_(released)
    {
    }
    ~RecordingHotKeys() override
    {
        if (released_ != nullptr) {
            *released_ = true;
        }
    }
    int addAtom(const QByteArray &name) override
    {
        // Identifiers unlike the portal backend's own, as X atoms are.
        return 500 + static_cast<int>(qHash(name) % 100);
    }
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override
    {
        registered.append({id, modifiers, virtualKey});
        return true;
    }
    void press(int id) const { handler_(id); }

    struct Registered {
        int id;
        unsigned modifiers;
        unsigned virtualKey;
    };
    QList<Registered> registered;

private:
    Handler handler_;
    bool *released_;
};

// A fallback that makes RecordingHotKeys and tells which it made.
PortalHotKeys::FallbackFactory recordingFallback(RecordingHotKeys *&made, bool *released = nullptr)
{
    return [&made, released](HotKeys::Handler handler) -> std::unique_ptr<HotKeys> {
        auto keys = std::make_unique<RecordingHotKeys>(std::move(handler), released);
        made = keys.get();
        return keys;
    };
}

QDBusConnection portalBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
}

} // namespace

class TestPortalHotKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "this suite runs on a private session bus (dbus-run-session)");
    }

    void triggersInTheDesktopsNotation_data()
    {
        QTest::addColumn<unsigned>("modifiers");
        QTest::addColumn<unsigned>("virtualKey");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("Ctrl+Shift+B") << controlShift << 0x42U << "CTRL+SHIFT+b";
        QTest::newRow("Ctrl+Shift+Z") << controlShift << 0x5AU << "CTRL+SHIFT+z";
        QTest::newRow("all four") << 15U << 0x37U << "CTRL+ALT+SHIFT+LOGO+7";
        QTest::newRow("no name for the key") << controlShift << 0x70U << "";
    }

    void triggersInTheDesktopsNotation()
    {
        QFETCH(unsigned, modifiers);
        QFETCH(unsigned, virtualKey);
        QFETCH(QString, trigger);
        QCOMPARE(PortalTrigger(modifiers, virtualKey), trigger);
    }

    void bindsTheFiveAndPressesReachTheHandler()
    {
        FakePortal portal(portalBus());
        QVERIFY(portal.publish());
        QList<int> pressed;
        bool fellBack = false;
        PortalHotKeys keys(
            QDBusConnection::sessionBus(), [&](int id) { pressed.append(id); }, descriptions(),
            [&](HotKeys::Handler) -> std::unique_ptr<HotKeys> {
                fellBack = true;
                return nullptr;
            });
        QSignalSpy settled(&keys, &PortalHotKeys::settled);
        std::array<int, 5> ids{};
        for (std::size_t i = 0; i < playerKeys.size(); ++i) {
            ids[i] = keys.addAtom(playerKeys[i].name);
            QVERIFY(ids[i] != 0);
            QVERIFY(keys.registerHotKey(ids[i], controlShift, playerKeys[i].virtualKey));
        }
        QVERIFY(settled.wait(5000));
        QCOMPARE(keys.state(), PortalHotKeys::State::Bound);
        QVERIFY(!fellBack);
        QCOMPARE(portal.registeredApplications, QStringList{QStringLiteral("brisvane")});
        QCOMPARE(portal.sessionsCreated, 1);

        // One binding with all five, each with its description and preferred trigger.
        QCOMPARE(portal.calls.count(QStringLiteral("BindShortcuts")), 1);
        QCOMPARE(portal.boundShortcuts.size(), 5);
        const QStringList triggers{"CTRL+SHIFT+b", "CTRL+SHIFT+v", "CTRL+SHIFT+c", "CTRL+SHIFT+x",
                                   "CTRL+SHIFT+z"};
        for (int i = 0; i < 5; ++i) {
            const PortalShortcut &shortcut = portal.boundShortcuts.at(i);
            QCOMPARE(shortcut.id, QString::fromLatin1(playerKeys[i].name));
            QCOMPARE(shortcut.properties.value(QStringLiteral("description")).toString(),
                     QString::fromLatin1(playerKeys[i].description));
            QCOMPARE(shortcut.properties.value(QStringLiteral("preferred_trigger")).toString(),
                     triggers.at(i));
        }

        portal.activate(QStringLiteral("A00F4"));
        portal.activate(QStringLiteral("A00F1"));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 2, 5000);
        QCOMPARE(pressed, (QList<int>{ids[3], ids[0]}));
    }

    void aShortcutNotGrantedIsSkippedSilently()
    {
        FakePortal portal(portalBus());
        QVERIFY(portal.publish());
        portal.grant = [](const QString &id) { return id != QStringLiteral("A00F3"); };
        QList<int> pressed;
        PortalHotKeys keys(
            QDBusConnection::sessionBus(), [&](int id) { pressed.append(id); }, descriptions(),
            [](HotKeys::Handler) { return nullptr; });
        QSignalSpy settled(&keys, &PortalHotKeys::settled);
        for (const Key &key : playerKeys) {
            QVERIFY(keys.registerHotKey(keys.addAtom(key.name), controlShift, key.virtualKey));
        }
        QVERIFY(settled.wait(5000));
        QCOMPARE(keys.state(), PortalHotKeys::State::Bound);

        portal.activate(QStringLiteral("A00F3")); // not granted: nothing
        portal.activate(QStringLiteral("A00F2"));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, 5000);
        QCOMPARE(pressed, QList<int>{keys.addAtom("A00F2")});
    }

    // No portal on the bus, or the user refused the shortcuts: the same registrations go to
    // the X11 grabs, and their presses come back under the identifiers the program was given.
    void fallsBackToTheX11Grabs_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<uint>("bindResponse");
        QTest::newRow("no portal") << false << 0U;
        QTest::newRow("user refused") << true << 1U;
    }

    void fallsBackToTheX11Grabs()
    {
        QFETCH(bool, portalRuns);
        QFETCH(uint, bindResponse);
        FakePortal portal(portalBus());
        if (portalRuns) {
            QVERIFY(portal.publish());
            portal.bindResponse = bindResponse;
        }
        RecordingHotKeys *x11 = nullptr;
        QList<int> pressed;
        PortalHotKeys keys(
            QDBusConnection::sessionBus(), [&](int id) { pressed.append(id); }, descriptions(),
            recordingFallback(x11));
        QSignalSpy settled(&keys, &PortalHotKeys::settled);
        const int next = keys.addAtom("A00F1");
        const int startStop = keys.addAtom("A00F4");
        QVERIFY(keys.registerHotKey(next, controlShift, 0x42));
        QVERIFY(keys.registerHotKey(startStop, controlShift, 0x58));
        QVERIFY(settled.wait(5000));
        QCOMPARE(keys.state(), PortalHotKeys::State::FellBack);
        QVERIFY(x11 != nullptr);
        QCOMPARE(x11->registered.size(), 2);
        QCOMPARE(x11->registered.at(1).virtualKey, 0x58U);
        QCOMPARE(x11->registered.at(1).modifiers, controlShift);

        // A key registered after the fall-back goes straight to the grabs.
        const int previous = keys.addAtom("A00F5");
        QVERIFY(keys.registerHotKey(previous, controlShift, 0x5A));
        QCOMPARE(x11->registered.size(), 3);

        x11->press(x11->registered.at(1).id);
        x11->press(x11->registered.at(2).id);
        QCOMPARE(pressed, (QList<int>{startStop, previous}));
    }

    // A portal that hangs in the binding, or leaves the bus during it or after it, leaves the keys
    // to the X11 grabs within a few seconds, and their presses reach the handler.
    void aPortalThatFailsTheBindingLeavesTheKeysToTheGrabs_data()
    {
        QTest::addColumn<int>("bindAnswer");
        QTest::addColumn<bool>("leavesAfterTheBinding");
        QTest::newRow("never answers the binding") << int(FakePortal::BindAnswer::Held) << false;
        QTest::newRow("leaves during the binding") << int(FakePortal::BindAnswer::Leave) << false;
        QTest::newRow("leaves after the binding") << int(FakePortal::BindAnswer::AtOnce) << true;
    }

    void aPortalThatFailsTheBindingLeavesTheKeysToTheGrabs()
    {
        QFETCH(int, bindAnswer);
        QFETCH(bool, leavesAfterTheBinding);
        FakePortal portal(portalBus());
        QVERIFY(portal.publish());
        portal.bindAnswer = FakePortal::BindAnswer(bindAnswer);
        RecordingHotKeys *x11 = nullptr;
        QList<int> pressed;
        PortalHotKeys keys(
            QDBusConnection::sessionBus(), [&](int id) { pressed.append(id); }, descriptions(),
            recordingFallback(x11));
        std::array<int, 5> ids{};
        for (std::size_t i = 0; i < playerKeys.size(); ++i) {
            ids[i] = keys.addAtom(playerKeys[i].name);
            QVERIFY(keys.registerHotKey(ids[i], controlShift, playerKeys[i].virtualKey));
        }
        QTRY_VERIFY_WITH_TIMEOUT(portal.calls.contains(QStringLiteral("BindShortcuts")), 5000);
        if (leavesAfterTheBinding) {
            QTRY_COMPARE_WITH_TIMEOUT(keys.state(), PortalHotKeys::State::Bound, 5000);
            QVERIFY(x11 == nullptr);
            portal.leave();
        }

        QTRY_COMPARE_WITH_TIMEOUT(keys.state(), PortalHotKeys::State::FellBack,
                                  PortalHotKeys::settleTimeoutMs + 5000);
        QVERIFY(x11 != nullptr);
        QCOMPARE(x11->registered.size(), 5);
        for (std::size_t i = 0; i < playerKeys.size(); ++i) {
            QCOMPARE(x11->registered.at(qsizetype(i)).virtualKey, playerKeys[i].virtualKey);
            QCOMPARE(x11->registered.at(qsizetype(i)).modifiers, controlShift);
        }
        x11->press(x11->registered.at(3).id); // Ctrl+Shift+X
        QCOMPARE(pressed, QList<int>{ids[3]});
    }

    // The desktop's confirmation took longer than the program waited: the grabs took the keys,
    // and the portal's late grant takes them back (the grabs are let go, so that no press comes
    // twice).
    void aLateGrantTakesTheKeysFromTheGrabs()
    {
        FakePortal portal(portalBus());
        QVERIFY(portal.publish());
        portal.bindAnswer = FakePortal::BindAnswer::Held;
        RecordingHotKeys *x11 = nullptr;
        bool grabsReleased = false;
        QList<int> pressed;
        PortalHotKeys keys(
            QDBusConnection::sessionBus(), [&](int id) { pressed.append(id); }, descriptions(),
            recordingFallback(x11, &grabsReleased));
        QSignalSpy settled(&keys, &PortalHotKeys::settled);
        const int next = keys.addAtom("A00F1");
        QVERIFY(keys.registerHotKey(next, controlShift, 0x42));
        QVERIFY(settled.wait(PortalHotKeys::settleTimeoutMs + 5000));
        QCOMPARE(keys.state(), PortalHotKeys::State::FellBack);
        QVERIFY(x11 != nullptr);
        QCOMPARE(x11->registered.size(), 1);
        QVERIFY(!grabsReleased);

        portal.answerHeldBind();
        QVERIFY(settled.wait(5000));
        QCOMPARE(keys.state(), PortalHotKeys::State::Bound);
        QVERIFY(grabsReleased);
        portal.activate(QStringLiteral("A00F1"));
        QTRY_COMPARE_WITH_TIMEOUT(pressed, QList<int>{next}, 5000);
    }

    void x11PlatformPreferredUnderXWayland_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("platform");
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << "";
        QTest::newRow("Wayland with XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << "xcb";
        QTest::newRow("Wayland session type with XWayland")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << "xcb";
        QTest::newRow("Wayland without XWayland") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << "";
        QTest::newRow("the user's choice stands")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1", "QT_QPA_PLATFORM=wayland"}
            << "";
    }

    void x11PlatformPreferredUnderXWayland()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, platform);
        QProcessEnvironment environment;
        for (const QString &variable : variables) {
            environment.insert(variable.section(QLatin1Char('='), 0, 0),
                               variable.section(QLatin1Char('='), 1));
        }
        QCOMPARE(PreferredPlatform(environment), platform);
    }

    void theSessionTypeChoosesTheBackend_data()
    {
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<bool>("portal");
        QTest::newRow("X11 session") << ""
                                     << "x11" << false;
        QTest::newRow("no session type") << ""
                                         << "" << false;
        QTest::newRow("Wayland display") << "wayland-0"
                                         << "" << true;
        QTest::newRow("Wayland session type") << ""
                                              << "wayland" << true;
    }

    void theSessionTypeChoosesTheBackend()
    {
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, sessionType);
        QFETCH(bool, portal);
        FakePortal fake(portalBus());
        QVERIFY(fake.publish());
        QProcessEnvironment environment;
        if (!waylandDisplay.isEmpty()) {
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
        }
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), sessionType);
        QCOMPARE(IsWaylandSession(environment), portal);

        std::unique_ptr<HotKeys> keys = MakeDesktopHotKeys([](int) {}, descriptions(), environment);
        QCOMPARE(dynamic_cast<PortalHotKeys *>(keys.get()) != nullptr, portal);
        QCOMPARE(dynamic_cast<X11HotKeys *>(keys.get()) != nullptr, !portal);
        keys->registerHotKey(keys->addAtom("A00F1"), controlShift, 0x42);
        // Let every call that would go out reach the portal.
        if (portal) {
            QTRY_VERIFY_WITH_TIMEOUT(fake.calls.contains(QStringLiteral("BindShortcuts")), 5000);
        } else {
            // Whatever the backend sent would reach the portal before this ping, which goes
            // over the same connection and so in order behind it.
            QCoreApplication::processEvents();
            QDBusMessage ping = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.portal.Desktop"),
                QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
            QCOMPARE(QDBusConnection::sessionBus().call(ping, QDBus::BlockWithGui, 5000).type(),
                     QDBusMessage::ReplyMessage);
            QVERIFY2(fake.calls.isEmpty(), qPrintable(fake.calls.join(QLatin1Char(' '))));
        }
    }
};

QTEST_GUILESS_MAIN(TestPortalHotKeys)
#include "tst_dbus_portal_hot_keys.moc"
