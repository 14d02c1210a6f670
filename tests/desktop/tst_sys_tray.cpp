// The tray control: its properties, what reaches the notification area, the field widths, the
// mouse messages raised as events and the balloon with its show-once counter and its wait.
#include "core/app_error.h"
#include "desktop/sys_tray.h"
#include "support/fake_notify_icon.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

struct TrayFixture {
    TrayFixture()
    {
        auto owned = std::make_unique<FakeNotifyIcon>();
        icon = owned.get();
        tray.useNotifyIcon(std::move(owned));
    }
    cSysTray tray;
    FakeNotifyIcon *icon = nullptr;
};

} // namespace

class SysTrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        TrayFixture f;
        QCOMPARE(f.tray.InTray(), false);
        QCOMPARE(f.tray.TrayTip(), QStringLiteral("Telnet Server"));
        QVERIFY(!f.tray.TrayIcon().isNull());
        QCOMPARE(f.tray.ShowOnceCount(), 0);
        QCOMPARE(f.icon->adds, 0);
    }

    // Painted when first drawn, at the size asked for: blue ground, a white letter on it.
    void ownPictureIsAWhiteLetterOnBlue_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32}) {
            QTest::addRow("%d", size) << size;
        }
    }

    void ownPictureIsAWhiteLetterOnBlue()
    {
        QFETCH(int, size);
        TrayFixture f;
        const QImage picture = f.tray.TrayIcon().pixmap(size, size).toImage();
        QCOMPARE(picture.size(), QSize(size, size));
        QCOMPARE(picture.pixel(0, 0), QColor(0x1f, 0x4f, 0xd8).rgb());
        bool hasWhite = false;
        for (int y = 0; y < size && !hasWhite; ++y) {
            for (int x = 0; x < size && !hasWhite; ++x) {
                hasWhite = picture.pixel(x, y) == QColor(Qt::white).rgb();
            }
        }
        QVERIFY(hasWhite);
    }

    void inTrayTwiceAddsOnce()
    {
        TrayFixture f;
        f.tray.setInTray(true);
        f.tray.setInTray(true);
        QCOMPARE(f.icon->adds, 1);
        QVERIFY(f.tray.InTray());
        QVERIFY(f.tray.Docked());
        f.tray.setInTray(false);
        f.tray.setInTray(false);
        QCOMPARE(f.icon->removes, 1);
        QVERIFY(!f.tray.Docked());
    }

    void inTrayFalseWithoutIconOnlyStores()
    {
        TrayFixture f;
        f.tray.setInTray(false);
        QCOMPARE(f.icon->removes, 0);
        QCOMPARE(f.tray.InTray(), false);
    }

    void tipBeforeInTrayIsOnlyStored()
    {
        TrayFixture f;
        f.tray.setTrayTip(QStringLiteral("Brisvane Software"));
        QVERIFY(f.icon->modifiedTips.isEmpty());
        QCOMPARE(f.icon->adds, 0);
        f.tray.setInTray(true);
        QCOMPARE(f.icon->addedTips, QStringList{QStringLiteral("Brisvane Software")});
        f.tray.setTrayTip(QStringLiteral("Other"));
        QCOMPARE(f.icon->modifiedTips, QStringList{QStringLiteral("Other")});
        QCOMPARE(f.tray.TrayTip(), QStringLiteral("Other"));
    }

    void longTipIsCutWhenHandedOver()
    {
        TrayFixture f;
        const QString tip(200, QLatin1Char('t'));
        f.tray.setTrayTip(tip);
        f.tray.setInTray(true);
        QCOMPARE(f.icon->addedTips.first(), QString(127, QLatin1Char('t')));
        QCOMPARE(f.tray.TrayTip(), tip); // the property keeps the whole text
        f.tray.setTrayTip(QString(130, QLatin1Char('u')));
        QCOMPARE(f.icon->modifiedTips.last(), QString(127, QLatin1Char('u')));
    }

    void iconChanges()
    {
        TrayFixture f;
        const QIcon before = f.tray.TrayIcon();
        f.tray.setTrayIcon(QIcon());
        QCOMPARE(f.tray.TrayIcon().cacheKey(), before.cacheKey()); // a null icon is ignored
        QPixmap red(16, 16);
        red.fill(Qt::red);
        const QIcon redIcon(red);
        f.tray.setTrayIcon(redIcon); // before the icon is added: only stored
        QVERIFY(f.icon->modifiedIcons.isEmpty());
        f.tray.setInTray(true);
        QCOMPARE(f.icon->addedIcon.cacheKey(), redIcon.cacheKey());
        f.tray.setTrayIcon(before);
        QCOMPARE(f.icon->modifiedIcons.size(), 1);
    }

    void fitTextField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fieldBytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << QStringLiteral("abc") << 128 << QStringLiteral("abc");
        QTest::newRow("exactly 127") << QString(127, u'a') << 128 << QString(127, u'a');
        QTest::newRow("128 cut to 127") << QString(128, u'a') << 128 << QString(127, u'a');
        QTest::newRow("empty") << QString() << 128 << QString();
        // 126 ASCII bytes leave one byte: a two-byte letter does not fit and is not split.
        QTest::newRow("two-byte at the edge")
            << QString(126, u'a') + QStringLiteral("éx") << 128 << QString(126, u'a');
        QTest::newRow("two-byte fits") << QString(125, u'a') + QStringLiteral("éx") << 128
                                       << QString(125, u'a') + QStringLiteral("é");
        QTest::newRow("four-byte not split")
            << QString(124, u'a') + QStringLiteral("\U0001F3B5") << 128 << QString(124, u'a');
        QTest::newRow("four-byte fits") << QString(123, u'a') + QStringLiteral("\U0001F3B5z") << 128
                                        << QString(123, u'a') + QStringLiteral("\U0001F3B5");
        QTest::newRow("title field") << QString(70, u'T') << 64 << QString(63, u'T');
        QTest::newRow("balloon field") << QString(300, u'b') << 256 << QString(255, u'b');
    }
    void fitTextField()
    {
        QFETCH(QString, text);
        QFETCH(int, fieldBytes);
        QFETCH(QString, expected);
        const QString fitted = FitTextField(text, fieldBytes);
        QCOMPARE(fitted, expected);
        QVERIFY(fitted.toUtf8().size() <= fieldBytes - 1);
    }

    void dispatch_data()
    {
        QTest::addColumn<int>("trayMessage");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("button");
        QTest::newRow("move") << 512 << QStringLiteral("MouseMove") << 0;
        QTest::newRow("left down") << 513 << QStringLiteral("MouseDown") << 1;
        QTest::newRow("left up") << 514 << QStringLiteral("MouseUp") << 1;
        QTest::newRow("left double") << 515 << QStringLiteral("MouseDblClick") << 1;
        QTest::newRow("right down") << 516 << QStringLiteral("MouseDown") << 2;
        QTest::newRow("right up") << 517 << QStringLiteral("MouseUp") << 2;
        QTest::newRow("right double") << 518 << QStringLiteral("MouseDblClick") << 2;
        QTest::newRow("middle down") << 519 << QString() << 0;
        QTest::newRow("balloon clicked") << 1029 << QString() << 0;
    }
    void dispatch()
    {
        QFETCH(int, trayMessage);
        QFETCH(QString, event);
        QFETCH(int, button);
        TrayFixture f;
        QStringList raised;
        QList<int> buttons;
        QList<int> ids;
        connect(&f.tray, &cSysTray::MouseMove, this, [&](int id) {
            raised << QStringLiteral("MouseMove");
            buttons << 0;
            ids << id;
        });
        auto record = [&](const QString &name) {
            return [&, name](int b, int id) {
                raised << name;
                buttons << b;
                ids << id;
            };
        };
        connect(&f.tray, &cSysTray::MouseDown, this, record(QStringLiteral("MouseDown")));
        connect(&f.tray, &cSysTray::MouseUp, this, record(QStringLiteral("MouseUp")));
        connect(&f.tray, &cSysTray::MouseDblClick, this, record(QStringLiteral("MouseDblClick")));
        f.tray.setInTray(true);
        f.icon->send(trayMessage);
        if (event.isEmpty()) {
            QVERIFY(raised.isEmpty());
        } else {
            QCOMPARE(raised, QStringList{event});
            QCOMPARE(buttons, QList<int>{button});
            QCOMPARE(ids, QList<int>{0});
        }
    }

    void balloonShowOnceCounter()
    {
        TrayFixture f;
        f.tray.setInTray(true);
        f.tray.ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 0, true);
        f.tray.ShowBalloon(QStringLiteral("again"), QStringLiteral("title"), 0, true);
        QCOMPARE(f.tray.ShowOnceCount(), 1);
        QCOMPARE(f.icon->balloons.size(), 1);
        QCOMPARE(f.icon->balloons.first().text, QStringLiteral("text"));
        QCOMPARE(f.icon->balloons.first().timeoutMs, 0);
        // Without showOnce a balloon always shows, and the counter stays.
        f.tray.ShowBalloon(QStringLiteral("plain"), QStringLiteral("title"), 0, false);
        QCOMPARE(f.icon->balloons.size(), 2);
        QCOMPARE(f.tray.ShowOnceCount(), 1);
        QVERIFY(f.tray.BalloonShowing()); // no wait: it shows until the area says otherwise
        f.icon->send(1028);
        QVERIFY(!f.tray.BalloonShowing());
    }

    void balloonFieldsAreCut()
    {
        TrayFixture f;
        f.tray.setInTray(true);
        f.tray.ShowBalloon(QString(400, u'x'), QString(100, u'y'), 0, false);
        QCOMPARE(f.icon->balloons.first().text, QString(255, u'x'));
        QCOMPARE(f.icon->balloons.first().title, QString(63, u'y'));
    }

    void balloonWaitEndsWhenClicked()
    {
        TrayFixture f;
        f.tray.setInTray(true);
        QTimer::singleShot(50, f.icon, [&] { f.icon->send(tray_message::balloonClicked); });
        QElapsedTimer elapsed;
        elapsed.start();
        f.tray.ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 30, true);
        QVERIFY2(elapsed.elapsed() < 10000, "the click ended the wait");
        QCOMPARE(f.icon->balloons.size(), 1); // closed by the area: nothing to take away
        QCOMPARE(f.icon->balloons.first().timeoutMs, 30000);
        QVERIFY(!f.tray.BalloonShowing());
    }

    void balloonWaitEndsWhenIconIsRemoved()
    {
        TrayFixture f;
        f.tray.setInTray(true);
        QTimer::singleShot(50, &f.tray, [&] { f.tray.setInTray(false); });
        QElapsedTimer elapsed;
        elapsed.start();
        f.tray.ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 30, false);
        QVERIFY(elapsed.elapsed() < 10000);
        QCOMPARE(f.icon->balloons.size(), 1);
    }

    void balloonTakenAwayAfterTimeout()
    {
        TrayFixture f;
        f.tray.setInTray(true);
        bool ranDuringWait = false;
        QTimer::singleShot(20, &f.tray, [&] { ranDuringWait = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        f.tray.ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 1, false);
        QVERIFY(elapsed.elapsed() >= 1000);
        QVERIFY(ranDuringWait); // other handlers run while the balloon waits
        QCOMPARE(f.icon->balloons.size(), 2);
        QCOMPARE(f.icon->balloons.last().title, QString());
        QCOMPARE(f.icon->balloons.last().text, QString());
        QVERIFY(!f.tray.BalloonShowing());
    }

    void timeoutOverflowFails()
    {
        TrayFixture f;
        f.tray.setInTray(true);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 f.tray.ShowBalloon(QStringLiteral("t"), QString(), 2147484, true));
        QCOMPARE(f.tray.ShowOnceCount(), 0);
        QCOMPARE(BalloonTimeoutMs(2147483), 2147483000);
        QCOMPARE(BalloonTimeoutMs(-5), 0);
    }

    void minimizeToTrayRule_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("inTrayFlag");
        QTest::addColumn<bool>("docked");
        QTest::addColumn<bool>("expected");
        QTest::newRow("minimised, docked") << true << false << true << true;
        QTest::newRow("already in tray") << true << true << true << false;
        QTest::newRow("no notification area") << true << false << false << false;
        QTest::newRow("normal state") << false << false << true << false;
    }
    void minimizeToTrayRule()
    {
        QFETCH(bool, minimized);
        QFETCH(bool, inTrayFlag);
        QFETCH(bool, docked);
        QFETCH(bool, expected);
        QCOMPARE(ShouldMinimizeToTray(minimized, inTrayFlag, docked), expected);
    }
};

QTEST_MAIN(SysTrayTest)
#include "tst_sys_tray.moc"
