#include "media/gst_media_player.h"

#include "core/log.h"
#include "platform/file_probe.h"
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
    return FileProbe::IsRegularFile(path);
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
        Log::failure(lcMusic()) << "error from" << source << ":" << text << detail;
    } else {
        Log::failure(lcMusic()) << "warning from" << source << ":" << text << detail;
    }
    g_clear_error(&error);
    g_free(debug);
}

// The player on GStreamer: one playbin pipeline per file. The settings are clsMusic's; a
// pipeline is built with them and told when one changes.
class GstMediaPlayer final : public MediaPlayer {
public:
    GstMediaPlayer(QString audioSink, const PlayerSettings &settings)
        : audioSink_(std::move(audioSink))
        , settings_(settings)
    {
    }

    ~GstMediaPlayer() override
    {
        dropPipeline();
        takeDownRetired();
    }

    GstMediaPlayer(const GstMediaPlayer &) = delete;
    GstMediaPlayer &operator=(const GstMediaPlayer &) = delete;

    void load(const QString &path) override
    {
        failed_ = false;
        tags_ = {};
        const bool renderable = isRenderableLocalFile(path);
        dropPipeline(renderable);
        hasAudio_ = false;
        hasVideo_ = false;
        if (!renderable) {
            // A path that names no regular file cannot be played (no path at all is no file).
            if (!path.isEmpty()) {
                fail();
            }
            return;
        }
        startGStreamerOnce();
        if (!build(path)) {
            // Nothing of an unrenderable file is kept: the members act as before a file.
            dropPipeline();
            fail();
            return;
        }
        gint audioStreams = 0;
        gint videoStreams = 0;
        g_object_get(pipeline_, "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
        hasAudio_ = audioStreams > 0;
        hasVideo_ = videoStreams > 0;
        applyRate();
        // A new file waits stopped at its start until Play.
        stopped_ = true;
        atStart_ = true;
        watchBus();
        if (hasVideo_) {
            setPosition(0.0);
        }
    }

    [[nodiscard]] bool loaded() const override { return pipeline_ != nullptr; }
    [[nodiscard]] bool hasAudio() const override { return hasAudio_; }
    [[nodiscard]] bool hasVideo() const override { return hasVideo_; }

    [[nodiscard]] QSize videoSize() override
    {
        if (!hasVideo_ || pipeline_ == nullptr) {
            return {};
        }
        GstPad *pad = nullptr;
        g_signal_emit_by_name(pipeline_, "get-video-pad", 0, &pad);
        if (pad == nullptr) {
            return {};
        }
        int width = 0;
        int height = 0;
        if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
            if (gst_caps_get_size(caps) > 0) {
                const GstStructure *format = gst_caps_get_structure(caps, 0);
                gst_structure_get_int(format, "width", &width);
                gst_structure_get_int(format, "height", &height);
            }
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
        return {width, height};
    }

    void play() override
    {
        if (!loaded()) {
            return;
        }
        reacquire();
        atStart_ = false;
        stopped_ = false;
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }

    void pause() override
    {
        readBus();
        if (!loaded()) {
            return;
        }
        reacquire();
        stopped_ = false;
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    }

    // Stops where it is. A video file keeps its prerolled pipeline so that its frame and size
    // stay; a sound file gives its stream back to the sound server.
    void stop() override
    {
        readBus();
        if (!loaded()) {
            return;
        }
        if (!released_ && !hasVideo_) {
            releasedDuration_ = queryDuration();
            releasedAt_ = position();
            released_ = true;
            gst_element_set_state(pipeline_, GST_STATE_READY);
        } else if (!released_) {
            gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        }
        stopped_ = true;
    }

    [[nodiscard]] int state() override
    {
        readBus();
        if (pipeline_ == nullptr) {
            return 0;
        }
        GST_OBJECT_LOCK(pipeline_);
        const GstState target = GST_STATE_TARGET(pipeline_);
        GST_OBJECT_UNLOCK(pipeline_);
        switch (target) {
        case GST_STATE_PLAYING:
            return 1;
        case GST_STATE_PAUSED:
            return stopped_ ? 0 : 2;
        default:
            return 0;
        }
    }

    [[nodiscard]] double position() override
    {
        readBus();
        if (pipeline_ == nullptr) {
            return 0.0;
        }
        if (ended_) {
            return endDuration_;
        }
        if (released_) {
            return releasedAt_;
        }
        gint64 at = 0;
        if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at) || at < 0) {
            return 0.0;
        }
        return toSeconds(at);
    }

    void setPosition(double seconds) override
    {
        readBus();
        if (pipeline_ == nullptr) {
            return;
        }
        if (seconds == 0.0 && atStart_) {
            return; // a fresh pipeline already stands there
        }
        seek(seconds);
        if (hasVideo_) {
            showFrameAtPosition();
        }
    }

    [[nodiscard]] double duration() override
    {
        readBus();
        if (ended_) {
            return endDuration_;
        }
        return knownDuration();
    }

    void volumeChanged() override
    {
        readBus();
        if (loaded()) {
            g_object_set(pipeline_, "volume", LinearVolume(settings_.volume), nullptr);
        }
    }

    void balanceChanged() override
    {
        readBus();
        if (panorama_ != nullptr) {
            g_object_set(panorama_, "panorama",
                         static_cast<gfloat>(PanoramaFromBalance(settings_.balance)), nullptr);
        }
    }

    // A rate is a seek from where the pipeline stands.
    void rateChanged() override
    {
        readBus();
        if (loaded()) {
            const bool wasAtStart = atStart_;
            seek(position());
            atStart_ = wasAtStart;
        }
    }

    [[nodiscard]] bool holdsSoundStream() const override
    {
        if (!loaded()) {
            return false;
        }
        GST_OBJECT_LOCK(pipeline_);
        const GstState current = GST_STATE(pipeline_);
        GST_OBJECT_UNLOCK(pipeline_);
        return current >= GST_STATE_PAUSED;
    }

    [[nodiscard]] bool playbackFailed() const override { return failed_; }

    [[nodiscard]] StreamTags tags() override
    {
        readBus();
        return tags_;
    }

    void setEndOfStreamHandler(std::function<void()> handler) override
    {
        endOfStream_.setHandler(std::move(handler));
    }

private:
    void takeDownRetired()
    {
        for (GstElement *old : retired_) {
            gst_element_set_state(old, GST_STATE_NULL);
            gst_object_unref(old);
        }
        retired_.clear();
    }

    // Drops the pipeline. Taking a pipeline down to NULL closes its sound-server stream, which
    // takes a few milliseconds: when the next file is about to start, the old pipeline is only
    // silenced here (PAUSED) and taken down from the event loop once the new one plays.
    void dropPipeline(bool retireLater = false)
    {
        if (busWatch_ != 0) {
            g_source_remove(busWatch_);
            busWatch_ = 0;
        }
        if (pipeline_ != nullptr && retireLater) {
            if (!released_) {
                gst_element_set_state(pipeline_, GST_STATE_PAUSED);
            }
            retired_.push_back(std::exchange(pipeline_, nullptr));
            QMetaObject::invokeMethod(
                &notifier_, [this] { takeDownRetired(); }, Qt::QueuedConnection);
        } else if (pipeline_ != nullptr) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
        }
        if (panorama_ != nullptr) {
            gst_object_unref(panorama_);
            panorama_ = nullptr;
        }
        if (bus_ != nullptr) {
            gst_object_unref(bus_);
            bus_ = nullptr;
        }
        if (pipeline_ != nullptr) {
            gst_object_unref(pipeline_);
            pipeline_ = nullptr;
        }
        stopped_ = false;
        released_ = false;
        ended_ = false;
        endDuration_ = 0.0;
        atStart_ = false;
    }

    // Prerolls a released pipeline again (bounded wait, as a load) and puts it back where it
    // stopped. A stream that had ended stays ended: seeking to its very end would report the
    // end once more.
    void reacquire()
    {
        if (!released_) {
            return;
        }
        released_ = false;
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        gst_element_get_state(pipeline_, nullptr, nullptr, prerollLimit);
        if (!ended_ && (releasedAt_ > 0.0 || settings_.rate != 1.0)) {
            seek(releasedAt_);
            // Prerolled at the new place, so that Position reads it from here on.
            gst_element_get_state(pipeline_, nullptr, nullptr, prerollLimit);
        }
    }

    // Reads what the pipeline has said since the last call.
    void readBus()
    {
        if (bus_ == nullptr) {
            return;
        }
        while (GstMessage *message = gst_bus_pop(bus_)) {
            handle(message);
            gst_message_unref(message);
        }
    }

    void handle(GstMessage *message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            if (!ended_) {
                endDuration_ = knownDuration();
                ended_ = true;
                endOfStream_.deliverFromEventLoop();
            }
            break;
        case GST_MESSAGE_ERROR:
            logMessage(message);
            // An error of a loaded file's stream (its bus is watched from the end of the load
            // on) stops it for good: it counts as ended. Errors while the file loads make the
            // load fail instead.
            if (busWatch_ != 0) {
                fail();
            }
            break;
        case GST_MESSAGE_TAG:
            takeTags(message);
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

    // Several elements tell tags (the parser, the decoder, the sink): the first to name a
    // field keeps it.
    void takeTags(GstMessage *message)
    {
        GstTagList *list = nullptr;
        gst_message_parse_tag(message, &list);
        if (list == nullptr) {
            return;
        }
        const auto take = [list](const char *tag, QString &field) {
            gchar *value = nullptr;
            if (field.isEmpty() && gst_tag_list_get_string(list, tag, &value)) {
                field = QString::fromUtf8(value).trimmed();
            }
            g_free(value);
        };
        take(GST_TAG_TITLE, tags_.title);
        take(GST_TAG_ARTIST, tags_.artist);
        take(GST_TAG_ALBUM, tags_.album);
        gst_tag_list_unref(list);
    }

    static gboolean onBusMessage(GstBus *, GstMessage *message, gpointer self)
    {
        static_cast<GstMediaPlayer *>(self)->handle(message);
        return G_SOURCE_CONTINUE;
    }

    void fail()
    {
        if (!failed_) {
            failed_ = true;
            endOfStream_.deliverFromEventLoop();
        }
    }

    [[nodiscard]] double queryDuration() const
    {
        gint64 length = 0;
        if (pipeline_ == nullptr ||
            !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) || length < 0) {
            return 0.0;
        }
        return toSeconds(length);
    }

    // A released pipeline cannot answer: its length was kept when it stopped.
    [[nodiscard]] double knownDuration() const
    {
        return released_ ? releasedDuration_ : queryDuration();
    }

    void seek(double seconds)
    {
        if (pipeline_ == nullptr) {
            return;
        }
        ended_ = false;
        atStart_ = false;
        if (released_) {
            releasedAt_ = seconds; // taken there when the pipeline is needed again
            return;
        }
        gst_element_seek(pipeline_, settings_.rate, GST_FORMAT_TIME,
                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, static_cast<gint64>(toClockTime(seconds)),
                         GST_SEEK_TYPE_NONE, static_cast<gint64>(GST_CLOCK_TIME_NONE));
    }

    GstElement *makeAudioSink()
    {
        const QString sink = audioSink_.isEmpty() ? QStringLiteral("autoaudiosink") : audioSink_;
        const QString description =
            QStringLiteral("audioconvert ! audiopanorama method=1 name=balance ! %1").arg(sink);
        GError *error = nullptr;
        GstElement *bin =
            gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (error != nullptr) {
            Log::failure(lcMusic()) << "audio sink" << description << ":" << error->message;
            g_error_free(error);
        }
        if (bin != nullptr) {
            panorama_ = gst_bin_get_by_name(GST_BIN(bin), "balance");
        }
        return bin;
    }

    // Builds the pipeline for the file and prerolls it. False when it cannot be rendered.
    bool build(const QString &path)
    {
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        if (pipeline_ == nullptr) {
            Log::failure(lcMusic()) << "playbin is missing";
            return false;
        }
        gchar *uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
        if (uri == nullptr) {
            return false;
        }
        g_object_set(pipeline_, "uri", uri, nullptr);
        g_free(uri);
        if (GstElement *sink = makeAudioSink()) {
            g_object_set(pipeline_, "audio-sink", sink, nullptr);
        }
        if (settings_.window == 0) {
            // Video has nowhere to go: it is decoded and dropped rather than opening a window.
            g_object_set(pipeline_, "video-sink", gst_element_factory_make("fakesink", nullptr),
                         nullptr);
        } else {
            gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(pipeline_),
                                                static_cast<guintptr>(settings_.window));
        }
        applyLevels();
        bus_ = gst_element_get_bus(pipeline_);
        if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
            readBus();
            return false;
        }
        return waitForPreroll(path);
    }

    bool waitForPreroll(const QString &path)
    {
        // The stream's tags come before its first samples: kept, not dropped with the rest.
        const auto filter =
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_WARNING | GST_MESSAGE_EOS | GST_MESSAGE_TAG);
        const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(prerollLimit / 1000);
        for (;;) {
            const gint64 left = deadline - g_get_monotonic_time();
            if (left <= 0) {
                Log::failure(lcMusic()) << "no preroll in time:" << path;
                return false;
            }
            GstMessage *message = gst_bus_timed_pop_filtered(
                bus_, static_cast<GstClockTime>(left) * GST_USECOND, filter);
            if (message == nullptr) {
                Log::failure(lcMusic()) << "no preroll in time:" << path;
                return false;
            }
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            const bool done =
                type == GST_MESSAGE_ASYNC_DONE && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_);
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
    void applyLevels()
    {
        g_object_set(pipeline_, "volume", LinearVolume(settings_.volume), nullptr);
        if (panorama_ != nullptr) {
            g_object_set(panorama_, "panorama",
                         static_cast<gfloat>(PanoramaFromBalance(settings_.balance)), nullptr);
        }
    }

    // A rate is a seek, so it needs the prerolled pipeline.
    void applyRate()
    {
        if (settings_.rate != 1.0) {
            seek(0.0);
        }
    }

    void watchBus() { busWatch_ = gst_bus_add_watch(bus_, &GstMediaPlayer::onBusMessage, this); }

    // The frame at the new position is drawn once the pipeline has prerolled again; the
    // player is left stopped there.
    void showFrameAtPosition()
    {
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        gst_element_get_state(pipeline_, nullptr, nullptr, frameLimit);
        stopped_ = true;
    }

    const QString audioSink_;
    const PlayerSettings &settings_;
    bool hasAudio_ = false;
    bool hasVideo_ = false;

    // The pipeline of the loaded file and its parts; all null until a file renders.
    GstElement *pipeline_ = nullptr;
    GstElement *panorama_ = nullptr;
    GstBus *bus_ = nullptr;
    guint busWatch_ = 0;
    // Pipelines of earlier files, silenced and waiting to be taken down.
    std::vector<GstElement *> retired_;

    // The state asked for last is PAUSED with this flag: the player is stopped where it was.
    bool stopped_ = false;
    // Stopped with the pipeline taken down to READY, which closes its sound-server stream: an
    // open stream, even a silent one, keeps the sound client's thread waking all the time the
    // player sits stopped. Position and duration are kept here meanwhile; the first call that
    // needs the pipeline again prerolls it and seeks back to releasedAt_.
    bool released_ = false;
    double releasedAt_ = 0.0;
    double releasedDuration_ = 0.0;
    // The stream has ended; Position reads the duration until a seek or a new file.
    bool ended_ = false;
    double endDuration_ = 0.0;
    // The pipeline is still where the load left it, at the start of the file.
    bool atStart_ = false;
    // The file could not be played: it did not render, or its stream stopped on an error. It
    // counts as ended, and the end-of-stream handler is told so.
    bool failed_ = false;
    // What the stream has told of itself since the load.
    StreamTags tags_;

    // Never inside a member call or the bus dispatch: the handler may well load the next file,
    // which drops this pipeline and its bus.
    EndOfStreamNotice endOfStream_;
    // Context of the queued take-downs: they are dropped with the player.
    QObject notifier_;
};

} // namespace

std::unique_ptr<MediaPlayer> MakeGstMediaPlayer(const QString &audioSink,
                                                const PlayerSettings &settings)
{
    return std::make_unique<GstMediaPlayer>(audioSink, settings);
}

MediaPlayerFactory GstMediaPlayers(const QString &audioSink)
{
    return [audioSink](const PlayerSettings &settings) {
        return MakeGstMediaPlayer(audioSink, settings);
    };
}
