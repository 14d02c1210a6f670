#include "support/fake_inhibit_portal.h"

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestsPath = QStringLiteral("/org/freedesktop/portal/desktop/request");

} // namespace

FakeInhibitPortal::FakeInhibitPortal(QDBusConnection bus)
    : bus_(std::move(bus))
{
    new FakeInhibitAdaptor(this);
}

FakeInhibitPortal::~FakeInhibitPortal()
{
    if (published_) {
        bus_.unregisterObject(requestsPath, QDBusConnection::UnregisterTree);
        bus_.unregisterObject(portalPath);
        bus_.unregisterService(portalService);
    }
}

bool FakeInhibitPortal::publish()
{
    published_ = bus_.registerObject(portalPath, this, QDBusConnection::ExportAdaptors) &&
                 bus_.registerVirtualObject(requestsPath, &requests_, QDBusConnection::SubPath) &&
                 bus_.registerService(portalService);
    return published_;
}

QStringList FakeInhibitPortal::active() const
{
    QStringList handles = answered_;
    handles.removeIf([this](const QString &handle) { return closed.contains(handle); });
    return handles;
}

QDBusObjectPath FakeInhibitPortal::inhibit(const QString &window, uint flags,
                                           const QVariantMap &options)
{
    QString sender = message().service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle =
        QStringLiteral("%1/%2/inhibit%3").arg(requestsPath, sender).arg(inhibitions.size() + 1);
    inhibitions.append({window, flags, options, handle});
    if (holdAnswers) {
        setDelayedReply(true);
        heldReplies_.append(message().createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        return {};
    }
    answered_.append(handle);
    return QDBusObjectPath(handle);
}

void FakeInhibitPortal::answerHeld()
{
    for (const QDBusMessage &reply : std::exchange(heldReplies_, {})) {
        answered_.append(reply.arguments().constFirst().value<QDBusObjectPath>().path());
        bus_.send(reply);
    }
}

bool FakeInhibitPortal::Requests::handleMessage(const QDBusMessage &message,
                                                const QDBusConnection &bus)
{
    if (message.interface() != QStringLiteral("org.freedesktop.portal.Request") ||
        message.member() != QStringLiteral("Close")) {
        return false;
    }
    portal_.closed.append(message.path());
    QDBusConnection(bus).send(message.createReply());
    return true;
}

FakeInhibitAdaptor::FakeInhibitAdaptor(FakeInhibitPortal *portal)
    : QDBusAbstractAdaptor(portal)
    , portal_(portal)
{
}

QDBusObjectPath FakeInhibitAdaptor::Inhibit(const QString &window, uint flags,
                                            const QVariantMap &options)
{
    return portal_->inhibit(window, flags, options);
}
