#pragma once

#include "platform/portal_hot_keys.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// A desktop's global-shortcuts portal, written for the tests: it owns
// org.freedesktop.portal.Desktop on the bus it is given, answers CreateSession and
// BindShortcuts with the request/response pattern (a Response signal from the request's
// object), and emits Activated when told to. What it was asked is kept for the tests to read.
class FakePortal : public QObject, public QDBusContext {
    Q_OBJECT
public:
    explicit FakePortal(QDBusConnection bus);
    ~FakePortal() override;

    // Owns the name and publishes the object; false when that failed.
    [[nodiscard]] bool publish();

    // The answer to BindShortcuts: 0 granted, 1 refused by the user. grant: which of the
    // shortcuts asked for come back as granted (all when unset).
    uint bindResponse = 0;
    std::function<bool(const QString &id)> grant;
    // How BindShortcuts is answered: at once; only when answerHeldBind() is called (a desktop
    // whose confirmation dialog waits for the user, or a portal that hangs: then never); or
    // not at all, the portal leaving the bus right after the call returned.
    enum class BindAnswer { AtOnce, Held, Leave };
    BindAnswer bindAnswer = BindAnswer::AtOnce;
    // Sends the answer that BindAnswer::Held kept back.
    void answerHeldBind();
    // The portal leaves the bus as its process ending does: its connection closes, and the
    // name with it.
    void leave();

    // Sends Activated for a shortcut of the session last created.
    void activate(const QString &shortcutId);

    QStringList registeredApplications;
    int sessionsCreated = 0;
    QString sessionHandle;
    QList<PortalShortcut> boundShortcuts;
    // Response signals sent (each request's answer).
    int responsesSent = 0;
    // Every method called, by name, in order.
    QStringList calls;

    // Called by the adaptor.
    QDBusObjectPath createSession(const QVariantMap &options);
    QDBusObjectPath bindShortcuts(const QDBusObjectPath &session,
                                  const QList<PortalShortcut> &shortcuts,
                                  const QVariantMap &options);
    void registerApplication(const QString &applicationId);

private:
    QString requestPath(const QVariantMap &options) const;
    void respondLater(const QString &requestPath, uint response, const QVariantMap &results);
    void answerBind(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                    const QString &requestPath);

    QDBusConnection bus_;
    bool published_ = false;
    std::function<void()> heldBindAnswer_;
};

class FakePortalShortcutsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakePortalShortcutsAdaptor(FakePortal *portal);
    [[nodiscard]] uint version() const { return 1; }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options);
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session,
                                  const QList<PortalShortcut> &shortcuts,
                                  const QString &parentWindow, const QVariantMap &options);

Q_SIGNALS:
    void Activated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp,
                   const QVariantMap &options);

private:
    FakePortal *portal_;
};

class FakePortalRegistryAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.host.portal.Registry")
public:
    explicit FakePortalRegistryAdaptor(FakePortal *portal);

public Q_SLOTS:
    void Register(const QString &applicationId, const QVariantMap &options);

private:
    FakePortal *portal_;
};
