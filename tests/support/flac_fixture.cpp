#include "support/flac_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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
constexpr int pictureType = 6;
constexpr qsizetype largestBlock = (1 << 24) - 1;

void appendBigEndian32(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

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
        add(GST_TAG_ALBUM_ARTIST, tone.albumArtist);
        if (tone.trackNumber > 0) {
            gst_tag_setter_add_tags(GST_TAG_SETTER(encoder), GST_TAG_MERGE_REPLACE,
                                    GST_TAG_TRACK_NUMBER, static_cast<guint>(tone.trackNumber),
                                    nullptr);
        }
        gst_object_unref(encoder);
    };
    return runToEnd(description, writeTags) && QFile(path).size() > 0;
}

namespace {

// Makes the tone's file, then writes it again with its metadata blocks changed as told.
bool makeFlacWithMetadata(const QString &path, const Tone &tone,
                          const std::function<bool(QList<MetadataBlock> &)> &change)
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
    if (!splitFlac(file.readAll(), blocks, frames) || !change(blocks)) {
        return false;
    }
    if (!file.seek(0) || !file.resize(0) || file.write("fLaC") != 4) {
        return false;
    }
    // Block by block: a file of large blocks is not held twice in memory.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        const auto length = static_cast<quint32>(blocks[i].body.size());
        QByteArray header;
        header.append(static_cast<char>((last ? 0x80 : 0) | blocks[i].type));
        header.append(static_cast<char>((length >> 16) & 0xff));
        header.append(static_cast<char>((length >> 8) & 0xff));
        header.append(static_cast<char>(length & 0xff));
        if (file.write(header) != header.size() ||
            file.write(blocks[i].body) != blocks[i].body.size()) {
            return false;
        }
    }
    return file.write(frames) == frames.size();
}

} // namespace

bool makeFlacWithComments(const QString &path, const QList<QByteArray> &comments, const Tone &tone)
{
    QByteArray body;
    const QByteArray vendor = "brisvane test fixture";
    appendLittleEndian32(body, static_cast<quint32>(vendor.size()));
    body += vendor;
    appendLittleEndian32(body, static_cast<quint32>(comments.size()));
    for (const QByteArray &comment : comments) {
        appendLittleEndian32(body, static_cast<quint32>(comment.size()));
        body += comment;
    }
    if (body.size() > largestBlock) {
        return false;
    }
    return makeFlacWithMetadata(path, tone, [&body](QList<MetadataBlock> &blocks) {
        blocks.removeIf([](const MetadataBlock &block) { return block.type == vorbisCommentType; });
        blocks.append({vorbisCommentType, body});
        return true;
    });
}

QByteArray pictureBlock(const Picture &picture)
{
    QByteArray body;
    appendBigEndian32(body, picture.type);
    appendBigEndian32(body, static_cast<quint32>(picture.mime.size()));
    body += picture.mime;
    appendBigEndian32(body, static_cast<quint32>(picture.description.size()));
    body += picture.description;
    appendBigEndian32(body, static_cast<quint32>(picture.size.width()));
    appendBigEndian32(body, static_cast<quint32>(picture.size.height()));
    appendBigEndian32(body, 24); // colour depth
    appendBigEndian32(body, 0);  // colours used: not an indexed image
    appendBigEndian32(body, static_cast<quint32>(picture.data.size()));
    body += picture.data;
    return body;
}

namespace {
QByteArray encodedImage(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
} // namespace

QByteArray pngImage(QSize size)
{
    return encodedImage(size, "PNG");
}

QByteArray jpegImage(QSize size)
{
    return encodedImage(size, "JPG");
}

bool makeFlacWithPictures(const QString &path, const QList<QByteArray> &pictures, const Tone &tone)
{
    if (std::ranges::any_of(pictures,
                            [](const QByteArray &body) { return body.size() > largestBlock; })) {
        return false;
    }
    return makeFlacWithMetadata(path, tone, [&pictures](QList<MetadataBlock> &blocks) {
        for (const QByteArray &body : pictures) {
            blocks.append({pictureType, body});
        }
        return true;
    });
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
