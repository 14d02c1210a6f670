#include "support/sound_recorder.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cstdlib>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

namespace {

constexpr int channels = 2;

// The timeline every recorder writes into.
struct Timeline {
    QMutex mutex;
    int rate = 0;
    bool started = false;
    GstClockTime origin = 0;
    std::vector<qint16> samples;
};

Timeline &timeline()
{
    static Timeline shared;
    return shared;
}

struct RecorderSink {
    GstBaseSink parent;
    int rate;
};

struct RecorderSinkClass {
    GstBaseSinkClass parent_class;
};

GType recorder_sink_get_type();
#define RECORDER_SINK(object) (reinterpret_cast<RecorderSink *>(object))

G_DEFINE_TYPE(RecorderSink, recorder_sink, GST_TYPE_BASE_SINK)

gboolean recorderSetCaps(GstBaseSink *sink, GstCaps *caps)
{
    const GstStructure *format = gst_caps_get_structure(caps, 0);
    int rate = 0;
    if (!gst_structure_get_int(format, "rate", &rate) || rate <= 0) {
        return FALSE;
    }
    RECORDER_SINK(sink)->rate = rate;
    return TRUE;
}

// Lays the buffer down at the time it is due: frames are counted from the first buffer of the
// recording at the rate of the first stream.
GstFlowReturn recorderRender(GstBaseSink *sink, GstBuffer *buffer)
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts)) {
        return GST_FLOW_OK;
    }
    GST_OBJECT_LOCK(sink);
    const guint64 running = gst_segment_to_running_time(&sink->segment, GST_FORMAT_TIME, pts);
    GST_OBJECT_UNLOCK(sink);
    if (!GST_CLOCK_TIME_IS_VALID(running)) {
        return GST_FLOW_OK;
    }
    const GstClockTime due = gst_element_get_base_time(GST_ELEMENT(sink)) + running;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return GST_FLOW_ERROR;
    }
    Timeline &shared = timeline();
    {
        QMutexLocker lock(&shared.mutex);
        if (!shared.started) {
            shared.started = true;
            shared.origin = due;
            shared.rate = RECORDER_SINK(sink)->rate;
        }
        const qint64 sinceOrigin = static_cast<qint64>(due) - static_cast<qint64>(shared.origin);
        const qint64 frame =
            sinceOrigin < 0 ? 0 : gst_util_uint64_scale_round(sinceOrigin, shared.rate, GST_SECOND);
        const auto *data = reinterpret_cast<const qint16 *>(map.data);
        const auto count = static_cast<qint64>(map.size / sizeof(qint16));
        const auto at = static_cast<size_t>(frame * channels);
        if (shared.samples.size() < at + static_cast<size_t>(count)) {
            shared.samples.resize(at + static_cast<size_t>(count), 0);
        }
        std::copy(data, data + count, shared.samples.begin() + static_cast<qptrdiff>(at));
    }
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

void recorder_sink_class_init(RecorderSinkClass *klass)
{
    auto *elementClass = GST_ELEMENT_CLASS(klass);
    static GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
        "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
        GST_STATIC_CAPS("audio/x-raw, format=(string)S16LE, layout=(string)interleaved, "
                        "channels=(int)2, rate=(int)[1, 2147483647]"));
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    gst_element_class_set_static_metadata(elementClass, "Recorder", "Sink/Audio",
                                          "Lays sound down at the time it is due", "tests");
    auto *sinkClass = GST_BASE_SINK_CLASS(klass);
    sinkClass->set_caps = recorderSetCaps;
    sinkClass->render = recorderRender;
}

void recorder_sink_init(RecorderSink *sink)
{
    sink->rate = 44100;
    gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
}

} // namespace

namespace sound_recorder {

void registerElement()
{
    static const bool registered = [] {
        gst_init(nullptr, nullptr);
        return gst_element_register(nullptr, "brisvanerecorder", GST_RANK_NONE,
                                    recorder_sink_get_type()) != FALSE;
    }();
    (void)registered;
}

void clear()
{
    Timeline &shared = timeline();
    QMutexLocker lock(&shared.mutex);
    shared.started = false;
    shared.samples.clear();
}

Recording recording()
{
    Timeline &shared = timeline();
    QMutexLocker lock(&shared.mutex);
    return {shared.rate, shared.samples};
}

Heard listen(const Recording &recording, int quiet)
{
    Heard heard;
    const auto frames = static_cast<qint64>(recording.samples.size() / channels);
    auto loud = [&](qint64 frame) {
        return std::abs(recording.samples[frame * channels]) > quiet ||
               std::abs(recording.samples[frame * channels + 1]) > quiet;
    };
    qint64 first = 0;
    while (first < frames && !loud(first)) {
        ++first;
    }
    qint64 last = frames - 1;
    while (last > first && !loud(last)) {
        --last;
    }
    if (first >= frames) {
        return heard;
    }
    heard.frames = last - first + 1;
    qint64 run = 0;
    for (qint64 frame = first; frame <= last; ++frame) {
        heard.peakLeft = std::max(heard.peakLeft, std::abs(int(recording.samples[frame * 2])));
        heard.peakRight =
            std::max(heard.peakRight, std::abs(int(recording.samples[frame * 2 + 1])));
        if (loud(frame)) {
            heard.longestSilence = std::max(heard.longestSilence, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return heard;
}

namespace {

// The pitch of each 10 ms stretch of a recording, from the zero crossings of its left channel.
QList<double> pitchesOf(const Recording &recording)
{
    QList<double> pitches;
    if (recording.rate <= 0) {
        return pitches;
    }
    const qint64 window = recording.rate / 100;
    const auto frames = static_cast<qint64>(recording.samples.size() / channels);
    for (qint64 from = 0; from + window < frames; from += window) {
        int crossings = 0;
        for (qint64 frame = from + 1; frame < from + window; ++frame) {
            const bool below = recording.samples[static_cast<size_t>(frame * channels)] < 0;
            const bool wasBelow =
                recording.samples[static_cast<size_t>((frame - 1) * channels)] < 0;
            crossings += below != wasBelow ? 1 : 0;
        }
        pitches.append(crossings / 2.0 * 100.0);
    }
    return pitches;
}

bool isTone(double pitch, int tone)
{
    return std::abs(pitch - tone) <= 60;
}

} // namespace

QList<double> tonesBeginAt(const Recording &recording, const QList<int> &tones)
{
    const QList<double> pitches = pitchesOf(recording);
    QList<double> begins(tones.size(), -1.0);
    for (qsizetype stretch = 0; stretch < pitches.size(); ++stretch) {
        for (qsizetype i = 0; i < tones.size(); ++i) {
            if (begins[i] < 0 && isTone(pitches[stretch], tones[i])) {
                begins[i] = double(stretch) * 10.0;
            }
        }
    }
    return begins;
}

double toneHeardFor(const Recording &recording, int tone)
{
    const QList<double> pitches = pitchesOf(recording);
    return 10.0 * double(std::count_if(pitches.cbegin(), pitches.cend(),
                                       [tone](double pitch) { return isTone(pitch, tone); }));
}

} // namespace sound_recorder
