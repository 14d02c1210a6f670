#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop portal's Inhibit interface, written for the tests: it owns
// org.freedesktop.portal.Desktop on the bus it is given, answers Inhibit with a request handle
// (an object path under .../desktop/request/) and takes Close on that handle as the release.
// What it was asked is kept for the tests to read.
class FakeInhibitPortal : public QObject, public QDBusContext {
    Q_OBJECT
public:
    explicit FakeInhibitPortal(QDBusConnection bus);
    ~FakeInhibitPortal() override;
    FakeInhibitPortal(const FakeInhibitPortal &) = delete;
    FakeInhibitPortal &operator=(const FakeInhibitPortal &) = delete;

    // Owns the name and publishes the objects; false when that failed.
    [[nodiscard]] bool publish();

    struct Inhibition {
        QString window;
        uint flags = 0;
        QVariantMap options;
        QString handle;
    };
    // Every Inhibit asked for, in order.
    QList<Inhibition> inhibitions;
    // The handles closed, in order.
    QStringList closed;
    // The handles answered and not closed.
    [[nodiscard]] QStringList active() const;

    // Inhibit is answered only when answerHeld() is called: a portal slow to answer.
    bool holdAnswers = false;
    void answerHeld();

    // Called by the adaptor.
    QDBusObjectPath inhibit(const QString &window, uint flags, const QVariantMap &options);

private:
    // The request handles: Close on any of them.
    class Requests : public QDBusVirtualObject {
    public:
        explicit Requests(FakeInhibitPortal &portal)
            : portal_(portal)
        {
        }
        QString introspect(const QString &) const override { return {}; }
        bool handleMessage(const QDBusMessage &message, const QDBusConnection &bus) override;

    private:
        FakeInhibitPortal &portal_;
    };

    QDBusConnection bus_;
    Requests requests_{*this};
    bool published_ = false;
    QStringList answered_;
    QList<QDBusMessage> heldReplies_;
};

class FakeInhibitAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakeInhibitAdaptor(FakeInhibitPortal *portal);
    [[nodiscard]] uint version() const { return 3; }

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString &window, uint flags, const QVariantMap &options);

private:
    FakeInhibitPortal *portal_;
};
