// Drives the main window's transport for the playback benchmarks (bench/playback.sh). The
// window plays to the desktop's default sink, as the program does.
//
//   playback_driver continuous <transitions> <file>...   play in order; quit after that many
//                                                        track changes (plus a short tail)
//   playback_driver start <runs> <monitor> <file>...     start button to the first audio heard
//                                                        on <monitor> (a PulseAudio monitor
//                                                        source), then stop; <runs> times
//   playback_driver play <file>                          play one file to its end; prints the
//                                                        CPU used from the start button on
#include "app/form1.h"
#include "app/program_hot_keys.h"
#include "app/settings_store.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "media/gst_media_player.h"
#include "platform/clock_random.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/url_opener.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "playlist/playlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gst/gst.h>
#include <sys/resource.h>

namespace {

// No box may appear in a benchmark run: any message is printed instead.
class PrintedMessages final : public MessageBoxes {
public:
    MessageAnswer show(const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return MessageAnswer::Ok;
    }
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Listens to a PulseAudio monitor source and notes the running time of the first sample that
// is not silence after being armed.
class Listener {
public:
    explicit Listener(const QString &monitor)
    {
        const QString description =
            QStringLiteral("pulsesrc device=%1 buffer-time=20000 latency-time=5000 ! "
                           "audio/x-raw,format=S16LE,rate=44100,channels=2 ! "
                           "fakesink name=ear sync=false signal-handoffs=true")
                .arg(monitor);
        pipeline_ = gst_parse_launch(description.toUtf8().constData(), nullptr);
        GstElement *ear = gst_bin_get_by_name(GST_BIN(pipeline_), "ear");
        g_signal_connect(ear, "handoff", G_CALLBACK(&Listener::onBuffer), this);
        gst_object_unref(ear);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        gst_element_get_state(pipeline_, nullptr, nullptr, 5 * GST_SECOND);
    }
    ~Listener()
    {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }

    // The monotonic clock now, in nanoseconds.
    [[nodiscard]] static gint64 now() { return g_get_monotonic_time() * 1000; }

    // Listens for the first sound at or after the given running time.
    void arm(gint64 from)
    {
        from_ = from;
        heardAt_ = -1;
        armed_ = true;
    }
    [[nodiscard]] gint64 heardAt() const { return heardAt_; }

private:
    static void onBuffer(GstElement *, GstBuffer *buffer, GstPad *, gpointer self)
    {
        auto *listener = static_cast<Listener *>(self);
        if (!listener->armed_) {
            return;
        }
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            return;
        }
        const auto *samples = reinterpret_cast<const qint16 *>(map.data);
        const gsize count = map.size / 2;
        // When a sample was heard: the buffer has just arrived, so its last sample is now, less
        // the source's small delivery delay (a few milliseconds at most, the same for the floor).
        const gint64 arrived = g_get_monotonic_time() * 1000;
        const gint64 frames = gint64(count / 2);
        for (gsize i = 0; i < count; ++i) {
            const gint64 at = arrived - (frames - gint64(i / 2)) * GST_SECOND / 44100;
            if (at >= listener->from_ && std::abs(int(samples[i])) > 300) {
                listener->heardAt_ = at;
                listener->armed_ = false;
                break;
            }
        }
        gst_buffer_unmap(buffer, &map);
    }

    GstElement *pipeline_ = nullptr;
    std::atomic<bool> armed_{false};
    std::atomic<gint64> from_{0};
    std::atomic<gint64> heardAt_{-1};
};

void waitFor(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

int runContinuous(Form1 &form, int transitions)
{
    int changes = 0;
    QObject::connect(form.ListView1->selectionModel(), &QItemSelectionModel::currentChanged,
                     [&changes] { ++changes; });
    const double cpuBefore = cpuSeconds();
    form.PushButton1_Click();
    waitFor([&] { return changes >= transitions; }, 600000);
    waitFor([] { return false; }, 300);
    std::printf("transitions %d cpu %.3f\n", changes, cpuSeconds() - cpuBefore);
    return changes >= transitions ? 0 : 1;
}

// Milliseconds from now until the listener hears the sound that start() begins.
double timeToFirstSound(Listener &listener, const std::function<void()> &start)
{
    const gint64 pressedAt = listener.now();
    listener.arm(pressedAt);
    start();
    waitFor([&] { return listener.heardAt() >= 0; }, 3000);
    return listener.heardAt() < 0 ? -1.0 : double(listener.heardAt() - pressedAt) / 1e6;
}

// Each run times the start button, and then, as the floor of the sound server and of this
// measurement, a bare tone pipeline to the same sink built and started at the press.
int runStart(Form1 &form, int runs, const QString &monitor)
{
    Listener listener(monitor);
    waitFor([] { return false; }, 1500);
    for (int run = 0; run < runs; ++run) {
        gint64 clickNs = 0;
        const double player = timeToFirstSound(listener, [&] {
            const gint64 before = Listener::now();
            form.PushButton1_Click();
            clickNs = Listener::now() - before;
        });
        form.PushButton1_Click(); // stop
        waitFor([] { return false; }, 300);
        GstElement *tone = nullptr;
        const double floor = timeToFirstSound(listener, [&] {
            tone = gst_parse_launch("audiotestsrc wave=sine volume=0.3 ! pulsesink", nullptr);
            gst_element_set_state(tone, GST_STATE_PLAYING);
        });
        gst_element_set_state(tone, GST_STATE_NULL);
        gst_object_unref(tone);
        waitFor([] { return false; }, 300);
        std::printf("start %d player %.1f ms (in the click %.1f ms) floor %.1f ms\n", run + 1,
                    player, double(clickNs) / 1e6, floor);
    }
    return 0;
}

int runPlay(QApplication &app, Form1 &form)
{
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    form.PushButton1_Click();
    form.tmrTimer->stop();
    form.transport().MusicPlayer()->setEndOfStreamHandler([&app] { app.quit(); });
    QApplication::exec();
    (void)app;
    std::printf("play cpu %.3f s wall %.2f s\n", cpuSeconds() - cpuBefore, wall.elapsed() / 1000.0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: see the comment at the top of playback_driver.cpp\n");
        return 2;
    }
    const QString mode = args[0];
    QStringList files;
    int count = 0;
    QString monitor;
    if (mode == QLatin1String("play")) {
        files = args.mid(1);
    } else if (mode == QLatin1String("continuous")) {
        count = args[1].toInt();
        files = args.mid(2);
    } else {
        count = args[1].toInt();
        monitor = args[2];
        files = args.mid(3);
    }

    QTemporaryDir settingsDir;
    PrintedMessages messages;
    SystemClockRandom clock;
    DesktopUrlOpener opener;
    QtFileDialogs dialogs;
    SettingsStore settings(settingsDir.filePath(QStringLiteral("Quennet.conf")));
    // The GStreamer player linked in, on the desktop's default sink, as the program plays.
    Form1 form({messages, clock, opener, dialogs, settings, settingsDir.path(),
                GstMediaPlayers(QString()), ProgramHotKeys()});
    setApplicationTitle(QStringLiteral("Brisvane"));
    // The start-up steps that playback needs.
    form.transport().MakePlayer(form.services().mediaPlayers);
    SetOptionValue(form.Option2, true);
    for (const QString &file : files) {
        form.playlist().Add(file);
    }
    form.transport().setPickedFromList(true);
    form.Slider1->setValue(100);

    if (mode == QLatin1String("play")) {
        return runPlay(app, form);
    }
    if (mode == QLatin1String("continuous")) {
        return runContinuous(form, count);
    }
    return runStart(form, count, monitor);
}
