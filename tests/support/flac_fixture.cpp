#include "support/flac_fixture.h"

#include <QFile>
#include <algorithm>
#include <functional>
#include <gst/gst.h>
#include <sys/stat.h>

namespace flac_fixture {

namespace {

constexpr int bufferMs = 10;

// Runs a pipeline description to its end; false on an error or when it does not end in time.
bool runToEnd(const QString &description,
              const std::function<void(GstElement *)> &prepare = nullptr)
{
    gst_init(nullptr, nullptr);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error != nullptr) {
        g_error_free(error);
        if (pipeline != nullptr) {
            gst_object_unref(pipeline);
        }
        return false;
    }
    if (prepare) {
        prepare(pipeline);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended;
}

void appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

// A metadata block of a FLAC file: its type and its body.
struct MetadataBlock {
    int type = 0;
    QByteArray body;
};

constexpr int vorbisCommentType = 4;

// The metadata blocks of a FLAC file and the audio frames after them; false when the bytes
// are not such a file.
bool splitFlac(const QByteArray &file, QList<MetadataBlock> &blocks, QByteArray &frames)
{
    if (!file.startsWith("fLaC")) {
        return false;
    }
    qsizetype at = 4;
    for (bool last = false; !last;) {
        if (at + 4 > file.size()) {
            return false;
        }
        const auto header = reinterpret_cast<const uchar *>(file.constData() + at);
        last = (header[0] & 0x80) != 0;
        const qsizetype length =
            (qsizetype(header[1]) << 16) | (qsizetype(header[2]) << 8) | qsizetype(header[3]);
        if (at + 4 + length > file.size()) {
            return false;
        }
        blocks.append({header[0] & 0x7f, file.mid(at + 4, length)});
        at += 4 + length;
    }
    frames = file.mid(at);
    return true;
}

QString quotedLocation(const QString &path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

bool makeFlac(const QString &path, const Tone &tone)
{
    const int samplesPerBuffer = tone.sampleRate * bufferMs / 1000;
    const int buffers = std::max(1, tone.durationMs / bufferMs);
    const QString description =
        QStringLiteral("audiotestsrc wave=sine freq=%1 volume=0.3 num-buffers=%2 "
                       "samplesperbuffer=%3 ! audio/x-raw,format=S16LE,rate=%4,channels=%5 ! "
                       "audioconvert ! flacenc name=encoder ! filesink location=%6")
            .arg(tone.frequencyHz)
            .arg(buffers)
            .arg(samplesPerBuffer)
            .arg(tone.sampleRate)
            .arg(tone.channels)
            .arg(quotedLocation(path));
    const auto writeTags = [&tone](GstElement *pipeline) {
        GstElement *encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder");
        if (encoder == nullptr) {
            return;
        }
        const auto add = [encoder](const char *tag, const QString &value) {
            if (!value.isEmpty()) {
                gst_tag_setter_add_tags(GST_TAG_SETTER(encoder), GST_TAG_MERGE_REPLACE, tag,
                                        value.toUtf8().constData(), nullptr);
            }
        };
        add(GST_TAG_TITLE, tone.title);
        add(GST_TAG_ARTIST, tone.artist);
        add(GST_TAG_ALBUM, tone.album);
        gst_object_unref(encoder);
    };
    return runToEnd(description, writeTags) && QFile(path).size() > 0;
}

bool makeFlacWithComments(const QString &path, const QList<QByteArray> &comments, const Tone &tone)
{
    if (!makeFlac(path, tone)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    QList<MetadataBlock> blocks;
    QByteArray frames;
    if (!splitFlac(file.readAll(), blocks, frames)) {
        return false;
    }
    QByteArray body;
    const QByteArray vendor = "brisvane test fixture";
    appendLittleEndian32(body, static_cast<quint32>(vendor.size()));
    body += vendor;
    appendLittleEndian32(body, static_cast<quint32>(comments.size()));
    for (const QByteArray &comment : comments) {
        appendLittleEndian32(body, static_cast<quint32>(comment.size()));
        body += comment;
    }
    if (body.size() >= (1 << 24)) {
        return false;
    }
    blocks.removeIf([](const MetadataBlock &block) { return block.type == vorbisCommentType; });
    blocks.append({vorbisCommentType, body});
    QByteArray rewritten = "fLaC";
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        const auto length = static_cast<quint32>(blocks[i].body.size());
        rewritten.append(static_cast<char>((last ? 0x80 : 0) | blocks[i].type));
        rewritten.append(static_cast<char>((length >> 16) & 0xff));
        rewritten.append(static_cast<char>((length >> 8) & 0xff));
        rewritten.append(static_cast<char>(length & 0xff));
        rewritten += blocks[i].body;
    }
    rewritten += frames;
    return file.seek(0) && file.resize(0) && file.write(rewritten) == rewritten.size();
}

bool makeEmpty(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool makeText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write("This is not a sound file.\nJust some words.\n") > 0;
}

bool makeTruncatedFlac(const QString &path, qint64 keepBytes, const Tone &tone)
{
    const QString whole = path + QStringLiteral(".whole");
    if (!makeFlac(whole, tone)) {
        return false;
    }
    QFile source(whole);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = source.read(keepBytes);
    source.close();
    QFile::remove(whole);
    QFile target(path);
    return target.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           target.write(head) == head.size();
}

bool makeVideoClip(const QString &path, int width, int height)
{
    const QString description =
        QStringLiteral("videotestsrc num-buffers=10 ! video/x-raw,width=%1,height=%2,"
                       "framerate=10/1 ! jpegenc ! avimux ! filesink location=%3")
            .arg(width)
            .arg(height)
            .arg(quotedLocation(path));
    return runToEnd(description) && QFile(path).size() > 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace flac_fixture
