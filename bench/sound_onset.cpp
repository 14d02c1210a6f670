// How long a command takes to be heard: listens to a PulseAudio monitor source, runs the
// command, and prints the milliseconds from the moment the command was started until the first
// sample louder than the threshold reached the sound server. Anything heard before the command
// started does not count, so the sound that was playing before must be silence.
//
//   sound_onset MONITOR TIMEOUT_MS -- COMMAND [ARGS...]
//
// Prints "<ms>" on success; "none" when nothing was heard within the timeout (exit status 1).
// The monitor is read in 5 ms periods; the time of a sample is the time its period arrived less
// its place in the period, so every figure carries the same few milliseconds of delivery delay,
// which a comparison of two players cancels.
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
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

void onBuffer(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
{
    auto *ear = static_cast<Ear *>(data);
    const gint64 arrived = g_get_monotonic_time() * 1000;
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
        const int loudest = std::max(std::abs(int(samples[2 * frame])),
                                     std::abs(int(samples[2 * frame + 1])));
        if (at >= ear->from.load() && loudest > threshold) {
            ear->heardAt = at;
            break;
        }
    }
    gst_buffer_unmap(buffer, &map);
}

pid_t startCommand(char **argv)
{
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::perror(argv[0]);
        std::exit(2);
    }
    return child;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5 || std::string(argv[3]) != "--") {
        std::fprintf(stderr, "usage: sound_onset MONITOR TIMEOUT_MS -- COMMAND [ARGS...]\n");
        return 2;
    }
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

    const gint64 started = g_get_monotonic_time() * 1000;
    ear.from = started;
    const pid_t child = startCommand(argv + 4);
    const gint64 limit = started + gint64(std::atoi(argv[2])) * GST_MSECOND;
    while (ear.heardAt.load() < 0 && g_get_monotonic_time() * 1000 < limit) {
        g_usleep(2000);
    }
    waitpid(child, nullptr, 0);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (ear.heardAt.load() < 0) {
        std::printf("none\n");
        return 1;
    }
    std::printf("%.1f\n", double(ear.heardAt.load() - started) / double(GST_MSECOND));
    return 0;
}
