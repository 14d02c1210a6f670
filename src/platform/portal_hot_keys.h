#pragma once

#include "platform/hot_keys.h"

#include <QDBusConnection>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QDBusArgument;
class QDBusMessage;
class QTimer;

// One shortcut as the portal carries it: an identifier and its properties ("description",
// "preferred_trigger" when binding; "trigger_description" in the answer).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcut)
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);
// Makes PortalShortcut and lists of it known to the bus marshalling (a(sa{sv})).
void RegisterPortalShortcutTypes();

// The trigger of a combination in the desktop's shortcut notation ("CTRL+SHIFT+b"): the
// modifiers by name, then the key's keysym name. Empty for a key that has no such name.
[[nodiscard]] QString PortalTrigger(unsigned modifiers, unsigned virtualKey);

// Hot keys through the desktop's global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts
// on the session bus), for Wayland sessions, where an X11 key grab only sees keys while one of
// the program's own windows has the focus.
//
// The portal works by request and response: a session is created, then the shortcuts are bound
// in one request (the desktop may ask the user to confirm them), and the answer names the
// shortcuts that were granted. A shortcut that was not granted is skipped silently. Nothing
// here waits for the portal: every call goes out and its answer comes back through the event
// loop, so a slow or absent portal never holds up the window.
//
// Where the portal cannot give the keys (no portal on the bus, a portal without global
// shortcuts, a refused or failed request, a portal that leaves the bus, even after it bound
// them) the registrations made so far, and any made later, go to the fallback backend instead
// (the X11 grabs), under the same identifiers. A portal that has not bound the keys within
// settleTimeoutMs gets the same: the program is never left without keys while a portal hangs.
// Its answer is still listened for, since the desktop may be asking the user to confirm the
// shortcuts: when it grants them after all, the portal takes the keys over from the fallback.
class PortalHotKeys final : public QObject, public HotKeys {
    Q_OBJECT
public:
    static constexpr int settleTimeoutMs = 3000;

    using FallbackFactory = std::function<std::unique_ptr<HotKeys>(Handler)>;

    // descriptions: what each name does, as the desktop shows it to the user.
    PortalHotKeys(QDBusConnection bus, Handler onHotKey, QHash<QByteArray, QString> descriptions,
                  FallbackFactory makeFallback, QObject *parent = nullptr);
    ~PortalHotKeys() override;

    // Identifiers 1, 2, … in the order the names are first asked for.
    [[nodiscard]] int addAtom(const QByteArray &name) override;
    // Queued and bound together with the others registered in the same event-loop round.
    // False only when the key has no name in the desktop's notation.
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;

    enum class State { Starting, Bound, FellBack };
    [[nodiscard]] State state() const { return state_; }

Q_SIGNALS:
    // The portal bound the keys, or the keys went to the fallback; once more when a portal that
    // was waited for grants them after all, or when the portal that had them leaves.
    void settled();

private Q_SLOTS:
    void onResponse(const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);
    void onPortalLeft();

private:
    struct Registration {
        int id;
        QByteArray name;
        unsigned modifiers;
        unsigned virtualKey;
    };

    void start();
    void askForTheInterface();
    // Sends a call and tells, once it is answered, whether it succeeded.
    void whenAnswered(const QDBusMessage &call, std::function<void(bool succeeded)> then);
    void createSession();
    void scheduleBinding();
    void bindShortcuts();
    // Sends a portal call whose answer comes as a Response signal of a request object; the
    // signal is listened for before the call goes out, so that no answer can be missed.
    void request(const QString &method, const QVariantList &arguments, const QString &token,
                 std::function<void(uint response, const QVariantMap &results)> onAnswer);
    void cancelRequest();
    void fallBack();
    void takeOverFromFallback();
    void registerOnFallback(const Registration &registration);

    QDBusConnection bus_;
    Handler onHotKey_;
    QHash<QByteArray, QString> descriptions_;
    FallbackFactory makeFallback_;
    State state_ = State::Starting;

    QList<QByteArray> names_;
    QList<Registration> registrations_;
    bool bindingScheduled_ = false;
    QString sessionHandle_;
    std::set<QString> granted_;
    // The request being answered: its object path and what to do with the answer.
    QString requestPath_;
    std::function<void(uint, const QVariantMap &)> onAnswer_;
    int requestCount_ = 0;
    QTimer *settleDeadline_ = nullptr;

    std::unique_ptr<HotKeys> fallback_;
    // Fallback identifier → ours.
    QHash<int, int> fallbackIds_;
};
