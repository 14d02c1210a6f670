// Global hot keys on a real X server: atoms from the server's table, key grabs on the root
// window reached by real key presses (xdotool, through the XTEST extension), and a combination
// that another client holds left unregistered while the others work.
#include "platform/x11_hotkeys.h"
#include "support/x11_other_client.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

bool pressKeys(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

} // namespace

class X11HotKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "runs on a real X server (scripts/with-virtual-desktop.sh)");
    }

    void atomsComeFromTheServerTable()
    {
        X11HotKeys keys([](int) {});
        QVERIFY(keys.available());
        const int first = keys.addAtom("A00F1");
        QVERIFY(first != 0);
        QCOMPARE(keys.addAtom("A00F1"), first); // adding a name again gives the same atom
        QVERIFY(keys.addAtom("A00F2") != first);
        X11OtherClient other;
        QVERIFY(other.ok());
        QCOMPARE(int(other.atom("A00F1")), first); // the same in every client
    }

    // Names asked for ahead give the same atoms, in any order; a name asked for but never
    // taken, or taken without being asked for, does no harm.
    void atomsAskedForAheadAreTheSame()
    {
        X11OtherClient other;
        QVERIFY(other.ok());
        X11HotKeys keys([](int) {});
        keys.expectAtoms({"BRISVANE_AHEAD_1", "BRISVANE_AHEAD_2", "BRISVANE_AHEAD_3"});
        const int second = keys.addAtom("BRISVANE_AHEAD_2");
        const int first = keys.addAtom("BRISVANE_AHEAD_1");
        const int other4 = keys.addAtom("BRISVANE_AHEAD_4");
        QVERIFY(first != 0 && second != 0 && other4 != 0);
        QCOMPARE(int(other.atom("BRISVANE_AHEAD_1")), first);
        QCOMPARE(int(other.atom("BRISVANE_AHEAD_2")), second);
        QCOMPARE(int(other.atom("BRISVANE_AHEAD_4")), other4);
        QCOMPARE(keys.addAtom("BRISVANE_AHEAD_2"), second); // asked again, without the request
        // The keys still register after answers were read out of order.
        QVERIFY(keys.registerHotKey(4, 6, 0x58));
    }

    void keyPressesReachTheirHandler_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("id");
        QTest::newRow("B") << "ctrl+shift+b" << 1;
        QTest::newRow("V") << "ctrl+shift+v" << 2;
        QTest::newRow("C") << "ctrl+shift+c" << 3;
        QTest::newRow("X") << "ctrl+shift+x" << 4;
        QTest::newRow("Z") << "ctrl+shift+z" << 5;
    }
    void keyPressesReachTheirHandler()
    {
        QFETCH(QString, keys);
        QFETCH(int, id);
        QList<int> received;
        X11HotKeys hotKeys([&](int hotKey) { received.append(hotKey); });
        const std::array<unsigned, 5> letters{0x42, 0x56, 0x43, 0x58, 0x5A};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(hotKeys.registerHotKey(i + 1, 6, letters.at(static_cast<std::size_t>(i))));
        }
        QVERIFY(pressKeys(keys));
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<int>{id}, 5000);
        // A press is one message: its release brings none.
        QTest::qWait(100);
        QCOMPARE(received, QList<int>{id});
    }

    void otherModifiersAndPlainLettersAreNotHotKeys()
    {
        QList<int> received;
        X11HotKeys hotKeys([&](int hotKey) { received.append(hotKey); });
        QVERIFY(hotKeys.registerHotKey(4, 6, 0x58));
        QVERIFY(pressKeys(QStringLiteral("ctrl+x")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+shift+x")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+x")));
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<int>{4}, 5000);
    }

    void capsLockOnStillWorks()
    {
        QList<int> received;
        X11HotKeys hotKeys([&](int hotKey) { received.append(hotKey); });
        QVERIFY(hotKeys.registerHotKey(4, 6, 0x58));
        QVERIFY(pressKeys(QStringLiteral("Caps_Lock")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+x")));
        QVERIFY(pressKeys(QStringLiteral("Caps_Lock")));
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<int>{4}, 5000);
    }

    void keyHeldByAnotherClientStaysUnregistered()
    {
        X11OtherClient other;
        QVERIFY(other.ok());
        const std::uint8_t c = other.keycodeOf(0x63);
        QVERIFY(c != 0);
        QVERIFY(other.grabCtrlShift(c));

        QList<int> received;
        X11HotKeys hotKeys([&](int hotKey) { received.append(hotKey); });
        QVERIFY(!hotKeys.registerHotKey(3, 6, 0x43)); // refused, quietly
        // ... and leaving nothing taken: the lock-key forms are still free for the other client.
        QVERIFY(other.grabCtrlShift(c, XCB_MOD_MASK_LOCK));
        QVERIFY(hotKeys.registerHotKey(4, 6, 0x58)); // the others are not affected
        QVERIFY(hotKeys.registerHotKey(1, 6, 0x42));

        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+c")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+x")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+shift+b")));
        QTRY_COMPARE_WITH_TIMEOUT(received, (QList<int>{4, 1}), 5000);
    }

    void grabsAreGivenBackWithTheObject()
    {
        {
            X11HotKeys first([](int) {});
            QVERIFY(first.registerHotKey(4, 6, 0x58));
        }
        X11OtherClient other;
        QVERIFY(other.ok());
        QVERIFY(other.grabCtrlShift(other.keycodeOf(0x78)));
    }
};

QTEST_MAIN(X11HotKeysTest)
#include "tst_x11_hotkeys.moc"
