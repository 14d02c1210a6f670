#pragma once

#include <QString>
#include <cstdint>

struct xcb_connection_t;

// Looks at another program's windows on the test's X server as the user and the window manager
// see them: which of its top-level windows are on the screen, whether its client still answers
// the window manager's ping, and the close request that a title bar's close button sends.
class X11WindowWatch {
public:
    X11WindowWatch();
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch &) = delete;
    X11WindowWatch &operator=(const X11WindowWatch &) = delete;

    [[nodiscard]] bool ok() const;
    // A top-level window of the process, managed by the window manager and viewable, whose title
    // (_NET_WM_NAME) is the given one; 0 when there is none.
    [[nodiscard]] std::uint32_t shownWindow(qint64 pid, const QString &title) const;
    // Sends the window manager's ping (_NET_WM_PING) and waits for the answer, at most timeoutMs.
    [[nodiscard]] bool answersPing(std::uint32_t window, int timeoutMs);
    // Asks the window to close (WM_DELETE_WINDOW), as the close button of its frame does.
    void requestClose(std::uint32_t window) const;

private:
    [[nodiscard]] std::uint32_t atom(const char *name) const;

    xcb_connection_t *connection_;
    std::uint32_t root_ = 0;
    std::uint32_t pingSerial_ = 1000;
};
