#include "playback/media_player.h"
#include "playback/sound_levels.h"

#include <QFile>
#include <QLoggingCategory>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <gst/gst.h>
#include <gst/video/videooverlay.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcMusic, "brisvane.music")

namespace {

// A local file prerolls in a few milliseconds; a file that has not prerolled in this time is
// treated as one that cannot be rendered, so that the caller is never held up for long.
constexpr GstClockTime prerollLimit = 3 * GST_SECOND;
// The video branch waits at most this long for the frame at a new position.
constexpr GstClockTime frameLimit = 500 * GST_MSECOND;

void startGStreamerOnce()
{
    static const bool started = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)started;
}

// Only an existing regular file is handed to the pipeline: opening a FIFO or a device would
// block in the file source.
bool isRenderableLocalFile(const QString &path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

GstClockTime toClockTime(double seconds)
{
    return static_cast<GstClockTime>(std::llround(seconds * static_cast<double>(GST_SECOND)));
}

double toSeconds(gint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / static_cast<double>(GST_SECOND);
}

void logMessage(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (isError) {
        gst_message_parse_error(message, &error, &debug);
    } else {
        gst_message_parse_warning(message, &error, &debug);
    }
    const QString source = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
    const QString text = error != nullptr ? QString::fromUtf8(error->message) : QString();
    const QString detail = debug != nullptr ? QString::fromUtf8(debug) : QString();
    if (isError) {
        qCWarning(lcMusic) << "error from" << source << ":" << text << detail;
    } else {
        qCWarning(lcMusic) << "warning from" << source << ":" << text << detail;
    }
    g_clear_error(&error);
    g_free(debug);
}

} // namespace

// The player on GStreamer: one playbin pipeline per file.
class GstMediaPlayer final : public MediaPlayer {
public:
    explicit GstMediaPlayer(QString audioSink);
    ~GstMediaPlayer() override;

    GstMediaPlayer(const GstMediaPlayer &) = delete;
    GstMediaPlayer &operator=(const GstMediaPlayer &) = delete;

    int Width() override;
    int Height() override;
    quintptr Window() const override;
    void setWindow(quintptr window) override;
    QString FileName() const override;
    void setFileName(const QString &path) override;
    void Play() override;
    void Pause() override;
    void StopPlaying() override;
    double Position() override;
    void setPosition(double seconds) override;
    int State() override;
    double Speed() override;
    void setSpeed(double rate) override;
    double duration() override;
    int Volume() override;
    void setVolume(int hundredthsOfDb) override;
    int Balance() override;
    void setBalance(int balance) override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    bool HoldsSoundStream() const override;
    bool PlaybackFailed() const override;
    void setEndOfStreamHandler(std::function<void()> handler) override;
    void setRunningHandler(std::function<void(bool running)> handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct GstMediaPlayer::Impl {
    QString audioSink;
    QString fileName;
    quintptr window = 0;
    bool hasAudio = false;
    bool hasVideo = false;

    // The pipeline of the loaded file and its parts; all null until a file renders.
    GstElement *pipeline = nullptr;
    GstElement *panorama = nullptr;
    GstBus *bus = nullptr;
    guint busWatch = 0;
    // Pipelines of earlier files, silenced and waiting to be taken down.
    std::vector<GstElement *> retired;

    // The state asked for last is PAUSED with this flag: the player is stopped where it was.
    bool stopped = false;
    // Stopped with the pipeline taken down to READY, which closes its sound-server stream: an
    // open stream, even a silent one, keeps the sound client's thread waking all the time the
    // player sits stopped. Position and duration are kept here meanwhile; the first call that
    // needs the pipeline again prerolls it and seeks back to releasedAt.
    bool released = false;
    double releasedAt = 0.0;
    double releasedDuration = 0.0;
    // The stream has ended; Position reads the duration until a seek or a new file.
    bool ended = false;
    double endDuration = 0.0;
    // The pipeline is still where the load left it, at the start of the file.
    bool atStart = false;
    // The file could not be played: it did not render, or its stream stopped on an error. It
    // counts as ended, and the end-of-stream handler is told so.
    bool failed = false;

    // Kept across pipelines.
    int volume = 0;
    int balance = 0;
    double rate = 1.0;

    std::function<void()> onEndOfStream;
    std::function<void(bool)> onRunning;

    void tellRunning(bool running) const
    {
        if (onRunning) {
            onRunning(running);
        }
    }
    // Context of the queued end-of-stream calls: they are dropped with the object.
    QObject notifier;

    ~Impl()
    {
        dropPipeline();
        takeDownRetired();
    }

    void takeDownRetired()
    {
        for (GstElement *old : retired) {
            gst_element_set_state(old, GST_STATE_NULL);
            gst_object_unref(old);
        }
        retired.clear();
    }

    [[nodiscard]] bool loaded() const { return pipeline != nullptr; }

    // Drops the pipeline. Taking a pipeline down to NULL closes its sound-server stream, which
    // takes a few milliseconds: when the next file is about to start, the old pipeline is only
    // silenced here (PAUSED) and taken down from the event loop once the new one plays.
    void dropPipeline(bool retireLater = false)
    {
        if (busWatch != 0) {
            g_source_remove(busWatch);
            busWatch = 0;
        }
        if (pipeline != nullptr && retireLater) {
            if (!released) {
                gst_element_set_state(pipeline, GST_STATE_PAUSED);
            }
            retired.push_back(std::exchange(pipeline, nullptr));
            QMetaObject::invokeMethod(
                &notifier, [this] { takeDownRetired(); }, Qt::QueuedConnection);
        } else if (pipeline != nullptr) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
        }
        if (panorama != nullptr) {
            gst_object_unref(panorama);
            panorama = nullptr;
        }
        if (bus != nullptr) {
            gst_object_unref(bus);
            bus = nullptr;
        }
        if (pipeline != nullptr) {
            gst_object_unref(pipeline);
            pipeline = nullptr;
        }
        stopped = false;
        released = false;
        ended = false;
        endDuration = 0.0;
        atStart = false;
    }

    // Stops where it is. A video file keeps its prerolled pipeline so that its frame and size
    // stay; a sound file gives its stream back to the sound server.
    void stop()
    {
        if (!released && !hasVideo) {
            releasedDuration = queryDuration();
            releasedAt = position();
            released = true;
            gst_element_set_state(pipeline, GST_STATE_READY);
        } else if (!released) {
            gst_element_set_state(pipeline, GST_STATE_PAUSED);
        }
        stopped = true;
    }

    // Prerolls a released pipeline again (bounded wait, as a load) and puts it back where it
    // stopped. A stream that had ended stays ended: seeking to its very end would report the
    // end once more.
    void reacquire()
    {
        if (!released) {
            return;
        }
        released = false;
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        gst_element_get_state(pipeline, nullptr, nullptr, prerollLimit);
        if (!ended && (releasedAt > 0.0 || rate != 1.0)) {
            seek(releasedAt);
            // Prerolled at the new place, so that Position reads it from here on.
            gst_element_get_state(pipeline, nullptr, nullptr, prerollLimit);
        }
    }

    // Reads what the pipeline has said since the last call.
    void readBus()
    {
        if (bus == nullptr) {
            return;
        }
        while (GstMessage *message = gst_bus_pop(bus)) {
            handle(message);
            gst_message_unref(message);
        }
    }

    void handle(GstMessage *message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            if (!ended) {
                endDuration = knownDuration();
                ended = true;
                notifyEndOfStream();
            }
            break;
        case GST_MESSAGE_ERROR:
            logMessage(message);
            // An error of a loaded file's stream (its bus is watched from the end of the load
            // on) stops it for good: it counts as ended. Errors while the file loads make the
            // load fail instead.
            if (busWatch != 0) {
                fail();
            }
            break;
        case GST_MESSAGE_WARNING:
            // Without a sound server the default sink falls back to a silent one and says so
            // only here.
            logMessage(message);
            break;
        default:
            break;
        }
    }

    static gboolean onBusMessage(GstBus *, GstMessage *message, gpointer self)
    {
        static_cast<Impl *>(self)->handle(message);
        return G_SOURCE_CONTINUE;
    }

    // The handler runs from the event loop, never inside a member call or the bus dispatch:
    // it may well load the next file, which drops this pipeline and its bus.
    void notifyEndOfStream()
    {
        QMetaObject::invokeMethod(
            &notifier,
            [this] {
                if (onEndOfStream) {
                    onEndOfStream();
                }
            },
            Qt::QueuedConnection);
    }

    void fail()
    {
        if (!failed) {
            failed = true;
            tellRunning(false);
            notifyEndOfStream();
        }
    }

    [[nodiscard]] double queryDuration() const
    {
        gint64 length = 0;
        if (pipeline == nullptr ||
            !gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length) || length < 0) {
            return 0.0;
        }
        return toSeconds(length);
    }

    // A released pipeline cannot answer: its length was kept when it stopped.
    [[nodiscard]] double knownDuration() const
    {
        return released ? releasedDuration : queryDuration();
    }

    [[nodiscard]] double duration()
    {
        readBus();
        if (ended) {
            return endDuration;
        }
        return knownDuration();
    }

    [[nodiscard]] double position()
    {
        readBus();
        if (pipeline == nullptr) {
            return 0.0;
        }
        if (ended) {
            return endDuration;
        }
        if (released) {
            return releasedAt;
        }
        gint64 at = 0;
        if (!gst_element_query_position(pipeline, GST_FORMAT_TIME, &at) || at < 0) {
            return 0.0;
        }
        return toSeconds(at);
    }

    void seek(double seconds)
    {
        if (pipeline == nullptr) {
            return;
        }
        ended = false;
        atStart = false;
        if (released) {
            releasedAt = seconds; // taken there when the pipeline is needed again
            return;
        }
        gst_element_seek(pipeline, rate, GST_FORMAT_TIME,
                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, static_cast<gint64>(toClockTime(seconds)),
                         GST_SEEK_TYPE_NONE, static_cast<gint64>(GST_CLOCK_TIME_NONE));
    }

    GstElement *makeAudioSink()
    {
        const QString sink = audioSink.isEmpty() ? QStringLiteral("autoaudiosink") : audioSink;
        const QString description =
            QStringLiteral("audioconvert ! audiopanorama method=1 name=balance ! %1").arg(sink);
        GError *error = nullptr;
        GstElement *bin =
            gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (error != nullptr) {
            qCWarning(lcMusic) << "audio sink" << description << ":" << error->message;
            g_error_free(error);
        }
        if (bin != nullptr) {
            panorama = gst_bin_get_by_name(GST_BIN(bin), "balance");
        }
        return bin;
    }

    // Builds the pipeline for fileName and prerolls it. False when the file cannot be rendered.
    bool build()
    {
        pipeline = gst_element_factory_make("playbin", nullptr);
        if (pipeline == nullptr) {
            qCWarning(lcMusic) << "playbin is missing";
            return false;
        }
        gchar *uri = gst_filename_to_uri(QFile::encodeName(fileName).constData(), nullptr);
        if (uri == nullptr) {
            return false;
        }
        g_object_set(pipeline, "uri", uri, nullptr);
        g_free(uri);
        if (GstElement *sink = makeAudioSink()) {
            g_object_set(pipeline, "audio-sink", sink, nullptr);
        }
        if (window == 0) {
            // Video has nowhere to go: it is decoded and dropped rather than opening a window.
            g_object_set(pipeline, "video-sink", gst_element_factory_make("fakesink", nullptr),
                         nullptr);
        } else {
            gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(pipeline),
                                                static_cast<guintptr>(window));
        }
        applyKeptLevels();
        bus = gst_element_get_bus(pipeline);
        if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
            readBus();
            return false;
        }
        return waitForPreroll();
    }

    bool waitForPreroll()
    {
        const auto filter = static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                                        GST_MESSAGE_WARNING | GST_MESSAGE_EOS);
        const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(prerollLimit / 1000);
        for (;;) {
            const gint64 left = deadline - g_get_monotonic_time();
            if (left <= 0) {
                qCWarning(lcMusic) << "no preroll in time:" << fileName;
                return false;
            }
            GstMessage *message = gst_bus_timed_pop_filtered(
                bus, static_cast<GstClockTime>(left) * GST_USECOND, filter);
            if (message == nullptr) {
                qCWarning(lcMusic) << "no preroll in time:" << fileName;
                return false;
            }
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            const bool done =
                type == GST_MESSAGE_ASYNC_DONE && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline);
            handle(message);
            gst_message_unref(message);
            if (type == GST_MESSAGE_ERROR) {
                return false;
            }
            if (done) {
                return true;
            }
        }
    }

    // Before the preroll, so that the first samples already have them.
    void applyKeptLevels()
    {
        g_object_set(pipeline, "volume", LinearVolume(volume), nullptr);
        if (panorama != nullptr) {
            g_object_set(panorama, "panorama", static_cast<gfloat>(PanoramaFromBalance(balance)),
                         nullptr);
        }
    }

    // A rate is a seek, so it needs the prerolled pipeline.
    void applyKeptRate()
    {
        if (rate != 1.0) {
            seek(0.0);
        }
    }

    void watchBus() { busWatch = gst_bus_add_watch(bus, &Impl::onBusMessage, this); }

    void load(const QString &path)
    {
        fileName = path;
        failed = false;
        const bool renderable = isRenderableLocalFile(path);
        dropPipeline(renderable);
        hasAudio = false;
        hasVideo = false;
        if (!renderable) {
            // A path that names no regular file cannot be played (no path at all is no file).
            if (!path.isEmpty()) {
                fail();
            }
            return;
        }
        startGStreamerOnce();
        if (!build()) {
            // Nothing of an unrenderable file is kept: the members act as before a file.
            dropPipeline();
            fail();
            return;
        }
        gint audioStreams = 0;
        gint videoStreams = 0;
        g_object_get(pipeline, "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
        hasAudio = audioStreams > 0;
        hasVideo = videoStreams > 0;
        applyKeptRate();
        // A new file waits stopped at its start until Play.
        stopped = true;
        atStart = true;
        watchBus();
        if (hasVideo) {
            setPosition(0.0);
        }
    }

    void setPosition(double seconds)
    {
        readBus();
        if (pipeline == nullptr) {
            return;
        }
        const double length = knownDuration();
        double target = seconds;
        if (!(target >= 0.0)) {
            target = 0.0;
        } else if (target > length) {
            target = length;
        }
        if (target == 0.0 && atStart) {
            return; // a fresh pipeline already stands there
        }
        seek(target);
        if (hasVideo) {
            showFrameAtPosition();
        }
    }

    // The frame at the new position is drawn once the pipeline has prerolled again; the
    // player is left stopped there.
    void showFrameAtPosition()
    {
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        gst_element_get_state(pipeline, nullptr, nullptr, frameLimit);
        stopped = true;
    }

    [[nodiscard]] int state()
    {
        readBus();
        if (pipeline == nullptr) {
            return 0;
        }
        GST_OBJECT_LOCK(pipeline);
        const GstState target = GST_STATE_TARGET(pipeline);
        GST_OBJECT_UNLOCK(pipeline);
        switch (target) {
        case GST_STATE_PLAYING:
            return 1;
        case GST_STATE_PAUSED:
            return stopped ? 0 : 2;
        default:
            return 0;
        }
    }

    [[nodiscard]] int videoSize(const char *field)
    {
        if (!hasVideo || pipeline == nullptr) {
            return 0;
        }
        GstPad *pad = nullptr;
        g_signal_emit_by_name(pipeline, "get-video-pad", 0, &pad);
        if (pad == nullptr) {
            return 0;
        }
        int size = 0;
        if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
            if (gst_caps_get_size(caps) > 0) {
                gst_structure_get_int(gst_caps_get_structure(caps, 0), field, &size);
            }
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
        return size;
    }
};

GstMediaPlayer::GstMediaPlayer(QString audioSink)
    : d(std::make_unique<Impl>())
{
    d->audioSink = std::move(audioSink);
}

GstMediaPlayer::~GstMediaPlayer() = default;

int GstMediaPlayer::Width()
{
    return d->videoSize("width");
}

int GstMediaPlayer::Height()
{
    return d->videoSize("height");
}

quintptr GstMediaPlayer::Window() const
{
    return d->window;
}

void GstMediaPlayer::setWindow(quintptr window)
{
    d->window = window;
}

QString GstMediaPlayer::FileName() const
{
    return d->fileName;
}

void GstMediaPlayer::setFileName(const QString &path)
{
    d->load(path);
    d->tellRunning(false);
}

void GstMediaPlayer::Play()
{
    if (d->fileName.isEmpty()) {
        return;
    }
    if (duration() == Position()) {
        setPosition(0.0);
    }
    if (d->loaded()) {
        d->reacquire();
        d->atStart = false;
        d->stopped = false;
        gst_element_set_state(d->pipeline, GST_STATE_PLAYING);
        d->tellRunning(true);
    }
}

void GstMediaPlayer::Pause()
{
    d->readBus();
    if (d->loaded()) {
        d->reacquire();
        d->stopped = false;
        gst_element_set_state(d->pipeline, GST_STATE_PAUSED);
        d->tellRunning(false);
    }
}

void GstMediaPlayer::StopPlaying()
{
    d->readBus();
    if (d->loaded()) {
        d->stop();
        d->tellRunning(false);
    }
}

double GstMediaPlayer::Position()
{
    return d->position();
}

void GstMediaPlayer::setPosition(double seconds)
{
    d->setPosition(seconds);
}

int GstMediaPlayer::State()
{
    return d->state();
}

double GstMediaPlayer::Speed()
{
    d->readBus();
    return d->loaded() ? d->rate : 0.0;
}

void GstMediaPlayer::setSpeed(double rate)
{
    d->readBus();
    d->rate = ClampRate(rate);
    if (d->loaded()) {
        const bool wasAtStart = d->atStart;
        d->seek(d->position());
        d->atStart = wasAtStart;
    }
}

double GstMediaPlayer::duration()
{
    return d->duration();
}

int GstMediaPlayer::Volume()
{
    d->readBus();
    return d->loaded() && d->hasAudio ? d->volume : 0;
}

void GstMediaPlayer::setVolume(int hundredthsOfDb)
{
    d->readBus();
    d->volume = ClampVolume(hundredthsOfDb);
    if (d->loaded()) {
        g_object_set(d->pipeline, "volume", LinearVolume(d->volume), nullptr);
    }
}

int GstMediaPlayer::Balance()
{
    d->readBus();
    return d->loaded() && d->hasAudio ? d->balance : 0;
}

void GstMediaPlayer::setBalance(int balance)
{
    d->readBus();
    d->balance = ClampBalance(balance);
    if (d->panorama != nullptr) {
        g_object_set(d->panorama, "panorama", static_cast<gfloat>(PanoramaFromBalance(d->balance)),
                     nullptr);
    }
}

bool GstMediaPlayer::HasAudio() const
{
    return d->hasAudio;
}

bool GstMediaPlayer::HasVideo() const
{
    return d->hasVideo;
}

bool GstMediaPlayer::HoldsSoundStream() const
{
    if (!d->loaded()) {
        return false;
    }
    GST_OBJECT_LOCK(d->pipeline);
    const GstState current = GST_STATE(d->pipeline);
    GST_OBJECT_UNLOCK(d->pipeline);
    return current >= GST_STATE_PAUSED;
}

bool GstMediaPlayer::PlaybackFailed() const
{
    return d->failed;
}

void GstMediaPlayer::setEndOfStreamHandler(std::function<void()> handler)
{
    d->onEndOfStream = std::move(handler);
}

void GstMediaPlayer::setRunningHandler(std::function<void(bool running)> handler)
{
    d->onRunning = std::move(handler);
}

extern "C" Q_DECL_EXPORT MediaPlayer *brisvane_create_media_player(const QString &audioSink)
{
    return new GstMediaPlayer(audioSink);
}
