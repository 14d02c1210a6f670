#include "media/flac_picture_skip.h"

#include "core/flac_format.h"

#include <algorithm>
#include <cstring>
#include <gst/gst.h>

using flac_format::lastBlockFlag;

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
    // One walk per parser, whichever way it reads (pushed buffers or pulled ranges); it goes
    // with the probe.
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, &skipPictures, new FlacPictureSkip,
                      [](gpointer skip) { delete static_cast<FlacPictureSkip *>(skip); });
    gst_object_unref(input);
}

} // namespace

void SkipFlacPicturesIn(GstElement *playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(&onElementSetup), nullptr);
}
