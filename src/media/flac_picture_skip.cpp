#include "media/flac_picture_skip.h"

#include "core/flac_format.h"

#include <algorithm>
#include <cstring>
#include <gst/gst.h>
#include <limits>
#include <memory>
#include <mutex>

using flac_format::blockHeaderSize;
using flac_format::lastBlockFlag;

void FlacWithoutPictures::findPictures(const FileReader &read)
{
    pictures_.clear();
    const QByteArray marker = read(0, flac_format::markerSize);
    if (marker.size() != flac_format::markerSize ||
        std::memcmp(marker.constData(), flac_format::marker, flac_format::markerSize) != 0) {
        return;
    }
    quint64 at = flac_format::markerSize;
    quint64 leftOut = 0;
    for (;;) {
        const QByteArray header = read(at, blockHeaderSize);
        if (header.size() != blockHeaderSize) {
            return;
        }
        const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
        const uchar type = bytes[0] & ~lastBlockFlag;
        const bool last = (bytes[0] & lastBlockFlag) != 0;
        const quint64 length =
            (quint64(bytes[1]) << 16) | (quint64(bytes[2]) << 8) | quint64(bytes[3]);
        if (type == flac_format::pictureBlock) {
            pictures_.append({.streamHeader = at - leftOut,
                              .fileBody = at + blockHeaderSize,
                              .bodySize = length,
                              .last = last});
            leftOut += length;
        }
        if (last || type == flac_format::invalidBlock) {
            return;
        }
        at += blockHeaderSize + length;
    }
}

QList<FlacWithoutPictures::Piece> FlacWithoutPictures::piecesOf(quint64 offset, quint64 size) const
{
    // Each picture's body is left out right after its header: from there on, the stream is
    // that much further on in the file.
    auto next = pictures_.cbegin();
    quint64 leftOut = 0;
    while (next != pictures_.cend() && next->streamHeader + blockHeaderSize <= offset) {
        leftOut += next->bodySize;
        ++next;
    }
    QList<Piece> pieces;
    quint64 at = offset;
    quint64 left = size;
    while (left > 0) {
        const quint64 until = next != pictures_.cend() ? next->streamHeader + blockHeaderSize
                                                       : std::numeric_limits<quint64>::max();
        const quint64 run = std::min(left, until - at);
        pieces.append({.fileOffset = at + leftOut, .size = run});
        at += run;
        left -= run;
        if (at == until) {
            leftOut += next->bodySize;
            ++next;
        }
    }
    return pieces;
}

bool FlacWithoutPictures::marksWithin(quint64 offset, std::size_t size) const
{
    return std::ranges::any_of(pictures_, [&](const Picture &picture) {
        return picture.streamHeader < offset + size &&
               picture.streamHeader + blockHeaderSize > offset;
    });
}

void FlacWithoutPictures::markEmptied(quint64 offset, uchar *bytes, std::size_t size) const
{
    for (const Picture &picture : pictures_) {
        const uchar emptyPadding[blockHeaderSize] = {
            uchar((picture.last ? lastBlockFlag : 0) | flac_format::paddingBlock), 0, 0, 0};
        for (int i = 0; i < blockHeaderSize; ++i) {
            const quint64 at = picture.streamHeader + quint64(i);
            if (at >= offset && at < offset + size) {
                bytes[at - offset] = emptyPadding[i];
            }
        }
    }
}

quint64 FlacWithoutPictures::sizeOf(quint64 fileSize) const
{
    quint64 size = fileSize;
    for (const Picture &picture : pictures_) {
        // A body that runs past the end of the file leaves out only what the file holds.
        if (picture.fileBody < fileSize) {
            size -= std::min(picture.bodySize, fileSize - picture.fileBody);
        }
    }
    return size;
}

bool FlacPictureSkip::concerns(quint64 offset, std::size_t size) const
{
    const quint64 end = offset + size;
    if (phase_ != Phase::Done && next_ >= offset && next_ < end) {
        return true;
    }
    return std::ranges::any_of(pictureTypes_, [&](quint64 at) { return at >= offset && at < end; });
}

void FlacPictureSkip::pass(quint64 offset, uchar *bytes, std::size_t size)
{
    walk(offset, bytes, size);
    // Again where the parser reads a range a second time.
    for (const quint64 at : std::as_const(pictureTypes_)) {
        if (at >= offset && at < offset + size) {
            uchar &type = bytes[at - offset];
            type = static_cast<uchar>((type & lastBlockFlag) | flac_format::paddingBlock);
        }
    }
}

void FlacPictureSkip::walk(quint64 offset, uchar *bytes, std::size_t size)
{
    if (phase_ == Phase::Done || next_ >= offset + size) {
        return;
    }
    if (next_ < offset) {
        // The metadata between was never seen: where its next header lies is not known.
        phase_ = Phase::Done;
        return;
    }
    while (phase_ != Phase::Done && next_ < offset + size) {
        uchar &byte = bytes[next_ - offset];
        ++next_;
        if (phase_ == Phase::Marker) {
            collected_[collectedCount_++] = byte;
            if (collectedCount_ == flac_format::markerSize) {
                collectedCount_ = 0;
                phase_ = std::memcmp(collected_, flac_format::marker, flac_format::markerSize) == 0
                             ? Phase::Header
                             : Phase::Done;
            }
            continue;
        }
        takeHeaderByte(byte);
    }
}

void FlacPictureSkip::takeHeaderByte(uchar &byte)
{
    if (collectedCount_ == 0 && (byte & ~lastBlockFlag) == flac_format::pictureBlock) {
        pictureTypes_.append(next_ - 1);
    }
    collected_[collectedCount_++] = byte;
    if (collectedCount_ < flac_format::blockHeaderSize) {
        return;
    }
    collectedCount_ = 0;
    const uchar type = collected_[0] & ~lastBlockFlag;
    const bool last = (collected_[0] & lastBlockFlag) != 0;
    const quint64 length =
        (quint64(collected_[1]) << 16) | (quint64(collected_[2]) << 8) | quint64(collected_[3]);
    next_ += length;
    if (last || type == flac_format::invalidBlock) {
        phase_ = Phase::Done;
    }
}

namespace {

// The file's bytes as the pad that the parser reads from gives them; null at the end of the
// file or where it cannot be read (the source reports that itself).
GstBuffer *fileBytes(GstPad *upstream, quint64 offset, quint64 size)
{
    GstBuffer *bytes = nullptr;
    return gst_pad_get_range(upstream, offset, static_cast<guint>(size), &bytes) == GST_FLOW_OK
               ? bytes
               : nullptr;
}

QByteArray fileBytesCopied(GstPad *upstream, quint64 offset, quint32 size)
{
    GstBuffer *bytes = fileBytes(upstream, offset, size);
    if (bytes == nullptr) {
        return {};
    }
    QByteArray copy(qsizetype(gst_buffer_get_size(bytes)), Qt::Uninitialized);
    gst_buffer_extract(bytes, 0, copy.data(), std::size_t(copy.size()));
    gst_buffer_unref(bytes);
    return copy;
}

// The stream without pictures of one parser that reads at will. Its reads come from its
// streaming thread, the questions about the stream's size from any thread.
class ReadWithoutPictures {
public:
    // The size bytes of the stream from offset (the end of the last read where offset is
    // none), read from upstream; null at the end of the stream.
    GstBuffer *read(GstPad *upstream, quint64 offset, quint32 size)
    {
        const std::lock_guard lock(mutex_);
        findPicturesOnce(upstream);
        if (offset == GST_BUFFER_OFFSET_NONE) {
            offset = next_;
        }
        GstBuffer *bytes = nullptr;
        for (const FlacWithoutPictures::Piece &piece : stream_.piecesOf(offset, size)) {
            GstBuffer *run = fileBytes(upstream, piece.fileOffset, piece.size);
            if (run == nullptr) {
                break;
            }
            const bool whole = gst_buffer_get_size(run) == piece.size;
            bytes = bytes == nullptr ? run : gst_buffer_append(bytes, run);
            if (!whole) {
                break;
            }
        }
        if (bytes == nullptr) {
            return nullptr;
        }
        bytes = gst_buffer_make_writable(bytes);
        const gsize got = gst_buffer_get_size(bytes);
        if (stream_.marksWithin(offset, got)) {
            GstMapInfo map;
            if (gst_buffer_map(bytes, &map, GST_MAP_READWRITE)) {
                stream_.markEmptied(offset, map.data, map.size);
                gst_buffer_unmap(bytes, &map);
            }
        }
        GST_BUFFER_OFFSET(bytes) = offset;
        GST_BUFFER_OFFSET_END(bytes) = offset + got;
        next_ = offset + got;
        return bytes;
    }

    // Whether the stream differs from the file at all: most files hold no pictures.
    [[nodiscard]] bool leavesOutPictures(GstPad *upstream)
    {
        const std::lock_guard lock(mutex_);
        findPicturesOnce(upstream);
        return stream_.hasPictures();
    }

    // The size of the stream, for a file of fileSize bytes.
    [[nodiscard]] quint64 sizeOf(GstPad *upstream, quint64 fileSize)
    {
        const std::lock_guard lock(mutex_);
        findPicturesOnce(upstream);
        return stream_.sizeOf(fileSize);
    }

private:
    // Once only: the stream's offsets must not change under the parser.
    void findPicturesOnce(GstPad *upstream)
    {
        if (!walked_) {
            walked_ = true;
            stream_.findPictures([upstream](quint64 offset, quint32 size) {
                return fileBytesCopied(upstream, offset, size);
            });
        }
    }

    std::mutex mutex_;
    FlacWithoutPictures stream_;
    bool walked_ = false;
    quint64 next_ = 0;
};

using SharedRead = std::shared_ptr<ReadWithoutPictures>;

void forgetRead(gpointer read)
{
    delete static_cast<SharedRead *>(read);
}

// Called before every read of the parser (a probe on a pulling pad is called before the read
// only when it is of the blocking kind; it never blocks, as it never returns OK): answers the
// read from the stream without pictures, and so drops it from going upstream as it was.
GstPadProbeReturn readWithoutPictures(GstPad *input, GstPadProbeInfo *info, gpointer read)
{
    GstPad *upstream = gst_pad_get_peer(input);
    if (upstream == nullptr) {
        // The read fails as unlinked.
        return GST_PAD_PROBE_PASS;
    }
    ReadWithoutPictures &stream = **static_cast<SharedRead *>(read);
    if (info->size == 0 || !stream.leavesOutPictures(upstream)) {
        gst_object_unref(upstream);
        return GST_PAD_PROBE_PASS;
    }
    GstBuffer *bytes = stream.read(upstream, info->offset, info->size);
    gst_object_unref(upstream);
    GstBuffer *given = GST_PAD_PROBE_INFO_BUFFER(info);
    if (given != nullptr && bytes != nullptr) {
        // A reader that brings a buffer of its own has it filled.
        GstMapInfo map;
        const bool mapped = gst_buffer_map(bytes, &map, GST_MAP_READ);
        if (mapped) {
            gst_buffer_set_size(given, gst_buffer_fill(given, 0, map.data, map.size));
            gst_buffer_unmap(bytes, &map);
        }
        gst_buffer_unref(bytes);
        if (mapped) {
            return GST_PAD_PROBE_DROP;
        }
        bytes = nullptr;
    }
    // No buffer given back is the end of the stream. A read that upstream refused ends it too:
    // the source reports its own failure, and a read refused while flushing goes with the flush.
    GST_PAD_PROBE_INFO_DATA(info) = bytes;
    return GST_PAD_PROBE_DROP;
}

quint64 streamSize(GstPad *input, gpointer read, gint64 fileSize)
{
    GstPad *upstream = gst_pad_get_peer(input);
    if (upstream == nullptr) {
        return quint64(fileSize);
    }
    const quint64 size = (*static_cast<SharedRead *>(read))->sizeOf(upstream, quint64(fileSize));
    gst_object_unref(upstream);
    return size;
}

// Called once upstream has answered a question of the parser: the size of the file in bytes
// becomes the size of the stream without pictures.
GstPadProbeReturn tellStreamSize(GstPad *input, GstPadProbeInfo *info, gpointer read)
{
    GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_PAD_MODE(input) != GST_PAD_MODE_PULL || query == nullptr ||
        !gst_query_is_writable(query)) {
        return GST_PAD_PROBE_OK;
    }
    GstFormat format = GST_FORMAT_UNDEFINED;
    if (GST_QUERY_TYPE(query) == GST_QUERY_DURATION) {
        gint64 fileSize = -1;
        gst_query_parse_duration(query, &format, &fileSize);
        if (format == GST_FORMAT_BYTES && fileSize > 0) {
            gst_query_set_duration(query, format, gint64(streamSize(input, read, fileSize)));
        }
    } else if (GST_QUERY_TYPE(query) == GST_QUERY_SEEKING) {
        gboolean seekable = FALSE;
        gint64 start = -1;
        gint64 end = -1;
        gst_query_parse_seeking(query, &format, &seekable, &start, &end);
        if (format == GST_FORMAT_BYTES && end > 0) {
            gst_query_set_seeking(query, format, seekable, start,
                                  gint64(streamSize(input, read, end)));
        }
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn skipPictures(GstPad *, GstPadProbeInfo *info, gpointer skip)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer == nullptr) {
        return GST_PAD_PROBE_OK;
    }
    const quint64 offset =
        GST_BUFFER_OFFSET_IS_VALID(buffer) ? GST_BUFFER_OFFSET(buffer) : info->offset;
    auto &pictures = *static_cast<FlacPictureSkip *>(skip);
    if (!pictures.concerns(offset, gst_buffer_get_size(buffer))) {
        return GST_PAD_PROBE_OK;
    }
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        pictures.pass(offset, map.data, map.size);
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void onElementSetup(GstElement *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory == nullptr || std::strcmp(GST_OBJECT_NAME(factory), "flacparse") != 0) {
        return;
    }
    GstPad *input = gst_element_get_static_pad(element, "sink");
    if (input == nullptr) {
        return;
    }
    // Whichever way the parser comes to read: at will (pulled ranges) or pushed buffers. Each
    // probe's share of the state goes with the probe.
    const auto read = std::make_shared<ReadWithoutPictures>();
    gst_pad_add_probe(input, GstPadProbeType(GST_PAD_PROBE_TYPE_PULL | GST_PAD_PROBE_TYPE_BLOCK),
                      &readWithoutPictures, new SharedRead(read), &forgetRead);
    gst_pad_add_probe(input,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_UPSTREAM | GST_PAD_PROBE_TYPE_PULL),
                      &tellStreamSize, new SharedRead(read), &forgetRead);
    gst_pad_add_probe(input, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_PUSH),
                      &skipPictures, new FlacPictureSkip,
                      [](gpointer skip) { delete static_cast<FlacPictureSkip *>(skip); });
    gst_object_unref(input);
}

} // namespace

void SkipFlacPicturesIn(GstElement *playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(&onElementSetup), nullptr);
}
