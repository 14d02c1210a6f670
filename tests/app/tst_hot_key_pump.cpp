// The deferred start-up step and the message pump: the hot-key table, the dispatch of the five
// identifiers to the transport handlers (one queued hot-key message per round), and ending the
// program from inside the pump. Runs offscreen on fake hot keys (support/fake_hot_keys.h), whose
// presses reach the window as the desktop's backends deliver them.
#include "app/form1.h"
#include "app/hot_key_table.h"
#include "app/message_pump.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "platform/x11_hotkeys.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "support/fake_media_player.h"
#include "support/form_harness.h"
#include "support/pump_script.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

const QString startCaption = QStringLiteral("Start Playing (Ctrl+Shift+X)");
const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");
const QString pauseCaption = QStringLiteral("Pause (Ctrl+Shift+C)");
const QString resumeCaption = QStringLiteral("Resume (Ctrl+Shift+C)");

} // namespace

class HotKeyPumpTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList tracks_;

    void prepare(Form1 &form)
    {
        setApplicationTitle(QStringLiteral("Brisvane"));
        form.transport().MakePlayer(form.services().mediaPlayers);
        SetOptionValue(form.Option2, true); // in order: next and previous are predictable
        for (const QString &track : tracks_) {
            form.playlist().Add(track);
        }
        form.transport().setPickedFromList(true);
    }

    static int selected(Form1 &form)
    {
        return form.ListView1->HasSelection() ? form.ListView1->SelectedItem().Index() : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (int i = 1; i <= 3; ++i) {
            const QString path = dir_.filePath(QStringLiteral("h%1.flac").arg(i));
            QVERIFY(MakeStandInTrack(path));
            tracks_.append(path);
        }
    }

    // Every window of this suite plays on the fake player: nothing builds a pipeline.
    void cleanupTestCase() { QVERIFY(!MediaFrameworkStarted()); }

    void hotKeyDesign_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("atomName");
        QTest::addColumn<unsigned>("virtualKey");
        QTest::addColumn<int>("action");
        QTest::newRow("1") << 1 << "A00F1" << 0x42U << int(HotKeyAction::NextTrack);
        QTest::newRow("2") << 2 << "A00F2" << 0x56U << int(HotKeyAction::StartStop);
        QTest::newRow("3") << 3 << "A00F3" << 0x43U << int(HotKeyAction::PauseResume);
        QTest::newRow("4") << 4 << "A00F4" << 0x58U << int(HotKeyAction::StartStop);
        QTest::newRow("5") << 5 << "A00F5" << 0x5AU << int(HotKeyAction::PreviousTrack);
    }
    void hotKeyDesign()
    {
        QFETCH(int, slot);
        QFETCH(QString, atomName);
        QFETCH(unsigned, virtualKey);
        QFETCH(int, action);
        const HotKeyDesign &design = hotKeyTable.at(static_cast<std::size_t>(slot - 1));
        QCOMPARE(QString::fromLatin1(design.atomName), atomName);
        QCOMPARE(design.virtualKey, virtualKey);
        QCOMPARE(int(design.action), action);
        QCOMPARE(hotKeyModifiers, hotkey_modifiers::control | hotkey_modifiers::shift);
    }

    void hotKeySlot_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("slot");
        QTest::newRow("first") << QList<int>{7, 8, 9, 10, 11} << 7 << 1;
        QTest::newRow("last") << QList<int>{7, 8, 9, 10, 11} << 11 << 5;
        QTest::newRow("none") << QList<int>{7, 8, 9, 10, 11} << 12 << 0;
        QTest::newRow("equal ids: the first wins") << QList<int>{7, 9, 9, 10, 11} << 9 << 2;
        // A failed atom leaves its id at 0; a message can only carry an id that was registered.
        QTest::newRow("unregistered zeros") << QList<int>{0, 0, 9, 0, 0} << 9 << 3;
    }
    void hotKeySlot()
    {
        QFETCH(QList<int>, ids);
        QFETCH(int, id);
        QFETCH(int, slot);
        std::array<int, 5> table{};
        std::copy(ids.begin(), ids.end(), table.begin());
        QCOMPARE(HotKeySlot(table, id), slot);
    }

    void keysyms_data()
    {
        QTest::addColumn<unsigned>("virtualKey");
        QTest::addColumn<unsigned>("keysym");
        QTest::newRow("B") << 0x42U << 0x62U;
        QTest::newRow("V") << 0x56U << 0x76U;
        QTest::newRow("C") << 0x43U << 0x63U;
        QTest::newRow("X") << 0x58U << 0x78U;
        QTest::newRow("Z") << 0x5AU << 0x7aU;
        QTest::newRow("digit 5") << 0x35U << 0x35U;
        QTest::newRow("F1 has none") << 0x70U << 0U;
    }
    void keysyms()
    {
        QFETCH(unsigned, virtualKey);
        QFETCH(unsigned, keysym);
        QCOMPARE(KeysymForVirtualKey(virtualKey), keysym);
    }

    void modifierMasks_data()
    {
        QTest::addColumn<unsigned>("modifiers");
        QTest::addColumn<int>("mask");
        QTest::newRow("control+shift") << 6U << (4 | 1);
        QTest::newRow("alt") << 1U << 8;
        QTest::newRow("win") << 8U << 64;
        QTest::newRow("none") << 0U << 0;
    }
    void modifierMasks()
    {
        QFETCH(unsigned, modifiers);
        QFETCH(int, mask);
        QCOMPARE(int(X11ModifierMask(modifiers)), mask);
    }

    void withoutX11TheHotKeysAreUnavailableAndNothingFails()
    {
        FormHarness harness{FormHarness::Media::Fake};
        harness.hotKeys = [](HotKeys::Handler onHotKey) {
            return std::make_unique<X11HotKeys>(std::move(onHotKey));
        };
        Form1 &form = harness.form();
        prepare(form); // the close handler stops the player
        X11HotKeys keys([](int) {});
        QVERIFY(!keys.available());
        QCOMPARE(keys.addAtom("A00F1"), 0);
        QVERIFY(!keys.registerHotKey(1, 6, 0x58));

        form.pump().Stop();
        form.Timer1->start(10);
        bool shownInPump = false;
        QTimer::singleShot(0, &form, [&] {
            shownInPump = form.isVisible();
            form.close();
        });
        form.Timer1_Timer();
        QVERIFY(shownInPump);
        QVERIFY(form.Ended());
        QVERIFY(!form.pump().Stopping()); // cleared by the deferred step before anything else
        QVERIFY(!form.Timer1->isActive());
        QCOMPARE(form.pump().HotKeyId(), (std::array<int, 5>{0, 0, 0, 0, 0}));
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    // The deferred step registers the five keys through the hot keys it is given, whichever
    // backend that is; a key that the desktop does not grant is skipped without a word, and the
    // others still reach their handlers.
    void theFiveAreRegisteredThroughTheSeamAndARefusedOneIsSkipped()
    {
        FormHarness harness{FormHarness::Media::Fake};
        harness.refusedHotKeys = {"A00F3"};
        Form1 &form = harness.form();
        prepare(form);
        FakeHotKeys *keys = nullptr;
        PumpScript script;
        script.step(QStringLiteral("the keys are made"), [&] { keys = harness.fakeHotKeys(); })
            .check(QStringLiteral("four registered, Ctrl+Shift with their letters"),
                   [&] {
                       return keys != nullptr &&
                              keys->registrations ==
                                  QList<FakeHotKeys::Registration>{{501, 6, 0x42},
                                                                   {502, 6, 0x56},
                                                                   {504, 6, 0x58},
                                                                   {505, 6, 0x5A}};
                   })
            .check(QStringLiteral("the window keeps all five identifiers"),
                   [&] {
                       return form.pump().HotKeyId() == std::array<int, 5>{501, 502, 503, 504, 505};
                   })
            .step(
                QStringLiteral("Ctrl+Shift+X starts"), [&] { QVERIFY(keys->press("A00F4")); },
                [&] { return form.transport().IsPlaying(); })
            .check(QStringLiteral("the refused Ctrl+Shift+C cannot be pressed"),
                   [&] { return !keys->press("A00F3"); });
        script.start([&] { form.close(); });
        form.Timer1_Timer();

        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
        QVERIFY(form.Ended());
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    void dispatchOfTheFiveIdentifiers()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form);
        // A press of the key in that position of the table (1 to 5).
        const auto post = [&harness](int slot) {
            QVERIFY(harness.fakeHotKeys()->press(
                hotKeyTable.at(static_cast<std::size_t>(slot - 1)).atomName));
        };
        const auto captions = [&form] {
            return QStringList{form.PushButton1->text(), form.PushButton4->text()};
        };
        int before = 0;

        PumpScript script;
        script
            .step(
                QStringLiteral("Ctrl+Shift+X starts"), [&] { post(4); },
                [&] { return form.transport().IsPlaying() && captions().first() == stopCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+V stops"), [&] { post(2); },
                [&] { return !form.transport().IsPlaying() && captions().first() == startCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+V starts"), [&] { post(2); },
                [&] { return form.transport().IsPlaying() && captions().first() == stopCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+C pauses"), [&] { post(3); },
                [&] { return captions().last() == resumeCaption; })
            .check(QStringLiteral("paused player"),
                   [&] { return form.transport().MusicPlayer()->State() == 2; })
            .step(
                QStringLiteral("Ctrl+Shift+C resumes"), [&] { post(3); },
                [&] { return captions().last() == pauseCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+B plays the next track"),
                [&] {
                    before = selected(form);
                    post(1);
                },
                [&] { return selected(form) == before % 3 + 1; })
            .step(
                QStringLiteral("Ctrl+Shift+Z plays the previous track"), [&] { post(5); },
                [&] { return selected(form) == before; })
            // Two messages queued together are both taken, one per round, in order, without
            // waiting for anything else to arrive.
            .step(
                QStringLiteral("next and previous queued together"),
                [&] {
                    post(1);
                    post(5);
                },
                [&] { return form.ListView1->ListItems().Count() == 3; })
            .waitFor(QStringLiteral("both taken"), [&] { return selected(form) == before; })
            // An identifier of none of the five is dropped; the message after it still runs.
            .step(
                QStringLiteral("unknown identifier, then Ctrl+Shift+X"),
                [&] {
                    form.pump().PostHotKey(999);
                    post(4);
                },
                [&] { return !form.transport().IsPlaying() && captions().first() == startCaption; })
            .check(QStringLiteral("pause caption untouched"),
                   [&] { return captions().last() == pauseCaption; });
        script.start([&] { form.close(); });
        form.Timer1_Timer();

        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
        QVERIFY(script.finished());
        QVERIFY(form.Ended());
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    // A moment after the deferred step has shown the window, while nothing is asked of it,
    // the media player object is made ready for its first track (shown the current entry);
    // nothing plays.
    void theFirstTrackIsMadeReadyOnceTheWindowIsUp()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form);
        QVERIFY(harness.fakePlayer() == nullptr);
        QStringList prepared;
        QTimer::singleShot(1500, &form, [&] {
            if (harness.fakePlayer() != nullptr) {
                prepared = harness.fakePlayer()->prepared();
            }
            form.close();
        });
        form.Timer1_Timer();
        QVERIFY(form.Ended());
        QCOMPARE(prepared, QStringList{tracks_.first()});
        QCOMPARE(harness.fakePlayer()->loads(), 0);
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    void closingInsideTheApplicationLoopEndsIt()
    {
        // As the program runs: the load handler arms Timer1, the application's loop runs, the
        // first tick enters the pump, and closing the window makes the loop return.
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form);
        form.show();
        form.Timer1->start(10);
        bool pumpRunning = false;
        QTimer::singleShot(100, &form, [&] {
            pumpRunning = !form.Timer1->isActive();
            form.close();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, &form, [&] { form.pump().Stop(); });
        watchdog.start(60000);
        const int code = QCoreApplication::exec();
        QCOMPARE(code, 0);
        QVERIFY(pumpRunning);
        QVERIFY(form.Ended());
        QVERIFY(watchdog.isActive());
    }
};

QTEST_MAIN(HotKeyPumpTest)
#include "tst_hot_key_pump.moc"
