#include "app/desktop_preparation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>

namespace {
// The name under which the toolkit keeps its shared session connection (the one that
// QDBusConnection::sessionBus() gives, and that the accessibility bridge takes).
const QString sharedSessionConnection = QStringLiteral("qt_default_session_bus");
} // namespace

// Runs without an application object of its own, so that each test decides whether one exists.
class DesktopPreparationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A start-up that ends before its application object exists (a failing settings store,
    // say) must not leave the program waiting for the thread.
    void endsWithoutAnApplication()
    {
        DesktopPreparation preparation;
        preparation.waitForFonts();
    }

    void connectsTheSessionBusOnceTheApplicationExists()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("no session bus in this environment");
        }
        int argc = 1;
        char name[] = "tst_desktop_preparation";
        char *argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);

        DesktopPreparation preparation;
        QVERIFY(!QDBusConnection(sharedSessionConnection).isConnected());
        preparation.applicationCreated();
        preparation.waitForFonts();
        preparation.finish();
        QVERIFY(QDBusConnection(sharedSessionConnection).isConnected());
    }
};

QTEST_APPLESS_MAIN(DesktopPreparationTest)
#include "tst_desktop_preparation.moc"
