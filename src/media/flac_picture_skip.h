#pragma once

#include <QList>
#include <QtGlobal>
#include <cstddef>

typedef struct _GstElement GstElement;

// The PICTURE metadata blocks of a FLAC stream, made padding on their way to the parser. The
// parser copies every picture it meets and runs every format detector over it, all before the
// first sound, while the window waits for the preroll: seconds for a file that holds a hundred
// megabytes of pictures that are no image. The player shows no pictures (the desktop's media
// controls read them from the file themselves), so it loses nothing.
//
// Only the type of each picture block is changed (its "last block" flag and its length stay),
// so that every offset in the stream stays where it was.
class FlacPictureSkip {
public:
    // The stream's bytes from the offset given, changed in place where a picture block's type
    // lies in them. Bytes may come again (a parser that reads a range twice); a gap in the
    // metadata ends the walk through it, and a stream that is not FLAC is left as it is.
    void pass(quint64 offset, uchar *bytes, std::size_t size);
    // Whether pass would change or read anything in the range: most of a stream is neither.
    [[nodiscard]] bool concerns(quint64 offset, std::size_t size) const;

private:
    void walk(quint64 offset, uchar *bytes, std::size_t size);
    void takeHeaderByte(uchar &byte);

    enum class Phase { Marker, Header, Done };
    Phase phase_ = Phase::Marker;
    // The offset of the next byte of the metadata that the walk needs.
    quint64 next_ = 0;
    // The bytes of the marker or of a block header read so far.
    uchar collected_[4] = {};
    int collectedCount_ = 0;
    // Where the type of each picture block lies.
    QList<quint64> pictureTypes_;
};

// Makes every FLAC parser that playbin sets up pass its stream through a FlacPictureSkip.
void SkipFlacPicturesIn(GstElement *playbin);
