#include "support/fake_portal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

FakePortal::FakePortal(QDBusConnection bus)
    : bus_(std::move(bus))
{
    RegisterPortalShortcutTypes();
    new FakePortalShortcutsAdaptor(this);
    new FakePortalRegistryAdaptor(this);
}

FakePortal::~FakePortal()
{
    if (published_) {
        bus_.unregisterObject(portalPath);
        bus_.unregisterService(portalService);
    }
}

bool FakePortal::publish()
{
    published_ = bus_.registerObject(portalPath, this, QDBusConnection::ExportAdaptors) &&
                 bus_.registerService(portalService);
    return published_;
}

QString FakePortal::requestPath(const QVariantMap &options) const
{
    QString sender = message().service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(sender, options.value(QStringLiteral("handle_token")).toString());
}

void FakePortal::respondLater(const QString &requestPath, uint response, const QVariantMap &results)
{
    // As a real portal does: the call returns first, the answer follows as a signal.
    QTimer::singleShot(0, this, [this, requestPath, response, results] {
        QDBusMessage signal = QDBusMessage::createSignal(
            requestPath, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        signal << response << results;
        if (bus_.send(signal)) {
            ++responsesSent;
        }
    });
}

QDBusObjectPath FakePortal::createSession(const QVariantMap &options)
{
    calls.append(QStringLiteral("CreateSession"));
    ++sessionsCreated;
    QString sender = message().service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    sessionHandle =
        QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
            .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
    const QString path = requestPath(options);
    // The session handle comes back as a string, as the portal documents it.
    respondLater(path, 0, {{QStringLiteral("session_handle"), sessionHandle}});
    return QDBusObjectPath(path);
}

QDBusObjectPath FakePortal::bindShortcuts(const QDBusObjectPath &session,
                                          const QList<PortalShortcut> &shortcuts,
                                          const QVariantMap &options)
{
    calls.append(QStringLiteral("BindShortcuts"));
    boundShortcuts = shortcuts;
    const QString path = requestPath(options);
    switch (bindAnswer) {
    case BindAnswer::AtOnce:
        break;
    case BindAnswer::Held:
        heldBindAnswer_ = [this, session, shortcuts, path] {
            answerBind(session, shortcuts, path);
        };
        return QDBusObjectPath(path);
    case BindAnswer::Leave:
        // After the call's reply has gone out.
        QTimer::singleShot(0, this, &FakePortal::leave);
        return QDBusObjectPath(path);
    }
    answerBind(session, shortcuts, path);
    return QDBusObjectPath(path);
}

void FakePortal::answerHeldBind()
{
    if (const std::function<void()> answer = std::exchange(heldBindAnswer_, {})) {
        answer();
    }
}

void FakePortal::leave()
{
    heldBindAnswer_ = {};
    if (std::exchange(published_, false)) {
        bus_.unregisterObject(portalPath);
        bus_.unregisterService(portalService);
    }
    // The connection closes once nothing holds it any more.
    const QString name = bus_.name();
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

void FakePortal::answerBind(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                            const QString &path)
{
    if (session.path() != sessionHandle || bindResponse != 0) {
        respondLater(path, bindResponse != 0 ? bindResponse : 2, {});
        return;
    }
    QList<PortalShortcut> granted;
    for (const PortalShortcut &shortcut : shortcuts) {
        if (!grant || grant(shortcut.id)) {
            granted.append({shortcut.id,
                            {{QStringLiteral("description"),
                              shortcut.properties.value(QStringLiteral("description"))},
                             {QStringLiteral("trigger_description"),
                              shortcut.properties.value(QStringLiteral("preferred_trigger"))}}});
        }
    }
    respondLater(path, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(granted)}});
}

void FakePortal::registerApplication(const QString &applicationId)
{
    calls.append(QStringLiteral("Register"));
    registeredApplications.append(applicationId);
}

void FakePortal::activate(const QString &shortcutId)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        portalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
        QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(sessionHandle)) << shortcutId << qulonglong(1000)
           << QVariantMap();
    bus_.send(signal);
}

FakePortalShortcutsAdaptor::FakePortalShortcutsAdaptor(FakePortal *portal)
    : QDBusAbstractAdaptor(portal)
    , portal_(portal)
{
}

QDBusObjectPath FakePortalShortcutsAdaptor::CreateSession(const QVariantMap &options)
{
    return portal_->createSession(options);
}

QDBusObjectPath FakePortalShortcutsAdaptor::BindShortcuts(const QDBusObjectPath &session,
                                                          const QList<PortalShortcut> &shortcuts,
                                                          const QString &,
                                                          const QVariantMap &options)
{
    return portal_->bindShortcuts(session, shortcuts, options);
}

FakePortalRegistryAdaptor::FakePortalRegistryAdaptor(FakePortal *portal)
    : QDBusAbstractAdaptor(portal)
    , portal_(portal)
{
}

void FakePortalRegistryAdaptor::Register(const QString &applicationId, const QVariantMap &)
{
    portal_->registerApplication(applicationId);
}
