#include "media/playability_check.h"

#include "media/flac_picture_skip.h"

#include <utility>

namespace {

// What the bus of one check's pipeline knows: which check it belongs to.
struct CheckWord {
    PlayabilityCheck *check;
    GstElement *pipeline;
    int generation;
};

} // namespace

PlayabilityCheck::PlayabilityCheck(int limitMs, Answer answer)
    : answer_(std::move(answer))
{
    limit_.setSingleShot(true);
    limit_.setInterval(limitMs);
    QObject::connect(&limit_, &QTimer::timeout, &context_, [this] { finish(generation_, false); });
}

PlayabilityCheck::~PlayabilityCheck()
{
    takeDown();
}

bool PlayabilityCheck::start(const QString &path, const QByteArray &uri)
{
    takeDown();
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (pipeline_ == nullptr) {
        return false;
    }
    // Nothing checked is heard or shown.
    g_object_set(pipeline_, "uri", uri.constData(), "audio-sink",
                 gst_element_factory_make("fakesink", nullptr), "video-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    // Nothing is shown of the file's pictures either, and they cost the check its time.
    SkipFlacPicturesIn(pipeline_);
    path_ = path;
    // The messages are read on the thread that posts them, and only passed on from there: the
    // check's own bus is never read from the event loop, and a streaming thread never waits
    // for it.
    GstBus *bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &PlayabilityCheck::onMessage,
                             new CheckWord{this, pipeline_, generation_},
                             [](gpointer word) { delete static_cast<CheckWord *>(word); });
    gst_object_unref(bus);
    limit_.start();
    // A file that cannot be opened fails here and says so on the bus; the answer comes all
    // the same.
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    return true;
}

void PlayabilityCheck::cancel()
{
    takeDown();
}

GstBusSyncReply PlayabilityCheck::onMessage(GstBus *, GstMessage *message, gpointer data)
{
    const auto &word = *static_cast<const CheckWord *>(data);
    const auto passOn = [&word](bool prerolled) {
        PlayabilityCheck *check = word.check;
        const int generation = word.generation;
        QMetaObject::invokeMethod(
            &check->context_,
            [check, generation, prerolled] { check->finish(generation, prerolled); },
            Qt::QueuedConnection);
    };
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(word.pipeline)) {
            passOn(true);
        }
        break;
    case GST_MESSAGE_ERROR:
        passOn(false);
        break;
    default:
        break;
    }
    return GST_BUS_DROP;
}

void PlayabilityCheck::finish(int generation, bool prerolled)
{
    if (generation != generation_ || pipeline_ == nullptr) {
        return; // a check dropped since
    }
    const bool plays = prerolled && hasStreams();
    const QString path = path_;
    takeDown();
    answer_(path, plays);
}

bool PlayabilityCheck::hasStreams() const
{
    gint audioStreams = 0;
    gint videoStreams = 0;
    g_object_get(pipeline_, "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
    return audioStreams > 0 || videoStreams > 0;
}

void PlayabilityCheck::takeDown()
{
    limit_.stop();
    ++generation_;
    path_.clear();
    if (pipeline_ != nullptr) {
        // Waits for the check's streaming threads to stop, and for nothing else.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(std::exchange(pipeline_, nullptr));
    }
}
