#pragma once

#include "platform/hot_keys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct xcb_connection_t;
struct xcb_get_modifier_mapping_reply_t;

// The keysym of a virtual-key code: the letters 0x41..0x5A and the digits 0x30..0x39 become
// their lower-case X keysyms; anything else has none (0).
[[nodiscard]] std::uint32_t KeysymForVirtualKey(unsigned virtualKey);

// The X modifier mask for hot-key modifier flags (alt → Mod1, win → Mod4).
[[nodiscard]] std::uint16_t X11ModifierMask(unsigned modifiers);

// System-wide hot keys on an X11 display. A hot key is a passive key grab on the root window,
// made on the toolkit's own connection so that the key presses arrive through its event
// reader; a native event filter turns each press of a grabbed key into a call of the handler
// with the hot key's identifier. Names are interned in the X server's atom table, which every
// client shares and which keeps a name's atom for the life of the server.
//
// Without an X11 display (the offscreen platform, a Wayland session without XWayland) every
// operation is a quiet no-op: atoms are 0 and nothing is registered.
class X11HotKeys final : public QObject, public QAbstractNativeEventFilter, public HotKeys {
    Q_OBJECT
public:
    explicit X11HotKeys(Handler onHotKey, QObject *parent = nullptr);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys &) = delete;
    X11HotKeys &operator=(const X11HotKeys &) = delete;

    // True when the application runs on an X11 display.
    [[nodiscard]] bool available() const { return connection_ != nullptr; }

    // The atom of the name (created when the server has none yet); 0 without X11 or on failure.
    [[nodiscard]] int addAtom(const QByteArray &name) override;
    // Asks the server for the atoms of these names all at once, so that the addAtom calls that
    // follow find their answers waiting: one wait for the server instead of one per name.
    void expectAtoms(const std::vector<QByteArray> &names) override;

    // Grabs the key with the modifiers (hotkey_modifiers flags), also with CapsLock and NumLock
    // on, so that the hot key works whatever the lock keys are. Returns false, leaving nothing
    // grabbed, when another client holds the combination already, when the key has no keycode
    // on this keyboard, or without X11. Registering the same id again adds a second key.
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;

    // Key presses only: releases and auto-repeat releases are not hot-key messages.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        int id;
        std::uint8_t keycode;
        std::uint16_t modifiers;
        std::vector<std::uint16_t> grabbedMasks;
    };

    // The keyboard map as the server last gave it: read once for all the keys registered
    // together, and read again after the server reports a change of the map.
    struct KeyboardMap {
        std::uint8_t firstKeycode = 0;
        int keycodeCount = 0;
        int keysymsPerKeycode = 0;
        std::vector<std::uint32_t> keysyms;
        std::uint16_t numLockMask = 0;
    };

    // The requests for the keyboard and modifier maps, sent together; their answers are read
    // when the first key is registered.
    struct KeyboardMapRequests {
        unsigned keyboardMapping;
        unsigned modifierMapping;
    };

    void requestKeyboardMap();
    const KeyboardMap &keyboardMap();
    [[nodiscard]] static std::uint8_t keycodeIn(const KeyboardMap &map, std::uint32_t keysym);
    [[nodiscard]] static std::uint16_t
    numLockMaskIn(const KeyboardMap &map, const xcb_get_modifier_mapping_reply_t *modifiers);
    void ungrab(std::uint8_t keycode, std::uint16_t mask);

    Handler onHotKey_;
    xcb_connection_t *connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::vector<Grab> grabs_;
    std::optional<KeyboardMap> keyboardMap_;
    std::optional<KeyboardMapRequests> keyboardMapRequests_;
    // Atom requests sent ahead by expectAtoms, by name, with their sequence numbers.
    std::vector<std::pair<QByteArray, unsigned>> expectedAtoms_;
};
