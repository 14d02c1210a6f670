#pragma once

#include <cstdint>

struct xcb_connection_t;

// A second client of the test's X server, as another program on the desktop would be: it can
// intern atoms and take key combinations before the player does.
class X11OtherClient {
public:
    X11OtherClient();
    ~X11OtherClient();
    X11OtherClient(const X11OtherClient &) = delete;
    X11OtherClient &operator=(const X11OtherClient &) = delete;

    [[nodiscard]] bool ok() const;
    // The atom of an existing name, 0 when the server has none.
    [[nodiscard]] std::uint32_t atom(const char *name) const;
    // The keycode whose unshifted symbol is keysym, 0 when none.
    [[nodiscard]] std::uint8_t keycodeOf(std::uint32_t keysym) const;
    // Grabs Ctrl+Shift (plus the extra modifier mask, a lock key for one) with the keycode on
    // the root window; false when refused.
    [[nodiscard]] bool grabCtrlShift(std::uint8_t keycode, std::uint16_t extraMask = 0) const;

private:
    xcb_connection_t *connection_;
};
