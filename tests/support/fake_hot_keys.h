#pragma once

#include "platform/hot_keys.h"

#include <QByteArray>
#include <QList>
#include <QSet>

// Hot keys for the tests: identifiers given out from 501 on, so that only a comparison with
// the identifiers the window keeps can match them; registrations are recorded, and a press of
// a registered name reaches the window as a key press of the desktop would.
class FakeHotKeys final : public HotKeys {
public:
    explicit FakeHotKeys(Handler onHotKey)
        : onHotKey_(std::move(onHotKey))
    {
    }

    struct Registration {
        int id;
        unsigned modifiers;
        unsigned virtualKey;
        friend bool operator==(const Registration &, const Registration &) = default;
    };

    [[nodiscard]] int addAtom(const QByteArray &name) override
    {
        if (!names_.contains(name)) {
            names_.append(name);
        }
        return idOf(name);
    }
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override
    {
        const QByteArray name = nameOf(id);
        if (name.isEmpty() || refused.contains(name)) {
            return false;
        }
        registrations.append({id, modifiers, virtualKey});
        return true;
    }

    // Presses the key registered under the name; false when none is.
    bool press(const QByteArray &name)
    {
        const int id = idOf(name);
        for (const Registration &registration : registrations) {
            if (registration.id == id) {
                onHotKey_(id);
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] int idOf(const QByteArray &name) const
    {
        const qsizetype index = names_.indexOf(name);
        return index < 0 ? 0 : 501 + static_cast<int>(index);
    }
    [[nodiscard]] QByteArray nameOf(int id) const { return names_.value(id - 501); }

    // Names whose registration the desktop refuses (another program holds the key).
    QSet<QByteArray> refused;
    QList<Registration> registrations;

private:
    Handler onHotKey_;
    QList<QByteArray> names_;
};
