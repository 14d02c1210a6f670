#pragma once

#include <QList>
#include <QtGlobal>
#include <vector>

// A sound device for the suites on real pipelines: the sink element "brisvanerecorder" takes
// interleaved 16-bit stereo and lays every buffer down at the time it is due to be heard (the
// pipeline's base time plus the buffer's running time), on one timeline shared by every
// pipeline of the process. Time between buffers is silence there, as a sound device plays it;
// a pipeline that starts late is heard late.
namespace sound_recorder {

// Registers the element (once; GStreamer is started if it was not).
void registerElement();
// Forgets what was recorded; the next buffer starts the timeline.
void clear();

struct Recording {
    int rate = 0;
    // Interleaved left, right.
    std::vector<qint16> samples;
};
[[nodiscard]] Recording recording();

// What a recording holds between its first and its last sound.
struct Heard {
    // Frames from the first to the last frame louder than the quiet level.
    qint64 frames = 0;
    // The longest run of quiet frames in between.
    qint64 longestSilence = 0;
    // Peak of each channel over the part heard.
    int peakLeft = 0;
    int peakRight = 0;
};
[[nodiscard]] Heard listen(const Recording &recording, int quiet = 200);

// Where each of the tones (Hz) of a recording begins, in ms from the start of the recording;
// -1 for a tone never heard: the first 10 ms stretch whose pitch (from the zero crossings of
// the left channel) is the tone's, within 60 Hz.
[[nodiscard]] QList<double> tonesBeginAt(const Recording &recording, const QList<int> &tones);
// How long a tone (Hz) is heard in a recording, in ms: its 10 ms stretches, wherever they are.
[[nodiscard]] double toneHeardFor(const Recording &recording, int tone);

} // namespace sound_recorder
