#include "support/x11_other_client.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

X11OtherClient::X11OtherClient()
    : connection_(xcb_connect(nullptr, nullptr))
{
}

X11OtherClient::~X11OtherClient()
{
    xcb_disconnect(connection_);
}

bool X11OtherClient::ok() const
{
    return xcb_connection_has_error(connection_) == 0;
}

std::uint32_t X11OtherClient::atom(const char *name) const
{
    auto *reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
}

std::uint8_t X11OtherClient::keycodeOf(std::uint32_t keysym) const
{
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto *reply = xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    std::uint8_t found = 0;
    if (reply != nullptr) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < count && found == 0; ++i) {
            if (syms[i * reply->keysyms_per_keycode] == keysym) {
                found = static_cast<std::uint8_t>(setup->min_keycode + i);
            }
        }
    }
    std::free(reply);
    return found;
}

bool X11OtherClient::grabCtrlShift(std::uint8_t keycode, std::uint16_t extraMask) const
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(
        connection_, 0, screen->root,
        static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | extraMask), keycode,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t *error = xcb_request_check(connection_, cookie);
    const bool granted = error == nullptr;
    std::free(error);
    return granted;
}
