#include "media/gst_media_player.h"

#include "core/log.h"
#include "media/flac_picture_skip.h"
#include "media/playability_check.h"
#include "platform/file_probe.h"
#include "playback/sound_levels.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <gst/video/videooverlay.h>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcMusic, "brisvane.music")

namespace {

// A local file prerolls in a few milliseconds; a file that has not prerolled in this time is
// treated as one that cannot be rendered, so that the caller is never held up for long.
constexpr GstClockTime prerollLimit = 3 * GST_SECOND;
constexpr int prerollLimitMs = static_cast<int>(prerollLimit / GST_MSECOND);
// A pipeline silenced for the next file is taken down this long after: the next file is heard
// by then.
constexpr int retiredLingerMs = 250;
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

// Loads the plugins of the parts that a pipeline for a FLAC file is built from and makes the
// class of each part once, which the first pipeline would otherwise do while the user waits.
void loadPipelinePartsOnce()
{
    static const bool loaded = [] {
        for (const char *part : {"playbin", "uridecodebin", "decodebin", "filesrc", "typefind",
                                 "flacparse", "flacdec", "audioconvert", "audioresample",
                                 "capsfilter", "audiopanorama", "volume", "queue", "fakesink"}) {
            if (GstElement *element = gst_element_factory_make(part, nullptr)) {
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        // A file's type is asked of every type finder there is: a first look at a few bytes
        // loads their plugins.
        static const guint8 flacStart[] = {'f', 'L', 'a', 'C', 0x00, 0x00, 0x00, 0x22};
        if (GstCaps *caps =
                gst_type_find_helper_for_data(nullptr, flacStart, sizeof flacStart, nullptr)) {
            gst_caps_unref(caps);
        }
        return true;
    }();
    (void)loaded;
}

// Opens the sink that the pipelines play into (a gst-launch description) on its own, without a
// stream, and closes it again: the sound output is found and connected to once (the desktop's
// default sink looks for it among all there are). The connection is not kept: should the sound
// server go away meanwhile, a pipeline would be left with one that no longer works.
void openSoundOutputOnce(const QByteArray &description)
{
    GError *error = nullptr;
    GstElement *sink = gst_parse_bin_from_description(description.constData(), TRUE, &error);
    g_clear_error(&error);
    if (sink == nullptr) {
        return;
    }
    gst_object_ref_sink(sink);
    gst_element_set_state(sink, GST_STATE_READY);
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
}

// Prerolls a pipeline on the file into sinks that drop what they get (bounded wait), and takes it
// down: every part that a pipeline for such a file is built from has been made once.
void readAsALoadDoes(const QByteArray &uri)
{
    GstElement *pipeline = gst_element_factory_make("playbin", nullptr);
    if (pipeline == nullptr) {
        return;
    }
    g_object_set(pipeline, "uri", uri.constData(), "audio-sink",
                 gst_element_factory_make("fakesink", nullptr), "video-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    SkipFlacPicturesIn(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    gst_element_get_state(pipeline, nullptr, nullptr, prerollLimit);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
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

// The URI of a local file; empty when the path cannot be given as one.
QByteArray fileUri(const QString &path)
{
    gchar *uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    if (uri == nullptr) {
        return {};
    }
    QByteArray result(uri);
    g_free(uri);
    return result;
}

// The size and the time of the last change of a file (nanoseconds); zeros when it is gone.
using FileStamp = std::pair<qint64, qint64>;
FileStamp stampOf(const QString &path)
{
    const FileProbe::NodeStatus status = FileProbe::StatusOf(path);
    if (!status.exists()) {
        return {0, 0};
    }
    return {static_cast<qint64>(status.size),
            static_cast<qint64>(status.modifiedSeconds) * 1000000000 + status.modifiedNanoseconds};
}

// The longest text of a tag that is handed on, in characters: far more than any real title,
// artist or album, far less than what a file may hold.
constexpr qsizetype longestTagText = 500;

// A tag's text as it is handed on (to the sound server, to the desktop's media controls):
// control characters (line breaks included) become spaces, and a text too long for anyone to
// read is cut, between two characters.
QString tidyTagText(const QString &text)
{
    QString tidy = text.left(longestTagText);
    if (tidy.size() < text.size() && tidy.back().isHighSurrogate()) {
        tidy.chop(1);
    }
    for (QChar &character : tidy) {
        if (character.category() == QChar::Other_Control) {
            character = QLatin1Char(' ');
        }
    }
    return tidy.trimmed();
}

// The text of a tag (all its values, joined as GStreamer joins them), tidied; empty when the
// list has none.
QString tagText(const GstTagList *list, const char *tag)
{
    gchar *value = nullptr;
    if (!gst_tag_list_get_string(list, tag, &value)) {
        return {};
    }
    // Cut before it is converted: a file may hold megabytes of one tag.
    const QString text = QString::fromUtf8(
        value, std::min(static_cast<qsizetype>(qstrlen(value)), 4 * longestTagText));
    g_free(value);
    return tidyTagText(text);
}

// What the sound output is told of a stream: its title, artist, album, album artist and track
// number, tidied (the player reads them back from the output's tag messages). The sound
// server takes them into the stream's properties, and drops the connection of a client whose
// properties are too big: the whole list, whatever it held, would silence the player.
GstPadProbeReturn tidyTagsForTheSink(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event == nullptr || GST_EVENT_TYPE(event) != GST_EVENT_TAG) {
        return GST_PAD_PROBE_OK;
    }
    GstTagList *received = nullptr;
    gst_event_parse_tag(event, &received);
    GstTagList *tidy = gst_tag_list_new_empty();
    for (const char *tag : {GST_TAG_TITLE, GST_TAG_ARTIST, GST_TAG_ALBUM, GST_TAG_ALBUM_ARTIST}) {
        if (const QString text = tagText(received, tag); !text.isEmpty()) {
            gst_tag_list_add(tidy, GST_TAG_MERGE_REPLACE, tag, text.toUtf8().constData(), nullptr);
        }
    }
    if (guint number = 0; gst_tag_list_get_uint(received, GST_TAG_TRACK_NUMBER, &number)) {
        gst_tag_list_add(tidy, GST_TAG_MERGE_REPLACE, GST_TAG_TRACK_NUMBER, number, nullptr);
    }
    gst_tag_list_set_scope(tidy, gst_tag_list_get_scope(received));
    GstEvent *replacement = gst_event_new_tag(tidy);
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
    return GST_PAD_PROBE_OK;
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

// The player on GStreamer: a playbin pipeline, built for a file and kept for the files loaded
// while it holds its sound stream (see switchInPlace). The settings are clsMusic's; a pipeline
// is built with them and told when one changes.
class GstMediaPlayer final : public MediaPlayer {
public:
    GstMediaPlayer(QString audioSink, const PlayerSettings &settings)
        : audioSink_(std::move(audioSink))
        , settings_(settings)
    {
        switchWatch_.setInterval(5);
        QObject::connect(&switchWatch_, &QTimer::timeout, &notifier_, [this] { watchTheSwitch(); });
        retiredTakeDown_.setSingleShot(true);
        retiredTakeDown_.setInterval(retiredLingerMs);
        QObject::connect(&retiredTakeDown_, &QTimer::timeout, &notifier_,
                         [this] { takeDownRetired(); });
        playOutWatch_.setInterval(20);
        QObject::connect(&playOutWatch_, &QTimer::timeout, &notifier_,
                         [this] { watchThePlayOut(); });
    }

    ~GstMediaPlayer() override
    {
        // The check first: its answer would hand a file over to the pipeline going down.
        checks_.reset();
        dropPipeline();
        takeDownRetired();
        finishPreparing();
    }

    GstMediaPlayer(const GstMediaPlayer &) = delete;
    GstMediaPlayer &operator=(const GstMediaPlayer &) = delete;

    void load(const QString &path) override
    {
        // A pipeline that failed is taken down at once, with those still waiting: when the
        // sound output failed (the sound server dropped the connection), a new pipeline gets a
        // new one only once none holds on to the old.
        const bool previousFailed = failed_;
        failed_ = false;
        tags_ = {};
        takenTags_.reset();
        const bool renderable = isRenderableLocalFile(path);
        if (renderable && canSwitchInPlace() && switchInPlace(path)) {
            return;
        }
        dropPipeline(renderable && !previousFailed);
        if (previousFailed) {
            takeDownRetired();
        }
        hasAudio_ = false;
        hasVideo_ = false;
        if (!renderable) {
            // A path that names no regular file cannot be played (no path at all is no file).
            if (!path.isEmpty()) {
                fail();
            }
            return;
        }
        finishPreparing();
        // A load makes ready what it needs itself: a preparation after it has nothing to do.
        prepared_ = true;
        startGStreamerOnce();
        if (!build(path)) {
            // Nothing of an unrenderable file is kept: the members act as before a file.
            dropPipeline();
            fail();
            return;
        }
        currentPath_ = path;
        currentDuration_ = queryDuration();
        readStreams();
        holdOutputFormat();
        applyRate();
        // A new file waits stopped at its start until Play.
        stopped_ = true;
        atStart_ = true;
        watchBus();
        if (hasVideo_) {
            setPosition(0.0);
        }
    }

    void prepare(const QString &likelyFirst) override
    {
        if (prepared_) {
            return;
        }
        prepared_ = true;
        // On a thread of its own: the window keeps answering meanwhile. A load waits for it.
        const QString file = isRenderableLocalFile(likelyFirst) ? likelyFirst : QString();
        preparing_ = std::async(std::launch::async, [sink = sinkDescription().toUtf8(), file] {
            startGStreamerOnce();
            loadPipelinePartsOnce();
            openSoundOutputOnce(sink);
            if (const QByteArray uri = file.isEmpty() ? QByteArray() : fileUri(file);
                !uri.isEmpty()) {
                readAsALoadDoes(uri);
            }
        });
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
        const bool takenAhead = takenNotHeard();
        dropHandover();
        if (!released_ && !hasVideo_) {
            releasedDuration_ = queryDuration();
            releasedAt_ = position();
            released_ = true;
            gst_element_set_state(pipeline_, GST_STATE_READY);
            if (takenAhead) {
                // playbin would start again with the file taken last.
                const QByteArray uri = fileUri(currentPath_);
                g_object_set(pipeline_, "uri", uri.constData(), nullptr);
            }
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
        return rawPosition();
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
        // The length of the taken file is known before it is heard.
        if (switchWatch_.isActive()) {
            return currentDuration_;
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
        handover_->rate.store(settings_.rate);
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

    // The file is handed to the pipeline once it is known to play: one that does not would
    // stop the pipeline when it is taken, cutting off the end of the current track. Until
    // then, and for one that does not play, the current track ends as without a next file.
    void setNextFile(const QString &path) override
    {
        if (!path.isEmpty() && checks_ && path == checks_->path()) {
            return; // its check is on its way
        }
        {
            const std::lock_guard lock(handover_->mutex);
            if (!path.isEmpty() && handover_->next == path) {
                return; // checked already
            }
            handover_->next.clear();
        }
        cancelCheck();
        if (path.isEmpty() || !isRenderableLocalFile(path)) {
            return;
        }
        // A file that played when checked, unchanged since, is not checked again: a check
        // takes a while on a busy machine, and a short track leaves little time.
        const FileStamp stamp = stampOf(path);
        if (const auto known = checkedFiles_.find(path);
            known != checkedFiles_.end() && known.value() == stamp) {
            handOver(path, stamp);
            return;
        }
        const QByteArray uri = fileUri(path);
        if (!uri.isEmpty() && checks().start(path, uri)) {
            checkedStamp_ = stamp;
        }
    }

    // playbin has read the current file to its end and goes on with the taken one, which may
    // be on its way to the sink already: it is given back as for a seek, from the place heard.
    void withdrawTaken() override
    {
        readBus();
        if (!loaded() || !takenNotHeard()) {
            return;
        }
        // Once the position has gone back, the taken file is heard: it has started.
        if (switchWatch_.isActive() && rawPosition() < switchFrom_) {
            switchWatch_.stop();
            takenFileStarted(false);
            if (!takenNotHeard()) {
                return;
            }
        }
        seekGivingBackTaken(rawPosition());
    }

    void setNextTakenHandler(std::function<void(const QString &)> handler) override
    {
        handover_->taken.setHandler(std::move(handler));
    }

    void setTrackStartedHandler(std::function<void(const QString &)> handler) override
    {
        trackStarted_.setHandler(std::move(handler));
    }

    void setNextRefusedHandler(std::function<void(const QString &)> handler) override
    {
        nextRefused_.setHandler(std::move(handler));
    }

private:
    // What the window hands over ahead and what playbin's streaming thread takes from it when
    // it asks for the next stream (about-to-finish). That thread never waits for the window:
    // it finds the file here, or plays none.
    struct Handover {
        std::mutex mutex;
        // The pipeline whose requests are answered; the others (retired) get nothing.
        GstElement *pipeline = nullptr;
        // Handed over by the window, not yet taken.
        QString next;
        // Its size and time of change when it was checked: changed since, it is not taken.
        FileStamp nextStamp;
        // Taken into the pipeline, in the order they will be heard, not yet heard.
        std::deque<QString> queued;
        // The URI of a file loaded into the running pipeline in place of the current one: taken
        // at the next about-to-finish, before anything handed over.
        QByteArray replacement;
        // The rate every stream plays at (a new stream starts with a rate of its own, 1).
        std::atomic<double> rate{1.0};
        // Counts the pipelines: a word about a pipeline that has been dropped since is not told.
        int generation = 0;
        PathNotice taken;
    };

    // playbin's about-to-finish: the current stream has been read to its end and the next one
    // can be read behind it. Runs on a streaming thread.
    static void onAboutToFinish(GstElement *playbin, gpointer self)
    {
        auto *player = static_cast<GstMediaPlayer *>(self);
        Handover &handover = *player->handover_;
        const std::lock_guard lock(handover.mutex);
        if (playbin != handover.pipeline) {
            return;
        }
        if (!handover.replacement.isEmpty()) {
            g_object_set(playbin, "uri", handover.replacement.constData(), nullptr);
            handover.replacement.clear();
            return;
        }
        if (handover.next.isEmpty()) {
            return;
        }
        // A file that is gone by now is not taken: the stream ends, and the end-of-track
        // check finds the file missing as it would have without a handover. Nor is one that
        // changed since its check (cut short, written over): it may no longer play, and a
        // stream that fails as it is taken would stop the one heard now.
        if (!isRenderableLocalFile(handover.next) || stampOf(handover.next) != handover.nextStamp) {
            return;
        }
        const QByteArray uri = fileUri(handover.next);
        if (uri.isEmpty()) {
            return;
        }
        g_object_set(playbin, "uri", uri.constData(), nullptr);
        handover.queued.push_back(handover.next);
        player->tellFromEventLoop(handover.taken, std::exchange(handover.next, QString()),
                                  handover.generation);
    }

    // Tells a word from the event loop unless its pipeline has been dropped meanwhile (a file
    // loaded after it was sent). Any thread.
    void tellFromEventLoop(PathNotice &notice, const QString &path, int generation)
    {
        QMetaObject::invokeMethod(
            &notifier_,
            [this, &notice, path, generation] {
                if (generation == currentGeneration()) {
                    notice.deliver(path);
                }
            },
            Qt::QueuedConnection);
    }

    [[nodiscard]] int currentGeneration() const
    {
        const std::lock_guard lock(handover_->mutex);
        return handover_->generation;
    }

    // playbin makes a uridecodebin for every stream: its streams get the rate too.
    static void onElementSetup(GstElement *, GstElement *element, gpointer self)
    {
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory != nullptr && std::strcmp(GST_OBJECT_NAME(factory), "uridecodebin") == 0) {
            g_signal_connect(element, "pad-added", G_CALLBACK(&GstMediaPlayer::onDecodedPad), self);
        }
    }

    static void onDecodedPad(GstElement *, GstPad *pad, gpointer self)
    {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                          &GstMediaPlayer::keepRateOnSegment, self, nullptr);
    }

    // A rate is a seek, which lasts for the stream that was sought; the next stream begins
    // with a segment of rate 1 of its own. Its segment is given the player's rate before
    // anything downstream sees it, as the seek would have given it, so that a track taken
    // ahead plays at the rate set and keeps its running time in step with the one before.
    static GstPadProbeReturn keepRateOnSegment(GstPad *, GstPadProbeInfo *info, gpointer self)
    {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (event == nullptr || GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT) {
            return GST_PAD_PROBE_OK;
        }
        const double rate = static_cast<GstMediaPlayer *>(self)->handover_->rate.load();
        const GstSegment *segment = nullptr;
        gst_event_parse_segment(event, &segment);
        if (segment == nullptr || segment->format != GST_FORMAT_TIME || segment->rate == rate) {
            return GST_PAD_PROBE_OK;
        }
        GstSegment changed;
        gst_segment_copy_into(segment, &changed);
        changed.rate = rate;
        GstEvent *replacement = gst_event_new_segment(&changed);
        gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = replacement;
        return GST_PAD_PROBE_OK;
    }

    // Made with the first file handed over.
    PlayabilityCheck &checks()
    {
        if (!checks_) {
            startGStreamerOnce();
            checks_ = std::make_unique<PlayabilityCheck>(
                prerollLimitMs, [this](const QString &path, bool plays) { checked(path, plays); });
        }
        return *checks_;
    }

    void cancelCheck()
    {
        if (checks_) {
            checks_->cancel();
        }
    }

    // The answer of the check of the file handed over (from the event loop). One that plays
    // is handed to the pipeline; the window is told of one that does not, and may hand over
    // another in its place.
    void checked(const QString &path, bool plays)
    {
        if (!plays) {
            tellFromEventLoop(nextRefused_, path, currentGeneration());
            return;
        }
        checkedFiles_.insert(path, checkedStamp_);
        handOver(path, checkedStamp_);
    }

    void handOver(const QString &path, const FileStamp &stamp)
    {
        const std::lock_guard lock(handover_->mutex);
        handover_->next = path;
        handover_->nextStamp = stamp;
    }

    // A file is loaded into the running pipeline, in place of the one it plays, when that
    // pipeline holds its sound stream open (prerolled or playing, not released by a stop) and
    // plays sound only: opening a sound-server stream and building a pipeline around it is
    // most of what a new pipeline per file costs before it is heard.
    [[nodiscard]] bool canSwitchInPlace() const
    {
        return loaded() && !released_ && !ended_ && !failed_ && hasAudio_ && !hasVideo_ &&
               currentDuration_ > 0.0 && !takenNotHeard() && holdsSoundStream();
    }

    // Loads the file into the running pipeline as playbin takes the next file at a track's
    // natural end: the pipeline is paused, the current stream is sought to its end (which
    // flushes what is still on its way to the sound output), and at its about-to-finish playbin
    // takes the file; it is prerolled on the new stream (bounded wait) and stands at its start,
    // stopped, as after a load. False when the file does not come out as one with sound only,
    // prerolled in time: the pipeline is then taken down, and the caller builds one afresh for
    // the file (which fails there as it would have, with its report).
    bool switchInPlace(const QString &path)
    {
        const QByteArray uri = fileUri(path);
        if (uri.isEmpty()) {
            return false;
        }
        dropHandover();
        // What the pipeline said of the current file is of no use any more, as for a pipeline
        // that is dropped.
        unwatchBus();
        gst_bus_set_flushing(bus_, TRUE);
        gst_bus_set_flushing(bus_, FALSE);
        {
            const std::lock_guard lock(handover_->mutex);
            ++handover_->generation;
            handover_->replacement = uri;
        }
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        const bool switched =
            gst_element_seek(pipeline_, settings_.rate, GST_FORMAT_TIME,
                             static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH), GST_SEEK_TYPE_SET,
                             static_cast<gint64>(toClockTime(currentDuration_)), GST_SEEK_TYPE_NONE,
                             static_cast<gint64>(GST_CLOCK_TIME_NONE)) &&
            waitForSwitch(path);
        {
            const std::lock_guard lock(handover_->mutex);
            handover_->replacement.clear();
        }
        if (switched) {
            currentPath_ = path;
            currentDuration_ = queryDuration();
            readStreams();
        }
        if (!switched || !hasAudio_ || hasVideo_) {
            tags_ = {};
            dropPipeline();
            hasAudio_ = false;
            hasVideo_ = false;
            return false;
        }
        stopped_ = true;
        atStart_ = true;
        watchBus();
        return true;
    }

    // Waits (bounded) until the pipeline has prerolled on the stream of the file taken in place
    // of the current one. What the bus says before that stream starts is the current one's.
    bool waitForSwitch(const QString &path)
    {
        const auto filter = static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                                        GST_MESSAGE_EOS | GST_MESSAGE_TAG |
                                                        GST_MESSAGE_STREAM_START);
        const gint64 deadline = prerollDeadline();
        bool started = false;
        for (;;) {
            GstMessage *message = nextPrerollMessage(deadline, filter, path);
            if (message == nullptr) {
                return false;
            }
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            bool done = false;
            if (type == GST_MESSAGE_STREAM_START) {
                guint group = 0;
                started = gst_message_parse_group_id(message, &group) &&
                          (!lastGroup_ || *lastGroup_ != group);
                if (started) {
                    lastGroup_ = group;
                }
            } else if (type == GST_MESSAGE_TAG && started) {
                takeTags(message);
            } else if (type == GST_MESSAGE_ASYNC_DONE) {
                done = started && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_);
            }
            gst_message_unref(message);
            if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) {
                return false;
            }
            if (done) {
                return true;
            }
        }
    }

    // Drops the file handed over and those taken and not yet heard; the window hands over
    // again when it wants one.
    void dropHandover()
    {
        switchWatch_.stop();
        playOutWatch_.stop();
        cancelCheck();
        takenTags_.reset();
        const std::lock_guard lock(handover_->mutex);
        handover_->next.clear();
        handover_->queued.clear();
    }

    void readStreams()
    {
        gint audioStreams = 0;
        gint videoStreams = 0;
        g_object_get(pipeline_, "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
        hasAudio_ = audioStreams > 0;
        hasVideo_ = videoStreams > 0;
    }

    // A stream of another sample rate or channel count would make the sound server's stream
    // be opened again, which is heard as a gap: the sound keeps the format of the file loaded,
    // and a taken file of another format is converted to it.
    void holdOutputFormat()
    {
        if (format_ == nullptr) {
            return;
        }
        GstPad *pad = gst_element_get_static_pad(format_, "src");
        if (pad == nullptr) {
            return;
        }
        if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
            int rate = 0;
            int channels = 0;
            if (gst_caps_get_size(caps) > 0) {
                const GstStructure *format = gst_caps_get_structure(caps, 0);
                gst_structure_get_int(format, "rate", &rate);
                gst_structure_get_int(format, "channels", &channels);
            }
            gst_caps_unref(caps);
            if (rate > 0 && channels > 0) {
                GstCaps *held = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, rate,
                                                    "channels", G_TYPE_INT, channels, nullptr);
                g_object_set(format_, "caps", held, nullptr);
                gst_caps_unref(held);
            }
        }
        gst_object_unref(pad);
    }

    // A taken file has begun to be heard (its stream start has reached the sink). A taken file
    // whose stream failed counts as started, and fails.
    void takenFileStarted(bool failed)
    {
        QString path;
        {
            const std::lock_guard lock(handover_->mutex);
            if (handover_->queued.empty()) {
                return;
            }
            path = handover_->queued.front();
            handover_->queued.pop_front();
        }
        switchWatch_.stop();
        currentPath_ = path;
        // The taken file's tags arrived with its stream, before it was heard.
        tags_ = takenTags_.value_or(StreamTags{});
        takenTags_.reset();
        ended_ = false;
        atStart_ = false;
        failed_ = false;
        if (!failed) {
            readStreams();
            currentDuration_ = queryDuration();
        }
        // The place for whatever else belongs to one file and not to the next.
        tellFromEventLoop(trackStarted_, path, currentGeneration());
    }

    [[nodiscard]] bool takenNotHeard() const
    {
        const std::lock_guard lock(handover_->mutex);
        return !handover_->queued.empty();
    }

    void takeDownRetired()
    {
        for (GstElement *old : retired_) {
            gst_element_set_state(old, GST_STATE_NULL);
            gst_object_unref(old);
        }
        retired_.clear();
    }

    // Drops the pipeline. Taking a pipeline down to NULL closes its sound-server stream, which
    // takes a few milliseconds and a word with the sound server: when the next file is about to
    // start, the old pipeline is only silenced here (PAUSED) and taken down a moment later,
    // once the new one is heard, so that closing the old stream does not hold up opening the
    // new one. The ones silenced before it go now.
    void dropPipeline(bool retireLater = false)
    {
        {
            const std::lock_guard lock(handover_->mutex);
            handover_->pipeline = nullptr;
            ++handover_->generation;
            handover_->next.clear();
            handover_->queued.clear();
        }
        cancelCheck();
        switchWatch_.stop();
        playOutWatch_.stop();
        unwatchBus();
        if (pipeline_ != nullptr && retireLater) {
            if (!released_) {
                gst_element_set_state(pipeline_, GST_STATE_PAUSED);
            }
            takeDownRetired();
            retired_.push_back(std::exchange(pipeline_, nullptr));
            retiredTakeDown_.start();
        } else if (pipeline_ != nullptr) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
        }
        if (panorama_ != nullptr) {
            gst_object_unref(panorama_);
            panorama_ = nullptr;
        }
        if (format_ != nullptr) {
            gst_object_unref(format_);
            format_ = nullptr;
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
        currentPath_.clear();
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
        case GST_MESSAGE_STREAM_START:
            streamStarted(message);
            break;
        case GST_MESSAGE_ERROR:
            logMessage(message);
            // An error of a loaded file's stream (its bus is watched from the end of the load
            // on) stops it for good: it counts as ended. Errors while the file loads make the
            // load fail instead. Once a file has been taken ahead, the current one has been
            // read to its end: the error is the taken file's, which cannot be played, and the
            // rest of the current one is still on its way to the sink.
            if (busWatch_ != 0) {
                if (takenNotHeard()) {
                    failTakenAfterTheEnd();
                    break;
                }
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
            if (field.isEmpty()) {
                field = tagText(list, tag);
            }
        };
        // Once the stream of a taken file has started, its tags are that file's.
        StreamTags &tags = takenTags_ ? *takenTags_ : tags_;
        take(GST_TAG_TITLE, tags.title);
        take(GST_TAG_ARTIST, tags.artist);
        take(GST_TAG_ALBUM, tags.album);
        take(GST_TAG_ALBUM_ARTIST, tags.albumArtist);
        guint number = 0;
        if (tags.trackNumber == 0 && gst_tag_list_get_uint(list, GST_TAG_TRACK_NUMBER, &number)) {
            tags.trackNumber =
                static_cast<int>(std::min<guint>(number, std::numeric_limits<int>::max()));
        }
        gst_tag_list_unref(list);
    }

    // One stream start per stream (group); the first of a load, or of a pipeline prerolled
    // again after a stop, is the loaded file's own.
    // The stream start of a taken file reaches the bus a little before the file is heard:
    // until the position has gone back to the start of the new stream it is that of the end
    // of the current one, which is heard meanwhile.
    void streamStarted(GstMessage *message)
    {
        guint group = 0;
        if (gst_message_parse_group_id(message, &group)) {
            if (lastGroup_ && *lastGroup_ == group) {
                return;
            }
            lastGroup_ = group;
        }
        if (!takenNotHeard() || switchWatch_.isActive()) {
            return;
        }
        takenTags_.emplace();
        switchFrom_ = rawPosition();
        switchWaitedTicks_ = 0;
        switchWatch_.start();
    }

    // A seek once a file has been taken would land in the taken file: playbin has read the
    // current one to its end and goes on with the next. The pipeline gives the taken file back
    // (it is prerolled again on the current file, as after a stop) and seeks there; the window
    // is told, and hands over again.
    void seekGivingBackTaken(double seconds)
    {
        GST_OBJECT_LOCK(pipeline_);
        const GstState target = GST_STATE_TARGET(pipeline_);
        GST_OBJECT_UNLOCK(pipeline_);
        dropHandover();
        gst_element_set_state(pipeline_, GST_STATE_READY);
        const QByteArray uri = fileUri(currentPath_);
        g_object_set(pipeline_, "uri", uri.constData(), nullptr);
        released_ = true;
        releasedAt_ = seconds;
        releasedDuration_ = currentDuration_;
        reacquire();
        if (target == GST_STATE_PLAYING) {
            gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        }
        tellFromEventLoop(handover_->taken, QString(), currentGeneration());
    }

    // The taken file cannot be played: the current one is heard to its end (the pipeline
    // stands still there, as the taken stream never starts), and the taken one fails then, as
    // a loaded one does. A pause waits; a seek or a stop gives the taken file back.
    void failTakenAfterTheEnd()
    {
        if (playOutWatch_.isActive()) {
            return;
        }
        playOutAt_ = rawPosition();
        playOutStillTicks_ = 0;
        playOutWatch_.start();
    }

    void watchThePlayOut()
    {
        constexpr int standingStillTicks = 5; // 100 ms
        if (!takenNotHeard() || pipeline_ == nullptr) {
            playOutWatch_.stop();
            return;
        }
        const double at = rawPosition();
        GST_OBJECT_LOCK(pipeline_);
        const bool playing = GST_STATE_TARGET(pipeline_) == GST_STATE_PLAYING;
        GST_OBJECT_UNLOCK(pipeline_);
        const bool atTheEnd = currentDuration_ > 0.0 && at >= currentDuration_;
        if (playing &&
            (atTheEnd || (at == playOutAt_ && ++playOutStillTicks_ >= standingStillTicks))) {
            playOutWatch_.stop();
            takenFileStarted(true);
            fail();
            return;
        }
        if (at != playOutAt_ || !playing) {
            playOutAt_ = at;
            playOutStillTicks_ = 0;
        }
    }

    void watchTheSwitch()
    {
        constexpr int longestWaitTicks = 200; // a second
        if (rawPosition() >= switchFrom_ && ++switchWaitedTicks_ < longestWaitTicks) {
            return;
        }
        switchWatch_.stop();
        takenFileStarted(false);
    }

    [[nodiscard]] double rawPosition() const
    {
        gint64 at = 0;
        if (pipeline_ == nullptr || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at) ||
            at < 0) {
            return 0.0;
        }
        return toSeconds(at);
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
        if (takenNotHeard()) {
            seekGivingBackTaken(seconds);
            return;
        }
        gst_element_seek(pipeline_, settings_.rate, GST_FORMAT_TIME,
                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, static_cast<gint64>(toClockTime(seconds)),
                         GST_SEEK_TYPE_NONE, static_cast<gint64>(GST_CLOCK_TIME_NONE));
    }

    GstElement *makeAudioSink()
    {
        const QString description =
            QStringLiteral("audioconvert ! audioresample ! capsfilter name=format ! "
                           "audiopanorama method=1 name=balance ! %1")
                .arg(sinkDescription());
        GError *error = nullptr;
        GstElement *bin =
            gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (error != nullptr) {
            Log::failure(lcMusic()) << "audio sink" << description << ":" << error->message;
            g_error_free(error);
        }
        if (bin != nullptr) {
            panorama_ = gst_bin_get_by_name(GST_BIN(bin), "balance");
            format_ = gst_bin_get_by_name(GST_BIN(bin), "format");
            if (GstPad *input = gst_element_get_static_pad(bin, "sink")) {
                gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &tidyTagsForTheSink,
                                  nullptr, nullptr);
                gst_object_unref(input);
            }
        }
        return bin;
    }

    [[nodiscard]] QString sinkDescription() const
    {
        return audioSink_.isEmpty() ? QStringLiteral("autoaudiosink") : audioSink_;
    }

    // Waits for the preparation, when it is still under way.
    void finishPreparing()
    {
        if (preparing_.valid()) {
            preparing_.get();
        }
    }

    // Builds the pipeline for the file and prerolls it. False when it cannot be rendered.
    bool build(const QString &path)
    {
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        if (pipeline_ == nullptr) {
            Log::failure(lcMusic()) << "playbin is missing";
            return false;
        }
        const QByteArray uri = fileUri(path);
        if (uri.isEmpty()) {
            return false;
        }
        g_object_set(pipeline_, "uri", uri.constData(), nullptr);
        handover_->rate.store(settings_.rate);
        lastGroup_.reset();
        g_signal_connect(pipeline_, "element-setup", G_CALLBACK(&GstMediaPlayer::onElementSetup),
                         this);
        // Pictures in the file would hold up the preroll that the window waits for.
        SkipFlacPicturesIn(pipeline_);
        g_signal_connect(pipeline_, "about-to-finish", G_CALLBACK(&GstMediaPlayer::onAboutToFinish),
                         this);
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
        if (!waitForPreroll(path)) {
            return false;
        }
        const std::lock_guard lock(handover_->mutex);
        handover_->pipeline = pipeline_;
        return true;
    }

    // A preroll waited for from now on ends by this moment (g_get_monotonic_time's clock).
    [[nodiscard]] static gint64 prerollDeadline()
    {
        return g_get_monotonic_time() + static_cast<gint64>(prerollLimit / GST_USECOND);
    }

    // The bus's next message of these types before the deadline; null, logged as a preroll of
    // path that did not come in time, once it has passed.
    GstMessage *nextPrerollMessage(gint64 deadline, GstMessageType types, const QString &path)
    {
        const gint64 left = deadline - g_get_monotonic_time();
        GstMessage *message = left <= 0
                                  ? nullptr
                                  : gst_bus_timed_pop_filtered(
                                        bus_, static_cast<GstClockTime>(left) * GST_USECOND, types);
        if (message == nullptr) {
            Log::failure(lcMusic()) << "no preroll in time:" << path;
        }
        return message;
    }

    bool waitForPreroll(const QString &path)
    {
        // The stream's tags come before its first samples: kept, not dropped with the rest.
        const auto filter =
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_WARNING | GST_MESSAGE_EOS | GST_MESSAGE_TAG);
        const gint64 deadline = prerollDeadline();
        for (;;) {
            GstMessage *message = nextPrerollMessage(deadline, filter, path);
            if (message == nullptr) {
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
    void unwatchBus()
    {
        if (busWatch_ != 0) {
            g_source_remove(busWatch_);
            busWatch_ = 0;
        }
    }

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
    // The capsfilter that holds the sound's format across the streams of one pipeline.
    GstElement *format_ = nullptr;
    GstBus *bus_ = nullptr;
    // The file heard now: the one loaded, or a taken one once it started.
    QString currentPath_;
    // The group of the last stream start seen.
    std::optional<guint> lastGroup_;
    guint busWatch_ = 0;
    // What the first file needs has been made ready (or is being made ready) ahead of it.
    bool prepared_ = false;
    std::future<void> preparing_;
    // Pipelines of earlier files, silenced and waiting to be taken down.
    std::vector<GstElement *> retired_;
    QTimer retiredTakeDown_;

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
    // The tags of a taken file whose stream has started but is not heard yet.
    std::optional<StreamTags> takenTags_;

    // Never inside a member call or the bus dispatch: the handler may well load the next file,
    // which drops this pipeline and its bus.
    EndOfStreamNotice endOfStream_;
    PathNotice trackStarted_;
    // A taken file's stream has started and is about to be heard; the length of the file heard
    // until then, and its position when the stream started.
    QTimer switchWatch_;
    double currentDuration_ = 0.0;
    double switchFrom_ = 0.0;
    int switchWaitedTicks_ = 0;
    // The taken file failed before it was heard: the current one plays out, watched here.
    QTimer playOutWatch_;
    double playOutAt_ = 0.0;
    int playOutStillTicks_ = 0;
    // Checks whether a file handed over plays; made with the first one.
    std::unique_ptr<PlayabilityCheck> checks_;
    // The size and time of change of the file being checked, when its check began.
    FileStamp checkedStamp_;
    PathNotice nextRefused_;
    // Files that played when checked, with their size and time of change then.
    QHash<QString, FileStamp> checkedFiles_;
    // Shared with the streaming threads, which may still run while a pipeline is taken down.
    std::unique_ptr<Handover> handover_ = std::make_unique<Handover>();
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
