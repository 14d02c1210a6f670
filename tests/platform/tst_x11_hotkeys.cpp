// Global hot keys on a real X server: atoms from the server's table, key grabs on the root
// window reached by real key presses (xdotool, through the XTEST extension), and a combination
// that another client holds left unregistered while the others work.
#include "platform/x11_hotkeys.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// A second client of the same X server, as another program on the desktop would be.
class OtherClient {
public:
    OtherClient()
        : connection_(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    OtherClient(const OtherClient &) = delete;
    OtherClient &operator=(const OtherClient &) = delete;

    [[nodiscard]] bool ok() const { return xcb_connection_has_error(connection_) == 0; }

    [[nodiscard]] xcb_atom_t atom(const char *name) const
    {
        auto *reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    // Grabs Ctrl+Shift with the keycode that xmodmap's table gives the letter.
    [[nodiscard]] bool grabCtrlShift(xcb_keycode_t keycode) const
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            connection_, 0, screen->root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }

    [[nodiscard]] xcb_keycode_t keycodeOf(xcb_keysym_t keysym) const
    {
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto *reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        xcb_keycode_t found = 0;
        if (reply != nullptr) {
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
            for (int i = 0; i < count && found == 0; ++i) {
                if (syms[i * reply->keysyms_per_keycode] == keysym) {
                    found = static_cast<xcb_keycode_t>(setup->min_keycode + i);
                }
            }
        }
        std::free(reply);
        return found;
    }

private:
    xcb_connection_t *connection_;
};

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
        OtherClient other;
        QVERIFY(other.ok());
        QCOMPARE(int(other.atom("A00F1")), first); // the same in every client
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
        OtherClient other;
        QVERIFY(other.ok());
        const xcb_keycode_t c = other.keycodeOf(0x63);
        QVERIFY(c != 0);
        QVERIFY(other.grabCtrlShift(c));

        QList<int> received;
        X11HotKeys hotKeys([&](int hotKey) { received.append(hotKey); });
        QVERIFY(!hotKeys.registerHotKey(3, 6, 0x43)); // refused, quietly
        QVERIFY(hotKeys.registerHotKey(4, 6, 0x58));  // the others are not affected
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
        OtherClient other;
        QVERIFY(other.ok());
        QVERIFY(other.grabCtrlShift(other.keycodeOf(0x78)));
    }
};

QTEST_MAIN(X11HotKeysTest)
#include "tst_x11_hotkeys.moc"
