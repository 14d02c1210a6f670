#pragma once

#include <QList>
#include <QtGlobal>
#include <cstddef>
#include <functional>

typedef struct _GstElement GstElement;

// The player shows no pictures (the desktop's media controls read them from the file
// themselves), yet the parser reads every PICTURE metadata block of a FLAC stream, and hands it
// on to the decoder, all before the first sound, while the window waits for the preroll: a
// file that holds a hundred megabytes of pictures would hold the window that long. So the
// parser is never given them.

// The FLAC stream as the parser reads it from a file at will: every PICTURE block keeps only
// its header, which now tells of an empty PADDING block (its "last block" flag kept), and the
// block's body is left out. The rest of the file follows unchanged, so the stream is a FLAC
// stream of its own whose offsets are those of the file less the bodies left out before them;
// the parser seeks, indexes and tells the duration in it as in any file.
class FlacWithoutPictures {
public:
    // Up to size bytes of the file from offset: fewer at its end, none past it or on failure.
    using FileReader = std::function<QByteArray(quint64 offset, quint32 size)>;

    // Walks the headers of the file's metadata blocks (a read of four bytes each) and notes
    // each picture block. A file that does not begin with the marker has none; the walk ends at
    // the last block, at a block of the invalid type, or where the file ends.
    void findPictures(const FileReader &read);

    // A run of the file's bytes in the stream.
    struct Piece {
        quint64 fileOffset = 0;
        quint64 size = 0;
    };
    // The runs of the file that make up the size bytes of the stream from offset, in order.
    [[nodiscard]] QList<Piece> piecesOf(quint64 offset, quint64 size) const;
    // Whether a picture block's header lies (in part) within the size bytes of the stream
    // from offset: most of a stream holds none.
    [[nodiscard]] bool marksWithin(quint64 offset, std::size_t size) const;
    // Makes the headers of the picture blocks within the stream's bytes from offset tell of
    // empty padding; the bytes are the file's, as piecesOf gave them.
    void markEmptied(quint64 offset, uchar *bytes, std::size_t size) const;
    // The size of the stream of a file of fileSize bytes.
    [[nodiscard]] quint64 sizeOf(quint64 fileSize) const;
    // Whether the stream differs from the file at all.
    [[nodiscard]] bool hasPictures() const { return !pictures_.isEmpty(); }

private:
    struct Picture {
        // Where the block's header lies in the stream, and where its body begins in the file.
        quint64 streamHeader = 0;
        quint64 fileBody = 0;
        quint64 bodySize = 0;
        bool last = false;
    };
    QList<Picture> pictures_;
};

// The same for a stream that the parser is pushed (from a source that cannot be read at will):
// there the picture blocks keep their bodies, as the offsets of the stream are the file's, and
// only their type becomes PADDING, so that the parser does not copy and look into them.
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

// Makes every FLAC parser that playbin sets up read its stream without the pictures: a
// FlacWithoutPictures where it reads from the file at will (a local file), a FlacPictureSkip
// where the stream is pushed to it.
void SkipFlacPicturesIn(GstElement *playbin);
