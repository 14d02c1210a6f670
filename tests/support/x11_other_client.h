#pragma once

#include <QByteArray>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;
struct _XDisplay;

// The mouse pointer that the X server shows on the screen at one moment.
struct ScreenPointer {
    QImage image; // premultiplied ARGB, the pointer's own size
    QPoint hotSpot;
    // The name that the pointer was given by the program that made it (a themed pointer's
    // name, such as "left_ptr"); empty when it has none.
    QByteArray name;
};

// A second client of the test's X server, as another program on the desktop would be: it can
// intern atoms and take key combinations before the player does, and it sees the windows as
// the server holds them (mapped or not, where on the screen), whatever the toolkit believes.
class X11OtherClient {
public:
    // Connects to the display given by its name (":99"), or to $DISPLAY when none is given.
    explicit X11OtherClient(const char *display = nullptr);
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
    // Another client holds Ctrl+Shift with the keycode: a grab of it is refused. A grab that
    // succeeds is released at once, so that asking again and again takes the key from no one.
    [[nodiscard]] bool ctrlShiftHeldElsewhere(std::uint8_t keycode) const;

    // The window's map state as the server reports it.
    enum class MapState { Unmapped, Unviewable, Viewable, NoSuchWindow };
    [[nodiscard]] MapState mapState(std::uint32_t window) const;
    // Shown on the screen: mapped, and so are all its ancestors.
    [[nodiscard]] bool isViewable(std::uint32_t window) const
    {
        return mapState(window) == MapState::Viewable;
    }
    // The window's area (inside its border) in screen coordinates; none when it is gone.
    [[nodiscard]] std::optional<QRect> screenGeometry(std::uint32_t window) const;
    // The area of the window with the frame the window manager put around it (the ancestor just
    // below the root window); the window's own area where it has no frame.
    [[nodiscard]] std::optional<QRect> frameGeometry(std::uint32_t window) const;
    // The frame the window manager announces for the window (_NET_FRAME_EXTENTS); none when
    // it announces none.
    [[nodiscard]] std::optional<QMargins> frameExtents(std::uint32_t window) const;
    // The parent window; 0 when the window is gone or is the root.
    [[nodiscard]] std::uint32_t parentOf(std::uint32_t window) const;
    [[nodiscard]] std::uint32_t rootWindow() const;
    [[nodiscard]] QSize screenSize() const;
    // The first window in the tree below the root whose title (_NET_WM_NAME, else WM_NAME) is
    // exactly the text; 0 when none.
    [[nodiscard]] std::uint32_t findWindowTitled(const QByteArray &title) const;
    // A top-level window of the process that the window manager manages (_NET_CLIENT_LIST),
    // with exactly this title, and on the screen; 0 when there is none.
    [[nodiscard]] std::uint32_t shownWindowOf(qint64 pid, const QByteArray &title) const;
    // Asks the window's program to close it, as the close button of its title bar does
    // (WM_DELETE_WINDOW). False when the request could not be sent.
    bool requestClose(std::uint32_t window) const;
    // Sends the window manager's ping (_NET_WM_PING) and waits for the program's answer, at
    // most timeoutMs: whether the program still answers its window.
    [[nodiscard]] bool answersPing(std::uint32_t window, int timeoutMs);
    // The pointer shown on the screen now, whichever window it is over (XFixes); none when the
    // server cannot tell.
    [[nodiscard]] std::optional<ScreenPointer> screenPointer() const;

private:
    [[nodiscard]] QByteArray title(std::uint32_t window) const;
    // Sends the window a WM_PROTOCOLS message of the protocol named (the message's first word)
    // with the two words that follow it; false when it could not be sent.
    bool sendProtocolMessage(std::uint32_t window, const char *protocol, std::uint32_t second,
                             std::uint32_t third) const;
    [[nodiscard]] std::uint32_t findTitledBelow(std::uint32_t window, const QByteArray &text,
                                                int depth) const;

    xcb_connection_t *connection_;
    // A second connection, through Xlib, for the pointer images of XFixes.
    struct DisplayCloser {
        void operator()(_XDisplay *display) const;
    };
    std::unique_ptr<_XDisplay, DisplayCloser> pointerDisplay_;
    std::uint32_t pingSerial_ = 1000;
};
