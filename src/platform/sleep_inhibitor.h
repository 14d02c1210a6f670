#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

class QDBusPendingCallWatcher;

// Asks the desktop not to suspend on idle, and lets go again: the desktop portal's Inhibit
// (flag "suspend"; the request handle it answers with is closed to let go), else, where no
// portal answers, a "block" lock of logind for "idle:sleep" (a file descriptor, held while the
// lock holds and closed to let go). Every call is asynchronous: nothing waits for the bus
// while the program runs. An answer that comes after the lock was let go is let go at once.
// Without either service nothing happens and nothing is reported but a note in the log.
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    // Makes the connection to the bus that logind is on: asked for only when the portal did
    // not answer. The program's is the system bus; a test gives a private one.
    using BusMaker = std::function<QDBusConnection()>;

    explicit SleepInhibitor(QDBusConnection sessionBus, BusMaker systemBus = defaultSystemBus,
                            QObject *parent = nullptr);
    // Lets go as releaseAtExit does.
    ~SleepInhibitor() override;
    SleepInhibitor(const SleepInhibitor &) = delete;
    SleepInhibitor &operator=(const SleepInhibitor &) = delete;

    // On: a lock is asked for, unless one is held or asked for already. Off: what is held is
    // let go, and what is still asked for is let go when it comes.
    void setInhibited(bool on);
    // A lock is held now (from the portal or from logind).
    [[nodiscard]] bool holds() const { return !portalHandle_.isEmpty() || logindLock_ >= 0; }
    // A request is on its way and not answered yet.
    [[nodiscard]] bool asking() const { return asking_; }

    // The program ends: a lock held is let go, and the portal is given up to a second to hear
    // of it (the program's process may end right after).
    void releaseAtExit();

    static QDBusConnection defaultSystemBus();

private:
    void askPortal();
    void askLogind();
    void portalAnswered(QDBusPendingCallWatcher *watcher);
    void logindAnswered(QDBusPendingCallWatcher *watcher);
    // Lets go of what is held when it is no longer wanted.
    void settle();
    void closePortalRequest(bool waitForIt);
    void closeLogindLock();

    QDBusConnection sessionBus_;
    BusMaker systemBus_;
    bool wanted_ = false;
    // A request is on its way (to the portal or to logind).
    bool asking_ = false;
    QString portalHandle_;
    int logindLock_ = -1;
};
