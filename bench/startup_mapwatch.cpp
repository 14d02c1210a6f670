// Starts a program and measures, on the X server, how long it takes until a top-level window
// with a given title is mapped; optionally then asks that window to close (WM_DELETE_WINDOW,
// as a window manager's close button does) and measures how long the program takes to exit.
//
// Usage: startup_mapwatch [--close | --terminate] [--timeout SECONDS] --name TITLE -- PROGRAM
// [ARGS...] Prints one line: shown_ms=<ms> close_ms=<ms or -> exit=<status> Exit status: 0 when the
// window was shown (and, with --close, the program ended), 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class AfterShown { Leave, Close, Terminate };

struct Options {
    std::string title;
    AfterShown after = AfterShown::Leave;
    double timeoutSeconds = 60;
    std::vector<char *> command;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: startup_mapwatch [--close | --terminate] [--timeout SECONDS] "
                         "--name TITLE -- PROGRAM [ARGS...]\n");
    std::exit(2);
}

Options parseOptions(int argc, char *argv[])
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--close") {
            options.after = AfterShown::Close;
        } else if (arg == "--terminate") {
            options.after = AfterShown::Terminate;
        } else if (arg == "--name" && i + 1 < argc) {
            options.title = argv[++i];
        } else if (arg == "--timeout" && i + 1 < argc) {
            options.timeoutSeconds = std::atof(argv[++i]);
        } else {
            usage();
        }
    }
    for (; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.title.empty() || options.command.empty()) {
        usage();
    }
    options.command.push_back(nullptr);
    return options;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window's title: _NET_WM_NAME (UTF-8) where set, otherwise WM_NAME.
std::string windowTitle(Display *display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr && type == utf8) {
        title.assign(reinterpret_cast<char *>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

class Watcher {
public:
    Watcher(Display *display, std::string title)
        : display_(display)
        , title_(std::move(title))
    {
    }

    // Follows a new top-level window: its map state and its title changes.
    void track(Window window)
    {
        XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
        tracked_.insert(window);
        // It may have been mapped before we listened.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.map_state != IsUnmapped) {
            mapped_.insert(window);
            check(window);
        }
    }

    void handle(const XEvent &event)
    {
        switch (event.type) {
        case CreateNotify:
            if (event.xcreatewindow.parent == DefaultRootWindow(display_)) {
                track(event.xcreatewindow.window);
            }
            break;
        case MapNotify:
            if (tracked_.count(event.xmap.window) != 0) {
                mapped_.insert(event.xmap.window);
                check(event.xmap.window);
            }
            break;
        case UnmapNotify:
            mapped_.erase(event.xunmap.window);
            break;
        case PropertyNotify:
            if (mapped_.count(event.xproperty.window) != 0) {
                check(event.xproperty.window);
            }
            break;
        default:
            break;
        }
    }

    [[nodiscard]] std::optional<Window> shown() const { return shown_; }

private:
    void check(Window window)
    {
        if (!shown_ && windowTitle(display_, window) == title_) {
            shown_ = window;
        }
    }

    Display *display_;
    std::string title_;
    std::set<Window> tracked_;
    std::set<Window> mapped_;
    std::optional<Window> shown_;
};

void askToClose(Display *display, Window window)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &message);
    XFlush(display);
}

// Waits for the child to exit, at most timeoutSeconds; returns its wait status.
std::optional<int> waitForExit(pid_t child, double timeoutSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return status;
        }
        usleep(500);
    }
    return std::nullopt;
}

std::string describe(int status)
{
    if (WIFEXITED(status)) {
        return std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal" + std::to_string(WTERMSIG(status));
    }
    return "?";
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = parseOptions(argc, argv);
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_mapwatch: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("startup_mapwatch: fork");
        return 1;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(options.command[0], options.command.data());
        std::perror("startup_mapwatch: exec");
        _exit(127);
    }

    Watcher watcher(display, options.title);
    double shownMs = -1;
    const auto deadline = Clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
    while (!watcher.shown() && Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            watcher.handle(event);
            if (watcher.shown()) {
                shownMs = millisecondsSince(start);
                break;
            }
        }
        if (watcher.shown()) {
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::printf("shown_ms=- close_ms=- exit=%s\n", describe(status).c_str());
            return 1;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 5);
    }
    if (!watcher.shown()) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::printf("shown_ms=- close_ms=- exit=timeout\n");
        return 1;
    }

    if (options.after == AfterShown::Leave) {
        std::printf("shown_ms=%.1f close_ms=- exit=-\n", shownMs);
        return 0;
    }
    const Clock::time_point closing = Clock::now();
    if (options.after == AfterShown::Close) {
        askToClose(display, *watcher.shown());
    } else {
        kill(child, SIGTERM);
    }
    const std::optional<int> status = waitForExit(child, options.timeoutSeconds);
    if (!status) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::printf("shown_ms=%.1f close_ms=- exit=timeout\n", shownMs);
        return 1;
    }
    std::printf("shown_ms=%.1f close_ms=%.1f exit=%s\n", shownMs, millisecondsSince(closing),
                describe(*status).c_str());
    XCloseDisplay(display);
    return 0;
}
