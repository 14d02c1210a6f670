// The player on a real X desktop (Xvfb, openbox and the trayer notification area), as a user
// tries it: the hot keys drive playback while the window is hidden in the tray, minimising
// takes the window off the screen with a balloon the first time only, a click on the icon
// brings it back, a key combination held by another program is left alone, and closing from
// inside the pump ends the program with the list stored, and the pointer follows the mouse over
// the window. What is on the screen is asked of the X server, not of the toolkit.
#include "app/cursor_file.h"
#include "app/form1.h"
#include "app/message_pump.h"
#include "app/program_hot_keys.h"
#include "app/settings_store.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "desktop/list_view.h"
#include "desktop/sys_tray.h"
#include "platform/message_boxes.h"
#include "platform/notify_icon.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "support/flac_fixture.h"
#include "support/form_harness.h"
#include "support/program_run.h"
#include "support/pump_script.h"
#include "support/x11_other_client.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const QString startCaption = QStringLiteral("Start Playing (Ctrl+Shift+X)");
const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");
const QString pauseCaption = QStringLiteral("Pause (Ctrl+Shift+C)");
const QString resumeCaption = QStringLiteral("Resume (Ctrl+Shift+C)");

void pressKeys(const QString &keys)
{
    Xdotool({QStringLiteral("key"), keys});
}

// The toolkit's balloon whose window the X server shows, if any.
QWidget *balloonOnScreen(const X11OtherClient &x11)
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // The window that the server knows: the toolkit makes the balloon's native window
        // again while showing it, and the widget's own id can be the first one's.
        if (window->inherits("QBalloonTip") && window->windowHandle() != nullptr &&
            x11.isViewable(window->windowHandle()->winId())) {
            return window;
        }
    }
    return nullptr;
}

// The main window is on the screen as the X server shows it.
bool onScreen(const X11OtherClient &x11, const QWidget &window)
{
    return window.testAttribute(Qt::WA_WState_Created) && x11.isViewable(window.winId());
}

QWidget *trayIconWindow(Form1 &form)
{
    auto *icon = dynamic_cast<QtNotifyIcon *>(&form.cSysTray1->notifyIcon());
    return icon != nullptr ? icon->xembedWindow() : nullptr;
}

// A click with the button (1 left, 3 right) on the icon in the notification area.
void clickTrayIcon(Form1 &form, int button)
{
    QWidget *icon = trayIconWindow(form);
    if (icon == nullptr) {
        return;
    }
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
             QString::number(icon->winId()), QStringLiteral("8"), QStringLiteral("8"),
             QStringLiteral("click"), QString::number(button)});
}

// Minimises as the window's minimise button does: the window manager iconifies the window.
void minimizeByWindowManager(const QWidget &window)
{
    Xdotool({QStringLiteral("windowminimize"), QString::number(window.winId())});
}

void moveOntoCentreOf(const QWidget *widget)
{
    XdotoolMoveOnto(widget, widget->rect().center());
}

bool samePointer(const std::optional<ScreenPointer> &shown, const ScreenPointer &expected)
{
    return shown && shown->image == expected.image && shown->hotSpot == expected.hotSpot &&
           shown->name == expected.name;
}

// The condition holds now and on every look for the given time while events are handled.
bool keepsFor(int durationMs, const std::function<bool()> &condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < durationMs) {
        if (!condition()) {
            return false;
        }
        QTest::qWait(20);
    }
    return condition();
}

void clickCentreOf(const QWidget *widget)
{
    const QPoint centre = widget->geometry().center();
    Xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// Answers the message boxes that the X server shows, as a user does: a click on the box's
// button. Counts the boxes as they come on the screen.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(const X11OtherClient &x11)
        : x11_(x11)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start(20);
    }

    // Boxes that came on the screen, and their texts.
    int shown = 0;
    QStringList texts;

    [[nodiscard]] QMessageBox *boxOnScreen() const
    {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *box = qobject_cast<QMessageBox *>(window);
            if (box != nullptr && box->windowHandle() != nullptr &&
                x11_.isViewable(box->windowHandle()->winId())) {
                return box;
            }
        }
        return nullptr;
    }

private:
    // Runs from the timer, also inside the box's own event loop.
    void look()
    {
        QMessageBox *box = boxOnScreen();
        if (box == nullptr) {
            onScreen_ = false;
            return;
        }
        if (!onScreen_) {
            onScreen_ = true;
            ++shown;
            texts.append(box->text());
            sinceClick_.invalidate();
        }
        // A click that came before the box could take it is made again.
        if (!sinceClick_.isValid() || sinceClick_.elapsed() > 500) {
            const QAbstractButton *ok = box->button(QMessageBox::Ok);
            if (ok == nullptr) {
                return;
            }
            const QPoint at = ok->mapTo(box, ok->rect().center());
            Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                     QString::number(box->windowHandle()->winId()), QString::number(at.x()),
                     QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
            sinceClick_.start();
        }
    }

    const X11OtherClient &x11_;
    QTimer timer_;
    bool onScreen_ = false;
    QElapsedTimer sinceClick_;
};

} // namespace

class X11DesktopTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList tracks_;

    // Start-up as the program does it, with three tracks in the list in "Play in order".
    void load(FormHarness &harness)
    {
        // The keys that xdotool presses reach the window as they reach the program: through the
        // hot keys that the program makes for this (X11) desktop.
        harness.hotKeys = ProgramHotKeys();
        Form1 &form = harness.form();
        form.Form_Load();
        SetOptionValue(form.Option2, true);
        for (const QString &track : tracks_) {
            form.playlist().Add(track);
        }
        form.show();
    }

    static int selected(Form1 &form)
    {
        return form.ListView1->HasSelection() ? form.ListView1->SelectedItem().Index() : 0;
    }

    // Runs the program's loop until the script closes the window; false when it never ended.
    static bool runUntilClosed(Form1 &form, PumpScript &script)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &form, [&form] { form.pump().Stop(); });
        watchdog.start(240000);
        script.start([&form] { form.close(); });
        QCoreApplication::exec();
        return watchdog.isActive();
    }

    static void waitForThePump(PumpScript &script, Form1 &form, const X11OtherClient &x11)
    {
        script.waitFor(QStringLiteral("the deferred step runs the pump"), [&form, &x11] {
            return !form.Timer1->isActive() && onScreen(x11, form) &&
                   std::all_of(form.pump().HotKeyId().begin(), form.pump().HotKeyId().end(),
                               [](int id) { return id != 0; });
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "runs on a real X server (scripts/with-virtual-desktop.sh)");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        for (int i = 1; i <= 3; ++i) {
            const QString path = dir_.filePath(QStringLiteral("d%1.flac").arg(i));
            QVERIFY(flac_fixture::makeFlac(path, {.durationMs = 8000, .frequencyHz = 220 * i}));
            tracks_.append(path);
        }
    }

    void hotKeysAndTrayAsAUserTriesThem()
    {
        FormHarness harness;
        load(harness);
        Form1 &form = harness.form();
        const auto captions = [&form] {
            return QStringList{form.PushButton1->text(), form.PushButton4->text()};
        };
        X11OtherClient x11;
        QVERIFY(x11.ok());
        // Withdrawn: the X server no longer shows the window (nor a frame with it).
        const auto hidden = [&] {
            return form.InTrayFlag() &&
                   x11.mapState(form.winId()) != X11OtherClient::MapState::Viewable;
        };
        int before = 0;

        PumpScript script;
        waitForThePump(script, form, x11);
        script
            .check(QStringLiteral("the icon is in the notification area"),
                   [&] { return form.cSysTray1->InTray() && form.cSysTray1->Docked(); })
            .check(QStringLiteral("the tip"),
                   [&] { return form.cSysTray1->TrayTip() == QStringLiteral("Brisvane Software"); })
            .waitFor(QStringLiteral("the icon window is docked"),
                     [&] { return trayIconWindow(form) != nullptr; })
            .waitFor(QStringLiteral("the icon is shown inside the notification area"),
                     [&] {
                         const WId icon = trayIconWindow(form)->winId();
                         return x11.isViewable(icon) && x11.parentOf(icon) != x11.rootWindow();
                     })
            .step(
                QStringLiteral("minimise"), [&] { minimizeByWindowManager(form); }, hidden)
            .waitFor(QStringLiteral("the balloon shows"),
                     [&] { return balloonOnScreen(x11) != nullptr; })
            .check(QStringLiteral("the window state is back to normal"),
                   [&] { return !form.isMinimized(); })
            .step(
                QStringLiteral("clicking the balloon ends its wait"),
                [&] { clickCentreOf(balloonOnScreen(x11)); },
                [&] { return !form.cSysTray1->BalloonShowing(); }, 3000)
            .waitFor(QStringLiteral("the balloon has left the screen"),
                     [&] { return balloonOnScreen(x11) == nullptr; })
            .check(QStringLiteral("the balloon click does not restore the window"), hidden)
            .holds(QStringLiteral("the window stays off the screen"), hidden, 3000)
            .step(
                QStringLiteral("Ctrl+Shift+X starts while hidden"),
                [] { pressKeys(QStringLiteral("ctrl+shift+x")); },
                [&] { return form.transport().IsPlaying() && captions().first() == stopCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+X stops"),
                [] { pressKeys(QStringLiteral("ctrl+shift+x")); },
                [&] { return !form.transport().IsPlaying() && captions().first() == startCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+V starts"),
                [] { pressKeys(QStringLiteral("ctrl+shift+v")); },
                [&] { return form.transport().IsPlaying() && captions().first() == stopCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+B plays the next track"),
                [&] {
                    before = selected(form);
                    pressKeys(QStringLiteral("ctrl+shift+b"));
                },
                [&] { return selected(form) == before % 3 + 1; })
            .step(
                QStringLiteral("Ctrl+Shift+Z plays the previous track"),
                [] { pressKeys(QStringLiteral("ctrl+shift+z")); },
                [&] { return selected(form) == before && form.transport().IsPlaying(); })
            .step(
                QStringLiteral("Ctrl+Shift+C pauses"),
                [] { pressKeys(QStringLiteral("ctrl+shift+c")); },
                [&] { return captions().last() == resumeCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+C resumes"),
                [] { pressKeys(QStringLiteral("ctrl+shift+c")); },
                [&] { return captions().last() == pauseCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+V stops"),
                [] { pressKeys(QStringLiteral("ctrl+shift+v")); },
                [&] { return !form.transport().IsPlaying() && captions().first() == startCaption; })
            .check(QStringLiteral("still hidden"), hidden)
            .step(
                QStringLiteral("a click on the icon brings the window back"),
                [&] { clickTrayIcon(form, 1); },
                [&] { return onScreen(x11, form) && !form.InTrayFlag() && !form.isMinimized(); })
            .step(
                QStringLiteral("minimise again"), [&] { minimizeByWindowManager(form); }, hidden)
            .check(QStringLiteral("no balloon the second time"),
                   [&] {
                       return balloonOnScreen(x11) == nullptr &&
                              !form.cSysTray1->BalloonShowing() &&
                              form.cSysTray1->ShowOnceCount() == 1;
                   })
            .holds(QStringLiteral("the window stays off the screen the second time"), hidden, 3000)
            .step(
                QStringLiteral("the right button brings it back too"),
                [&] { clickTrayIcon(form, 3); },
                [&] { return onScreen(x11, form) && !form.InTrayFlag(); });

        QVERIFY(runUntilClosed(form, script));
        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
        QVERIFY(script.finished());
        QVERIFY(form.Ended());
        QVERIFY(!form.cSysTray1->InTray()); // removed at shutdown
        QCOMPARE(harness.messages.texts(), QStringList());
        QCOMPARE(harness.storedListText(), tracks_.join(QStringLiteral("||MySeparator12||")) +
                                               QStringLiteral("||MySeparator12||"));
    }

    // At the end of a track the next choice fails, and would fail again: its box comes on the
    // screen once, and once it is answered no other comes; the player stops as the stop button
    // stops it.
    void failedChoiceAtTheEndAsksOnce_data()
    {
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<bool>("clearTheList");
        QTest::addColumn<QString>("message");
        QTest::newRow("list cleared while a track plays")
            << true << true << QStringLiteral("No files added.");
        QTest::newRow("the one entry, at random, deleted while it plays")
            << false << false << QStringLiteral("File selected does not exists.");
    }

    void failedChoiceAtTheEndAsksOnce()
    {
        QFETCH(bool, inOrder);
        QFETCH(bool, clearTheList);
        QFETCH(QString, message);
        QTemporaryDir files;
        const QString track = files.filePath(QStringLiteral("only.flac"));
        QVERIFY(flac_fixture::makeFlac(track, {.durationMs = 500}));

        QtMessageBoxes realBoxes;
        FormHarness harness;
        harness.messageBoxes = &realBoxes;
        Form1 &form = harness.form();
        setApplicationTitle(QStringLiteral("Brisvane"));
        form.transport().MakePlayer(form.services().mediaPlayers);
        SetOptionValue(inOrder ? form.Option2 : form.Option1, true);
        form.playlist().Add(track);
        form.transport().setPickedFromList(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        X11OtherClient x11;
        QVERIFY(x11.ok());
        BoxAnswerer answerer(x11);

        form.PushButton1_Click();
        QCOMPARE(form.transport().MusicPlayer()->State(), 1);
        if (clearTheList) {
            form.PushButton11_Click();
        } else {
            QVERIFY(QFile::remove(track));
        }
        QTRY_COMPARE_WITH_TIMEOUT(answerer.shown, 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(answerer.boxOnScreen() == nullptr, 5000);
        QTest::qWait(2000);
        QCOMPARE(answerer.shown, 1);
        QCOMPARE(answerer.texts, QStringList{message});
        QCOMPARE(form.PushButton1->text(), startCaption);
        QCOMPARE(form.PushButton4->text(), pauseCaption);
        QCOMPARE(form.transport().MusicPlayer()->State(), 0);
    }

    // The hand of HAND-M.CUR over each of the eight buttons, the arrow over the list, a frame
    // and the window's background; while the busy pointer shows, it stays wherever the mouse
    // goes.
    void pointerFollowsTheMouse()
    {
        FormHarness harness;
        const QString handFile = BuiltProgramFolder() + QStringLiteral("/HAND-M.CUR");
        QVERIFY(QFile::copy(handFile, harness.programFolder() + QStringLiteral("/HAND-M.CUR")));
        Form1 &form = harness.form();
        // The start-up loads the pointer; its deferred step (the hot keys and the pump) is not
        // wanted here.
        form.Form_Load();
        form.Timer1->stop();
        QCOMPARE(harness.messages.texts(), QStringList());
        form.playlist().AddAll(tracks_);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QVERIFY(x11.screenPointer().has_value());
        const QCursor handCursor = LoadCursorFile(handFile);
        const ScreenPointer hand{
            handCursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            handCursor.hotSpot(),
            {}};
        QCOMPARE(hand.image.size(), QSize(32, 32));

        const QPoint background(3, form.ListView1->geometry().center().y());
        QCOMPARE(form.childAt(background), nullptr);
        const QPoint inFrame(form.Frame1->width() * 9 / 10, form.Frame1->height() / 2);
        QCOMPARE(form.Frame1->childAt(inFrame), nullptr);
        QWidget *list = form.ListView1->viewport();
        const QList<std::pair<QWidget *, QPoint>> awayFromTheButtons{
            {&form, background}, {form.Frame1, inFrame}, {list, list->rect().center()}};

        XdotoolMoveOnto(&form, background);
        QTRY_VERIFY_WITH_TIMEOUT(form.underMouse(), 5000);
        std::optional<ScreenPointer> arrow;
        QTRY_VERIFY_WITH_TIMEOUT((arrow = x11.screenPointer()) && !samePointer(arrow, hand), 5000);
        const QList<QPushButton *> buttons{form.PushButton1, form.PushButton2, form.PushButton3,
                                           form.PushButton4, form.PushButton5, form.PushButton6,
                                           form.PushButton7, form.PushButton11};
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            QPushButton *button = buttons.at(i);
            moveOntoCentreOf(button);
            QTRY_VERIFY2_WITH_TIMEOUT(samePointer(x11.screenPointer(), hand),
                                      qPrintable(button->objectName() + " shows the hand"), 5000);
            const auto &[widget, away] = awayFromTheButtons.at(i % awayFromTheButtons.size());
            XdotoolMoveOnto(widget, away);
            QTRY_VERIFY2_WITH_TIMEOUT(samePointer(x11.screenPointer(), *arrow),
                                      qPrintable(button->objectName() + ", then the arrow"), 5000);
        }

        // Busy (as while a folder is scanned): neither the hand nor the arrow, wherever the
        // mouse goes. (The busy pointer may be animated: its image changes by itself.)
        form.setMousePointer(Form1::Pointer::Busy);
        const auto neither = [&] {
            const std::optional<ScreenPointer> shown = x11.screenPointer();
            return shown && !samePointer(shown, hand) && !samePointer(shown, *arrow);
        };
        QTRY_VERIFY_WITH_TIMEOUT(neither(), 5000);
        for (QWidget *over : {static_cast<QWidget *>(form.PushButton7), list,
                              static_cast<QWidget *>(form.PushButton1)}) {
            moveOntoCentreOf(over);
            QTRY_VERIFY_WITH_TIMEOUT(over->underMouse(), 5000);
            QVERIFY2(keepsFor(500, neither), qPrintable(over->objectName()));
        }
        form.setMousePointer(Form1::Pointer::Default);
        moveOntoCentreOf(form.PushButton5);
        QTRY_VERIFY_WITH_TIMEOUT(samePointer(x11.screenPointer(), hand), 5000);
    }

    void keyHeldByAnotherProgram()
    {
        X11OtherClient other;
        QVERIFY(other.ok());
        QVERIFY(other.grabCtrlShift(other.keycodeOf(0x63))); // Ctrl+Shift+C taken first

        FormHarness harness;
        load(harness);
        Form1 &form = harness.form();
        const auto captions = [&form] {
            return QStringList{form.PushButton1->text(), form.PushButton4->text()};
        };
        PumpScript script;
        waitForThePump(script, form, other);
        script
            .step(
                QStringLiteral("Ctrl+Shift+X starts"),
                [] { pressKeys(QStringLiteral("ctrl+shift+x")); },
                [&] { return form.transport().IsPlaying() && captions().first() == stopCaption; })
            // The held combination goes to the other program; then a working key proves that
            // every earlier press has been seen by the pump.
            .step(
                QStringLiteral("Ctrl+Shift+C, then Ctrl+Shift+B"),
                [&] {
                    pressKeys(QStringLiteral("ctrl+shift+c"));
                    pressKeys(QStringLiteral("ctrl+shift+b"));
                },
                [&] { return selected(form) == 2; })
            .check(QStringLiteral("the pause key did nothing"),
                   [&] { return captions().last() == pauseCaption; })
            .step(
                QStringLiteral("Ctrl+Shift+Z"), [] { pressKeys(QStringLiteral("ctrl+shift+z")); },
                [&] { return selected(form) == 1; })
            .step(
                QStringLiteral("Ctrl+Shift+V stops"),
                [] { pressKeys(QStringLiteral("ctrl+shift+v")); },
                [&] {
                    return !form.transport().IsPlaying() && captions().first() == startCaption;
                });

        QVERIFY(runUntilClosed(form, script));
        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
        QCOMPARE(harness.messages.texts(), QStringList()); // no message about the held key
    }
};

QTEST_MAIN(X11DesktopTest)
#include "tst_x11_desktop.moc"
