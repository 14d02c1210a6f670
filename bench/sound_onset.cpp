// How long a request takes to be heard: listens to a PulseAudio monitor source, makes the
// request, and prints the milliseconds from the moment it was made until the first sample louder
// than the threshold reached the sound server. Anything heard before that moment does not count,
// so the sound that was playing before must be silence.
//
//   sound_onset MONITOR TIMEOUT_MS -- COMMAND [ARGS...]
//       runs the command; timed from its start, so the command's own start-up counts
//   sound_onset MONITOR TIMEOUT_MS --mpris BUS_NAME METHOD
//       calls org.mpris.MediaPlayer2.Player.METHOD on BUS_NAME over a session-bus connection
//       opened beforehand, without waiting for the reply; timed from the moment it is sent
//   sound_onset MONITOR TIMEOUT_MS --keys KEY[+KEY...]
//       presses the keys together and lets them go (e.g. ctrl+shift+b) through the X server's
//       test extension, on a display opened beforehand; timed from the moment the presses are
//       sent
//
// The last two leave out what starting a program such as dbus-send or xdotool costs (10 to
// 25 ms), which is the measurement's cost and not the player's.
//
// Prints "<ms>" on success; "none" when nothing was heard within the timeout (exit status 1).
// The monitor is read in 5 ms periods; the time of a sample is the time its period arrived less
// its place in the period, so every figure carries the same few milliseconds of delivery delay,
// which a comparison of two players cancels.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gio/gio.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int rate = 48000;
constexpr int threshold = 300;

struct Ear {
    std::atomic<gint64> from{G_MAXINT64};
    std::atomic<gint64> heardAt{-1};
};

gint64 nowNs()
{
    return g_get_monotonic_time() * 1000;
}

void onBuffer(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
{
    auto *ear = static_cast<Ear *>(data);
    const gint64 arrived = nowNs();
    if (ear->heardAt.load() >= 0 || arrived < ear->from.load()) {
        return;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return;
    }
    const auto *samples = reinterpret_cast<const gint16 *>(map.data);
    const gint64 frames = gint64(map.size / 4);
    for (gint64 frame = 0; frame < frames; ++frame) {
        const gint64 at = arrived - (frames - frame) * GST_SECOND / rate;
        const int loudest =
            std::max(std::abs(int(samples[2 * frame])), std::abs(int(samples[2 * frame + 1])));
        if (at >= ear->from.load() && loudest > threshold) {
            ear->heardAt = at;
            break;
        }
    }
    gst_buffer_unmap(buffer, &map);
}

[[noreturn]] void giveUp(const std::string &why)
{
    std::fprintf(stderr, "sound_onset: %s\n", why.c_str());
    std::exit(2);
}

// A request, made ready before the timing starts: send() makes it and returns at once;
// finish() waits for whatever it left running.
struct Request {
    std::function<void()> send;
    std::function<void()> finish = [] {};
};

Request commandRequest(char **argv)
{
    auto child = std::make_shared<pid_t>(0);
    return {[argv, child] {
                if (posix_spawnp(child.get(), argv[0], nullptr, nullptr, argv, environ) != 0) {
                    std::perror(argv[0]);
                    std::exit(2);
                }
            },
            [child] { waitpid(*child, nullptr, 0); }};
}

Request mprisRequest(const std::string &busName, const std::string &method)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        giveUp(std::string("no session bus: ") + error->message);
    }
    GDBusMessage *call =
        g_dbus_message_new_method_call(busName.c_str(), "/org/mpris/MediaPlayer2",
                                       "org.mpris.MediaPlayer2.Player", method.c_str());
    g_dbus_message_set_flags(call, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    return {[bus, call] {
                GError *sendError = nullptr;
                if (!g_dbus_connection_send_message(bus, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                                    nullptr, &sendError)) {
                    giveUp(std::string("cannot send: ") + sendError->message);
                }
            },
            [bus, call] {
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
                g_object_unref(call);
                g_object_unref(bus);
            }};
}

KeySym keySymOf(const std::string &name)
{
    static const std::vector<std::pair<std::string, const char *>> modifiers = {
        {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"super", "Super_L"}};
    for (const auto &[word, symbol] : modifiers) {
        if (name == word) {
            return XStringToKeysym(symbol);
        }
    }
    return XStringToKeysym(name.c_str());
}

Request keysRequest(const std::string &keys)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        giveUp("cannot open the X display");
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        giveUp("the X server has no test extension");
    }
    std::vector<KeyCode> codes;
    std::istringstream names(keys);
    for (std::string name; std::getline(names, name, '+');) {
        const KeyCode code = XKeysymToKeycode(display, keySymOf(name));
        if (code == 0) {
            giveUp("no key for " + name);
        }
        codes.push_back(code);
    }
    return {[display, codes] {
                for (const KeyCode code : codes) {
                    XTestFakeKeyEvent(display, code, True, CurrentTime);
                }
                for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
                    XTestFakeKeyEvent(display, *code, False, CurrentTime);
                }
                XFlush(display);
            },
            [display] {
                XSync(display, False);
                XCloseDisplay(display);
            }};
}

Request requestFrom(int argc, char **argv)
{
    const std::string kind = argc > 3 ? argv[3] : "";
    if (kind == "--" && argc >= 5) {
        return commandRequest(argv + 4);
    }
    if (kind == "--mpris" && argc == 6) {
        return mprisRequest(argv[4], argv[5]);
    }
    if (kind == "--keys" && argc == 5) {
        return keysRequest(argv[4]);
    }
    giveUp("usage: sound_onset MONITOR TIMEOUT_MS (-- COMMAND [ARGS...] | --mpris BUS_NAME "
           "METHOD | --keys KEY[+KEY...])");
}

} // namespace

int main(int argc, char **argv)
{
    const Request request = requestFrom(argc, argv);
    gst_init(nullptr, nullptr);
    const std::string description =
        std::string("pulsesrc device=") + argv[1] +
        " buffer-time=20000 latency-time=5000 ! audio/x-raw,format=S16LE,rate=48000,channels=2"
        " ! fakesink name=ear sync=false signal-handoffs=true";
    GstElement *pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (pipeline == nullptr) {
        std::fprintf(stderr, "cannot listen to %s\n", argv[1]);
        return 2;
    }
    Ear ear;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "ear");
    g_signal_connect(sink, "handoff", G_CALLBACK(onBuffer), &ear);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    g_usleep(300 * 1000); // the source's first periods are settled

    const gint64 started = nowNs();
    ear.from = started;
    request.send();
    const gint64 limit = started + gint64(std::atoi(argv[2])) * GST_MSECOND;
    while (ear.heardAt.load() < 0 && nowNs() < limit) {
        g_usleep(2000);
    }
    request.finish();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (ear.heardAt.load() < 0) {
        std::printf("none\n");
        return 1;
    }
    std::printf("%.1f\n", double(ear.heardAt.load() - started) / double(GST_MSECOND));
    return 0;
}
