// Keeping the desktop awake, against a fake portal and a fake logind on the suite's private
// session bus (the suite runs under dbus-run-session); logind's connection is a second
// connection to that bus standing in for the system bus.
#include "platform/sleep_inhibitor.h"

#include "support/fake_inhibit_portal.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QRegularExpression>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int answeredWithinMs = 5000;

QDBusConnection portalBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
}

// The connection that the inhibitor takes for the system bus.
QDBusConnection standInSystemBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("stand-in system bus"));
}

// A bus where nothing can be asked: what the program meets without a system bus.
QDBusConnection noBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                         QStringLiteral("no bus"));
}

} // namespace

// logind's Manager, as far as Inhibit goes: it answers with the write end of a pipe and keeps
// the read end, which sees the end of the pipe once every copy of the lock is closed (as
// logind sees a lock released).
class FakeLogind : public QObject {
    Q_OBJECT
public:
    explicit FakeLogind(QDBusConnection bus);
    ~FakeLogind() override;

    struct Call {
        QString what, who, why, mode;
        bool operator==(const Call &) const = default;
    };
    QList<Call> calls;
    // Each lock handed out is released (no copy of it open any more).
    [[nodiscard]] bool allReleased() const;
    [[nodiscard]] int locksHeld() const;

    QDBusUnixFileDescriptor inhibit(const Call &call);

private:
    QDBusConnection bus_;
    QList<int> readEnds_;
};

class FakeLogindAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogindAdaptor(FakeLogind *logind)
        : QDBusAbstractAdaptor(logind)
        , logind_(logind)
    {
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        return logind_->inhibit({what, who, why, mode});
    }

private:
    FakeLogind *logind_;
};

FakeLogind::FakeLogind(QDBusConnection bus)
    : bus_(std::move(bus))
{
    new FakeLogindAdaptor(this);
    bus_.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                        QDBusConnection::ExportAdaptors);
    bus_.registerService(QStringLiteral("org.freedesktop.login1"));
}

FakeLogind::~FakeLogind()
{
    bus_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    for (const int fd : std::as_const(readEnds_)) {
        ::close(fd);
    }
}

QDBusUnixFileDescriptor FakeLogind::inhibit(const Call &call)
{
    calls.append(call);
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    readEnds_.append(ends[0]);
    // The descriptor handed out holds a copy of its own.
    QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    return lock;
}

int FakeLogind::locksHeld() const
{
    int held = 0;
    for (const int fd : readEnds_) {
        pollfd end{fd, POLLIN, 0};
        if (::poll(&end, 1, 0) == 0) {
            ++held;
        }
    }
    return held;
}

bool FakeLogind::allReleased() const
{
    return locksHeld() == 0;
}

class TestSleepInhibitor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void portalInhibitsWhileOnAndClosesWhenOff();
    void answerAwaited_data();
    void answerAwaited();
    void releasedAtExit();
    void logindWhereThereIsNoPortal();
    void logindLateAnswerIsReleasedAtOnce();
    void neitherServiceSaysNothing();
};

void TestSleepInhibitor::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(),
             "runs on a private session bus (dbus-run-session)");
    QVERIFY(standInSystemBus().connectionCapabilities() &
            QDBusConnection::UnixFileDescriptorPassing);
}

void TestSleepInhibitor::init()
{
    // A line on standard error would be the user's to read: there is none to give.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestSleepInhibitor::portalInhibitsWhileOnAndClosesWhenOff()
{
    FakeInhibitPortal portal(portalBus());
    QVERIFY(portal.publish());
    SleepInhibitor inhibitor(QDBusConnection::sessionBus(), noBus);

    inhibitor.setInhibited(true);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.holds(), answeredWithinMs);
    QCOMPARE(portal.inhibitions.size(), 1);
    const FakeInhibitPortal::Inhibition &asked = portal.inhibitions.constFirst();
    QCOMPARE(asked.window, QString());
    QCOMPARE(asked.flags, 4u);
    QCOMPARE(asked.options.value(QStringLiteral("reason")).toString(),
             QStringLiteral("Playing music"));
    QCOMPARE(portal.active(), QStringList{asked.handle});

    inhibitor.setInhibited(false);
    QVERIFY(!inhibitor.holds());
    QTRY_COMPARE_WITH_TIMEOUT(portal.closed, QStringList{asked.handle}, answeredWithinMs);

    // On again: a new request.
    inhibitor.setInhibited(true);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.holds(), answeredWithinMs);
    QCOMPARE(portal.inhibitions.size(), 2);
    QCOMPARE(portal.active(), QStringList{portal.inhibitions.constLast().handle});
}

void TestSleepInhibitor::answerAwaited_data()
{
    // What the player asks while the portal's answer is on its way: on (true) and off.
    QTest::addColumn<QList<bool>>("asked");
    QTest::addColumn<bool>("holds");
    QTest::newRow("on, again and again") << QList<bool>{true, true, true, true} << true;
    // The answer is let go at once.
    QTest::newRow("off before the answer") << QList<bool>{true, false} << false;
    // Play, pause, play again: the one answer is kept.
    QTest::newRow("off and on again") << QList<bool>{true, false, true} << true;
}

// One request at a time: whatever happens before the answer, the portal is asked once, and
// what it answers is kept or let go as the last wish says.
void TestSleepInhibitor::answerAwaited()
{
    QFETCH(QList<bool>, asked);
    QFETCH(bool, holds);
    FakeInhibitPortal portal(portalBus());
    portal.holdAnswers = true;
    QVERIFY(portal.publish());
    SleepInhibitor inhibitor(QDBusConnection::sessionBus(), noBus);

    inhibitor.setInhibited(asked.constFirst());
    QTRY_COMPARE_WITH_TIMEOUT(portal.inhibitions.size(), 1, answeredWithinMs);
    for (const bool on : asked.mid(1)) {
        inhibitor.setInhibited(on);
        QCoreApplication::processEvents();
    }
    portal.answerHeld();
    QTRY_VERIFY_WITH_TIMEOUT(!inhibitor.asking(), answeredWithinMs);
    const QString handle = portal.inhibitions.constFirst().handle;
    QTRY_COMPARE_WITH_TIMEOUT(portal.closed, holds ? QStringList() : QStringList{handle},
                              answeredWithinMs);
    QCOMPARE(inhibitor.holds(), holds);
    QCOMPARE(portal.active(), holds ? QStringList{handle} : QStringList());
    QCOMPARE(portal.inhibitions.size(), 1);

    // Held already: nothing more is asked.
    if (holds) {
        inhibitor.setInhibited(true);
        QVERIFY(!inhibitor.asking());
    }
}

void TestSleepInhibitor::releasedAtExit()
{
    FakeInhibitPortal portal(portalBus());
    QVERIFY(portal.publish());
    {
        SleepInhibitor inhibitor(QDBusConnection::sessionBus(), noBus);
        inhibitor.setInhibited(true);
        QTRY_VERIFY_WITH_TIMEOUT(inhibitor.holds(), answeredWithinMs);
    }
    // The portal answers on this thread: the close reaches it once the loop runs again.
    QTRY_COMPARE_WITH_TIMEOUT(portal.closed, QStringList{portal.inhibitions.constFirst().handle},
                              answeredWithinMs);
}

void TestSleepInhibitor::logindWhereThereIsNoPortal()
{
    FakeLogind logind(standInSystemBus());
    SleepInhibitor inhibitor(QDBusConnection::sessionBus(), standInSystemBus);

    inhibitor.setInhibited(true);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.holds(), answeredWithinMs);
    QCOMPARE(logind.calls, (QList<FakeLogind::Call>{
                               {QStringLiteral("idle:sleep"), QStringLiteral("Brisvane Software"),
                                QStringLiteral("Playing music"), QStringLiteral("block")}}));
    // The lock holds while the inhibitor has it, and only its own copy holds it.
    QTRY_COMPARE_WITH_TIMEOUT(logind.locksHeld(), 1, answeredWithinMs);

    inhibitor.setInhibited(false);
    QVERIFY(!inhibitor.holds());
    QVERIFY(logind.allReleased());

    inhibitor.setInhibited(true);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.holds(), answeredWithinMs);
    QCOMPARE(logind.calls.size(), 2);
    inhibitor.releaseAtExit();
    QVERIFY(logind.allReleased());
}

void TestSleepInhibitor::logindLateAnswerIsReleasedAtOnce()
{
    FakeLogind logind(standInSystemBus());
    SleepInhibitor inhibitor(QDBusConnection::sessionBus(), standInSystemBus);

    // Off before any answer came (the answers come through this thread's event loop).
    inhibitor.setInhibited(true);
    inhibitor.setInhibited(false);
    QTRY_COMPARE_WITH_TIMEOUT(logind.calls.size(), 1, answeredWithinMs);
    QTRY_VERIFY_WITH_TIMEOUT(logind.allReleased(), answeredWithinMs);
    QVERIFY(!inhibitor.holds());
}

void TestSleepInhibitor::neitherServiceSaysNothing()
{
    SleepInhibitor inhibitor(QDBusConnection::sessionBus(), noBus);
    // Asked and refused both ways, and again; failOnWarning sees any line written.
    for (int round = 0; round < 2; ++round) {
        inhibitor.setInhibited(true);
        QVERIFY(inhibitor.asking());
        QTRY_VERIFY_WITH_TIMEOUT(!inhibitor.asking(), answeredWithinMs);
        QVERIFY(!inhibitor.holds());
        inhibitor.setInhibited(false);
    }
}

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_dbus_sleep_inhibitor.moc"
