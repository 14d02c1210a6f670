#include "platform/x11_hotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

// Replies and errors from xcb are malloc'ed.
struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

constexpr std::uint32_t keysymNumLock = 0xff7f;
// The modifiers that tell hot keys apart: the lock keys and the keyboard group are ignored.
constexpr std::uint16_t significantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t *toolkitConnection()
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (gui == nullptr) {
        return nullptr;
    }
    auto *x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace

std::uint32_t KeysymForVirtualKey(unsigned virtualKey)
{
    if (virtualKey >= 0x41 && virtualKey <= 0x5A) {
        return virtualKey + 0x20; // XK_a .. XK_z
    }
    if (virtualKey >= 0x30 && virtualKey <= 0x39) {
        return virtualKey; // XK_0 .. XK_9
    }
    return 0;
}

std::uint16_t X11ModifierMask(unsigned modifiers)
{
    std::uint16_t mask = 0;
    if ((modifiers & hotkey_modifiers::alt) != 0) {
        mask |= XCB_MOD_MASK_1;
    }
    if ((modifiers & hotkey_modifiers::control) != 0) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if ((modifiers & hotkey_modifiers::shift) != 0) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if ((modifiers & hotkey_modifiers::win) != 0) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

X11HotKeys::X11HotKeys(Handler onHotKey, QObject *parent)
    : QObject(parent)
    , onHotKey_(std::move(onHotKey))
    , connection_(toolkitConnection())
{
    if (connection_ == nullptr) {
        return;
    }
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) {
        connection_ = nullptr;
        return;
    }
    root_ = screens.data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Answered while the names are interned; read when the first key is registered.
    requestKeyboardMap();
}

X11HotKeys::~X11HotKeys()
{
    if (connection_ == nullptr) {
        return;
    }
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    // Answers never read are dropped, or xcb would keep them for the life of the connection.
    if (keyboardMapRequests_) {
        xcb_discard_reply(connection_, keyboardMapRequests_->keyboardMapping);
        xcb_discard_reply(connection_, keyboardMapRequests_->modifierMapping);
    }
    for (const auto &expected : expectedAtoms_) {
        xcb_discard_reply(connection_, expected.second);
    }
    // The grabs belong to the toolkit's connection, which outlives this window: give them back
    // so that the keys do not stay taken for nothing.
    for (const Grab &grab : grabs_) {
        for (std::uint16_t mask : grab.grabbedMasks) {
            ungrab(grab.keycode, mask);
        }
    }
    xcb_flush(connection_);
}

int X11HotKeys::addAtom(const QByteArray &name)
{
    if (connection_ == nullptr || name.isEmpty()) {
        return 0;
    }
    xcb_intern_atom_cookie_t cookie{};
    const auto expected =
        std::find_if(expectedAtoms_.begin(), expectedAtoms_.end(),
                     [&name](const auto &request) { return request.first == name; });
    if (expected != expectedAtoms_.end()) {
        cookie.sequence = expected->second;
        expectedAtoms_.erase(expected);
    } else {
        cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()),
                                 name.constData());
    }
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? static_cast<int>(reply->atom) : 0;
}

void X11HotKeys::expectAtoms(const std::vector<QByteArray> &names)
{
    if (connection_ == nullptr) {
        return;
    }
    for (const QByteArray &name : names) {
        if (!name.isEmpty()) {
            expectedAtoms_.emplace_back(
                name, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()),
                                      name.constData())
                          .sequence);
        }
    }
}

void X11HotKeys::requestKeyboardMap()
{
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    keyboardMapRequests_ = KeyboardMapRequests{
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count))
            .sequence,
        xcb_get_modifier_mapping(connection_).sequence};
}

// The modifier that NumLock sets on this keyboard map.
std::uint16_t X11HotKeys::numLockMaskIn(const KeyboardMap &map,
                                        const xcb_get_modifier_mapping_reply_t *modifiers)
{
    const std::uint8_t numLock = keycodeIn(map, keysymNumLock);
    if (numLock != 0 && modifiers != nullptr) {
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < perModifier; ++k) {
                if (keycodes[modifier * perModifier + k] == numLock) {
                    return static_cast<std::uint16_t>(1U << modifier);
                }
            }
        }
    }
    return XCB_MOD_MASK_2; // where NumLock sits on nearly every keyboard map
}

const X11HotKeys::KeyboardMap &X11HotKeys::keyboardMap()
{
    if (keyboardMap_) {
        return *keyboardMap_;
    }
    if (!keyboardMapRequests_) {
        requestKeyboardMap();
    }
    const KeyboardMapRequests requests = *std::exchange(keyboardMapRequests_, std::nullopt);
    KeyboardMap map;
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    map.firstKeycode = setup->min_keycode;
    map.keycodeCount = setup->max_keycode - setup->min_keycode + 1;
    const XcbReply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping_cookie_t{requests.keyboardMapping}, nullptr));
    if (keyboard && keyboard->keysyms_per_keycode != 0) {
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
        map.keysymsPerKeycode = keyboard->keysyms_per_keycode;
        map.keysyms.assign(keysyms,
                           keysyms + xcb_get_keyboard_mapping_keysyms_length(keyboard.get()));
    }
    const XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping_cookie_t{requests.modifierMapping}, nullptr));
    map.numLockMask = numLockMaskIn(map, modifiers.get());
    keyboardMap_ = std::move(map);
    return *keyboardMap_;
}

std::uint8_t X11HotKeys::keycodeIn(const KeyboardMap &map, std::uint32_t keysym)
{
    const int total = static_cast<int>(map.keysyms.size());
    // The first column is the unshifted symbol; letters are matched in either case.
    const std::uint32_t upper = (keysym >= 0x61 && keysym <= 0x7a) ? keysym - 0x20 : keysym;
    for (int column = 0; column < map.keysymsPerKeycode; ++column) {
        for (int index = 0; index < map.keycodeCount; ++index) {
            const int at = index * map.keysymsPerKeycode + column;
            if (at < total && (map.keysyms[at] == keysym || map.keysyms[at] == upper)) {
                return static_cast<std::uint8_t>(map.firstKeycode + index);
            }
        }
    }
    return 0;
}

void X11HotKeys::ungrab(std::uint8_t keycode, std::uint16_t mask)
{
    xcb_ungrab_key(connection_, keycode, root_, mask);
}

bool X11HotKeys::registerHotKey(int id, unsigned modifiers, unsigned virtualKey)
{
    if (connection_ == nullptr) {
        return false;
    }
    const KeyboardMap &map = keyboardMap();
    const std::uint32_t keysym = KeysymForVirtualKey(virtualKey);
    const std::uint8_t keycode = keysym != 0 ? keycodeIn(map, keysym) : 0;
    if (keycode == 0) {
        return false;
    }
    const std::uint16_t base = X11ModifierMask(modifiers);
    const std::array<std::uint16_t, 4> variants{
        base, static_cast<std::uint16_t>(base | XCB_MOD_MASK_LOCK),
        static_cast<std::uint16_t>(base | map.numLockMask),
        static_cast<std::uint16_t>(base | XCB_MOD_MASK_LOCK | map.numLockMask)};
    // All four grabs go out together and are checked afterwards: one wait for the server
    // instead of four. owner_events false: the presses always come to the root window, also
    // while one of our own windows has the focus, so that the filter sees them in one place.
    std::array<xcb_void_cookie_t, 4> cookies{};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(connection_, 0, root_, variants[i], keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    Grab grab{id, keycode, base, {}};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookies[i]));
        if (!error) {
            grab.grabbedMasks.push_back(variants[i]);
        }
    }
    // Another client holds the plain combination: the hot key is not ours to take.
    const bool plainGrabbed = !grab.grabbedMasks.empty() && grab.grabbedMasks.front() == base;
    if (!plainGrabbed) {
        for (std::uint16_t mask : grab.grabbedMasks) {
            ungrab(keycode, mask);
        }
        xcb_flush(connection_);
        return false;
    }
    grabs_.push_back(std::move(grab));
    return true;
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
        keyboardMap_.reset(); // read again for the next key registered
        return false;
    }
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
        return false;
    }
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    if (press->event != root_) {
        return false;
    }
    const std::uint16_t modifiers = press->state & significantModifiers;
    for (const Grab &grab : grabs_) {
        if (grab.keycode == press->detail && grab.modifiers == modifiers) {
            if (onHotKey_) {
                onHotKey_(grab.id);
            }
            return true;
        }
    }
    return false;
}
