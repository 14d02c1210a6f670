#include "platform/portal_hot_keys.h"

#include "core/log.h"
#include "platform/x11_hotkeys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPortal, "brisvane.portal")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString registryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");
// The desktop entry's name: how the desktop tells which program asks for the shortcuts.
const QString applicationId = QStringLiteral("brisvane");
constexpr uint responseSuccess = 0;

// A request's object path is known before the call: the caller's unique bus name without its
// ':' and with '.' as '_', then the token that the caller chose.
QString requestPathFor(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// A value of a results dictionary that is an object path, sent by some portals as a string.
QString objectPathText(const QVariant &value)
{
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

QList<PortalShortcut> shortcutsIn(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        return qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    }
    return value.value<QList<PortalShortcut>>();
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void RegisterPortalShortcutTypes()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

QString PortalTrigger(unsigned modifiers, unsigned virtualKey)
{
    const std::uint32_t keysym = KeysymForVirtualKey(virtualKey);
    if (keysym == 0) {
        return {};
    }
    QStringList parts;
    // The notation's modifier names, in its usual order.
    if ((modifiers & hotkey_modifiers::control) != 0) {
        parts.append(QStringLiteral("CTRL"));
    }
    if ((modifiers & hotkey_modifiers::alt) != 0) {
        parts.append(QStringLiteral("ALT"));
    }
    if ((modifiers & hotkey_modifiers::shift) != 0) {
        parts.append(QStringLiteral("SHIFT"));
    }
    if ((modifiers & hotkey_modifiers::win) != 0) {
        parts.append(QStringLiteral("LOGO"));
    }
    // The letters' and digits' keysym names are the characters themselves.
    parts.append(QString(QChar(static_cast<char16_t>(keysym))));
    return parts.join(QLatin1Char('+'));
}

PortalHotKeys::PortalHotKeys(QDBusConnection bus, Handler onHotKey,
                             QHash<QByteArray, QString> descriptions, FallbackFactory makeFallback,
                             QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , onHotKey_(std::move(onHotKey))
    , descriptions_(std::move(descriptions))
    , makeFallback_(std::move(makeFallback))
{
    RegisterPortalShortcutTypes();
    settleDeadline_ = new QTimer(this);
    settleDeadline_->setSingleShot(true);
    settleDeadline_->setInterval(settleTimeoutMs);
    connect(settleDeadline_, &QTimer::timeout, this, [this] {
        if (state_ == State::Starting) {
            Log::note(lcPortal()) << "the shortcuts portal has not bound the keys in time";
            fallBack();
        }
    });
    // After the caller has had the chance to connect to settled().
    QTimer::singleShot(0, this, &PortalHotKeys::start);
}

PortalHotKeys::~PortalHotKeys() = default;

int PortalHotKeys::addAtom(const QByteArray &name)
{
    qsizetype index = names_.indexOf(name);
    if (index < 0) {
        names_.append(name);
        index = names_.size() - 1;
    }
    return static_cast<int>(index) + 1;
}

bool PortalHotKeys::registerHotKey(int id, unsigned modifiers, unsigned virtualKey)
{
    if (id < 1 || id > names_.size() || PortalTrigger(modifiers, virtualKey).isEmpty()) {
        return false;
    }
    const Registration registration{id, names_.at(id - 1), modifiers, virtualKey};
    registrations_.append(registration);
    if (state_ == State::FellBack) {
        registerOnFallback(registration);
    } else {
        scheduleBinding();
    }
    return true;
}

void PortalHotKeys::start()
{
    if (!bus_.isConnected()) {
        fallBack();
        return;
    }
    settleDeadline_->start();
    // A portal that ends (or crashes) takes its shortcuts with it.
    auto *watcher = new QDBusServiceWatcher(portalService, bus_,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &PortalHotKeys::onPortalLeft);
    // A program that is not sandboxed tells the portal which desktop entry it is, where the
    // portal has the means to be told; an older portal has not, and goes by the process.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        portalService, portalPath, registryInterface, QStringLiteral("Register"));
    registration << applicationId << QVariantMap();
    whenAnswered(registration, [this](bool) { askForTheInterface(); });
}

void PortalHotKeys::askForTheInterface()
{
    QDBusMessage versionCall = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    versionCall << shortcutsInterface << QStringLiteral("version");
    whenAnswered(versionCall, [this](bool answered) {
        if (answered) {
            createSession();
        } else {
            fallBack(); // no portal, or one without global shortcuts
        }
    });
}

void PortalHotKeys::whenAnswered(const QDBusMessage &call, std::function<void(bool)> then)
{
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [then = std::move(then)](QDBusPendingCallWatcher *answer) {
                answer->deleteLater();
                then(!answer->isError());
            });
}

void PortalHotKeys::request(const QString &method, const QVariantList &arguments,
                            const QString &token,
                            std::function<void(uint response, const QVariantMap &results)> onAnswer)
{
    requestPath_ = requestPathFor(bus_, token);
    onAnswer_ = std::move(onAnswer);
    bus_.connect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(QDBusMessage)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
            answer->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *answer;
            if (reply.isError()) {
                Log::note(lcPortal())
                    << "the shortcuts portal refused a call:" << reply.error().message();
                cancelRequest();
                fallBack();
                return;
            }
            // An older portal may make the request object under another path.
            const QString path = reply.value().path();
            if (path != requestPath_ && onAnswer_) {
                bus_.disconnect(portalService, requestPath_, requestInterface,
                                QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
                requestPath_ = path;
                bus_.connect(portalService, requestPath_, requestInterface,
                             QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
            }
        });
}

void PortalHotKeys::onResponse(const QDBusMessage &message)
{
    if (message.path() != requestPath_ || !onAnswer_) {
        return;
    }
    bus_.disconnect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(QDBusMessage)));
    const QVariantList arguments = message.arguments();
    const uint response = arguments.value(0).toUInt();
    QVariantMap results;
    if (arguments.size() > 1) {
        arguments.at(1).value<QDBusArgument>() >> results;
    }
    auto onAnswer = std::exchange(onAnswer_, {});
    onAnswer(response, results);
}

void PortalHotKeys::createSession()
{
    const QString token = QStringLiteral("brisvane_%1").arg(++requestCount_);
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), applicationId}};
    request(QStringLiteral("CreateSession"), {options}, token,
            [this](uint response, const QVariantMap &results) {
                sessionHandle_ = objectPathText(results.value(QStringLiteral("session_handle")));
                if (response != responseSuccess || sessionHandle_.isEmpty()) {
                    fallBack();
                    return;
                }
                bus_.connect(portalService, portalPath, shortcutsInterface,
                             QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
                if (!registrations_.isEmpty()) {
                    bindShortcuts();
                }
            });
}

void PortalHotKeys::scheduleBinding()
{
    if (bindingScheduled_) {
        return;
    }
    bindingScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        bindingScheduled_ = false;
        if (!sessionHandle_.isEmpty() && state_ == State::Starting && !onAnswer_) {
            bindShortcuts();
        }
    });
}

void PortalHotKeys::bindShortcuts()
{
    QList<PortalShortcut> shortcuts;
    for (const Registration &registration : std::as_const(registrations_)) {
        shortcuts.append({QString::fromLatin1(registration.name),
                          {{QStringLiteral("description"), descriptions_.value(registration.name)},
                           {QStringLiteral("preferred_trigger"),
                            PortalTrigger(registration.modifiers, registration.virtualKey)}}});
    }
    const QString token = QStringLiteral("brisvane_%1").arg(++requestCount_);
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(sessionHandle_)), QVariant::fromValue(shortcuts),
             QString(), options},
            token, [this](uint response, const QVariantMap &results) {
                if (response != responseSuccess) {
                    // The user said no, or the desktop could not ask: the X11 grabs then.
                    fallBack();
                    return;
                }
                for (const PortalShortcut &shortcut :
                     shortcutsIn(results.value(QStringLiteral("shortcuts")))) {
                    granted_.insert(shortcut.id);
                }
                takeOverFromFallback();
                state_ = State::Bound;
                settleDeadline_->stop();
                Q_EMIT settled();
            });
}

void PortalHotKeys::onActivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || objectPathText(arguments.at(0)) != sessionHandle_) {
        return;
    }
    const QString shortcutId = arguments.at(1).toString();
    if (granted_.count(shortcutId) == 0) {
        return;
    }
    const qsizetype index = names_.indexOf(shortcutId.toLatin1());
    if (index >= 0 && onHotKey_) {
        onHotKey_(static_cast<int>(index) + 1);
    }
}

void PortalHotKeys::onPortalLeft()
{
    // Whatever it bound or was asked is gone with it.
    cancelRequest();
    bus_.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"),
                    this, SLOT(onActivated(QDBusMessage)));
    sessionHandle_.clear();
    granted_.clear();
    if (state_ == State::Bound) {
        Log::note(lcPortal()) << "the shortcuts portal left the bus";
        state_ = State::Starting;
    }
    fallBack();
}

void PortalHotKeys::cancelRequest()
{
    if (!onAnswer_) {
        return;
    }
    bus_.disconnect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(QDBusMessage)));
    onAnswer_ = {};
}

// The portal granted the keys after the fallback had taken them: the grabs are let go, so that
// a press is not delivered twice (under XWayland a grab still sees keys while the window has
// the focus).
void PortalHotKeys::takeOverFromFallback()
{
    fallback_.reset();
    fallbackIds_.clear();
}

void PortalHotKeys::fallBack()
{
    if (state_ == State::FellBack) {
        return;
    }
    state_ = State::FellBack;
    settleDeadline_->stop();
    fallback_ = makeFallback_([this](int fallbackId) {
        const auto ours = fallbackIds_.constFind(fallbackId);
        if (ours != fallbackIds_.constEnd() && onHotKey_) {
            onHotKey_(ours.value());
        }
    });
    if (fallback_) {
        fallback_->expectAtoms(std::vector<QByteArray>(names_.cbegin(), names_.cend()));
        for (const Registration &registration : std::as_const(registrations_)) {
            registerOnFallback(registration);
        }
        // Said once the grabs are answered: from here on the keys work as in an X11 session.
        Log::note(lcPortal()) << "the hot keys are grabbed on the X server instead";
    }
    Q_EMIT settled();
}

void PortalHotKeys::registerOnFallback(const Registration &registration)
{
    if (!fallback_) {
        return;
    }
    const int fallbackId = fallback_->addAtom(registration.name);
    if (fallbackId == 0) {
        return;
    }
    fallbackIds_.insert(fallbackId, registration.id);
    fallback_->registerHotKey(fallbackId, registration.modifiers, registration.virtualKey);
}
