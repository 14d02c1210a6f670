// The main window's use of the tray control: minimising hides the window behind the icon with
// a one-time balloon, a released mouse button over the icon brings it back, and without a
// notification area the window minimises as usual.
#include "desktop/sys_tray.h"
#include "support/fake_notify_icon.h"
#include "support/form_harness.h"

#include <QTest>

namespace {

const QString balloonText =
    QStringLiteral("has been minimized to the system tray.\r\nClick on the blue 'Q' icon (Q for "
                   "Quennet) to bring the software back.");

struct TrayForm {
    TrayForm()
    {
        auto owned = std::make_unique<FakeNotifyIcon>();
        icon = owned.get();
        // The area closes each balloon at once, so that the wait does not hold the test.
        icon->closeBalloonAfterMs = 0;
        form().cSysTray1->useNotifyIcon(std::move(owned));
        form().cSysTray1->setTrayTip(QStringLiteral("Brisvane Software"));
        form().cSysTray1->setInTray(true);
        form().show();
    }
    Form1 &form() { return harness.form(); }
    void minimize() { form().setWindowState(form().windowState() | Qt::WindowMinimized); }

    FormHarness harness;
    FakeNotifyIcon *icon = nullptr;
};

} // namespace

class Form1TrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minimiseHidesWithBalloonOnce()
    {
        TrayForm t;
        t.minimize();
        QVERIFY(!t.form().isVisible());
        QVERIFY(!t.form().isMinimized());
        QVERIFY(t.form().InTrayFlag());
        QCOMPARE(t.icon->balloons.size(), 1);
        QCOMPARE(t.icon->balloons.first().title, QStringLiteral("Brisvane Software"));
        QCOMPARE(t.icon->balloons.first().text, balloonText);
        QCOMPARE(t.icon->balloons.first().timeoutMs, 5000);

        t.icon->send(tray_message::leftButtonUp);
        QVERIFY(t.form().isVisible());
        QVERIFY(!t.form().InTrayFlag());

        t.minimize();
        QVERIFY(!t.form().isVisible());
        QVERIFY(t.form().InTrayFlag());
        QCOMPARE(t.icon->balloons.size(), 1); // the second time: no balloon
    }

    void releaseOfEitherButtonRestores_data()
    {
        QTest::addColumn<int>("trayMessage");
        QTest::addColumn<bool>("restores");
        QTest::newRow("left release") << tray_message::leftButtonUp << true;
        QTest::newRow("right release") << tray_message::rightButtonUp << true;
        QTest::newRow("left press") << tray_message::leftButtonDown << false;
        QTest::newRow("right press") << tray_message::rightButtonDown << false;
        QTest::newRow("double-click") << tray_message::leftButtonDoubleClick << false;
        QTest::newRow("move") << tray_message::mouseMove << false;
        QTest::newRow("balloon clicked") << tray_message::balloonClicked << false;
    }
    void releaseOfEitherButtonRestores()
    {
        QFETCH(int, trayMessage);
        QFETCH(bool, restores);
        TrayForm t;
        t.minimize();
        QVERIFY(!t.form().isVisible());
        t.icon->send(trayMessage);
        QCOMPARE(t.form().isVisible(), restores);
        QCOMPARE(t.form().InTrayFlag(), !restores);
    }

    void minimisingWhileInTrayDoesNothing()
    {
        // Hidden in the tray, then shown by something other than the icon: the window still
        // counts as in the tray, so a minimise is an ordinary one, without a second balloon.
        TrayForm t;
        t.minimize();
        QCOMPARE(t.icon->balloons.size(), 1);
        t.form().show();
        t.minimize();
        QVERIFY(t.form().isMinimized());
        QVERIFY(t.form().isVisible());
        QCOMPARE(t.icon->balloons.size(), 1);
    }

    void withoutNotificationAreaTheWindowMinimisesNormally()
    {
        TrayForm t;
        t.icon->trayExists = false;
        t.minimize();
        QVERIFY(t.form().isVisible());
        QVERIFY(t.form().isMinimized());
        QVERIFY(!t.form().InTrayFlag());
        QVERIFY(t.icon->balloons.isEmpty());

        // A tray appears later: the icon brings the window back, and minimising hides again.
        t.icon->trayExists = true;
        t.icon->send(tray_message::leftButtonUp);
        QVERIFY(t.form().isVisible());
        QVERIFY(!t.form().isMinimized());
        t.minimize();
        QVERIFY(!t.form().isVisible());
        QVERIFY(t.form().InTrayFlag());
        QCOMPARE(t.icon->balloons.size(), 1);
    }

    void iconNotInTrayMinimisesNormally()
    {
        TrayForm t;
        t.form().cSysTray1->setInTray(false);
        t.minimize();
        QVERIFY(t.form().isVisible());
        QVERIFY(t.form().isMinimized());
    }
};

QTEST_MAIN(Form1TrayTest)
#include "tst_form1_tray.moc"
