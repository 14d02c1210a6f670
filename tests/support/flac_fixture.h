#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

// FLAC files made at test time: a sine tone encoded by GStreamer's flacenc, and files that no
// decoder can render. Paths are local file names; every maker returns false when the file
// could not be made.
namespace flac_fixture {

struct Tone {
    int durationMs = 500;
    int frequencyHz = 440;
    int channels = 2;
    int sampleRate = 44100;
    // Tags written into the file's comments; none where empty.
    QString title = {};
    QString artist = {};
    QString album = {};
    QString albumArtist = {};
    // The track's number on its album; none where 0.
    int trackNumber = 0;
};

// A FLAC file holding exactly durationMs of a sine tone (rounded to whole 10 ms buffers).
[[nodiscard]] bool makeFlac(const QString &path, const Tone &tone = {});

// A FLAC file of the tone whose comments (its tags) are exactly the "NAME=value" entries
// given, as bytes: written by the fixture itself, so a file may hold what no encoder would
// write (any number of entries, any size up to the format's 16 MiB, any bytes).
[[nodiscard]] bool makeFlacWithComments(const QString &path, const QList<QByteArray> &comments,
                                        const Tone &tone = {});

// A picture as a PICTURE metadata block of a FLAC file holds it.
struct Picture {
    // 3: the front cover; 0: another picture; 4: the back cover.
    quint32 type = 3;
    QByteArray mime = "image/png";
    QByteArray description = {};
    QSize size = {};
    QByteArray data = {};
};

// The body of the PICTURE block that holds the picture, its lengths as an encoder writes them.
[[nodiscard]] QByteArray pictureBlock(const Picture &picture);
// A PNG image of the size given, filled with one colour.
[[nodiscard]] QByteArray pngImage(QSize size);
// A JPEG image of the size given, filled with one colour.
[[nodiscard]] QByteArray jpegImage(QSize size);

// A FLAC file of the tone whose metadata ends with PICTURE blocks of exactly the bodies given
// (pictureBlock's, or bytes that no encoder would write: a damaged block), each up to the
// format's 16 MiB.
[[nodiscard]] bool makeFlacWithPictures(const QString &path, const QList<QByteArray> &pictures,
                                        const Tone &tone = {});

// A file of zero bytes.
[[nodiscard]] bool makeEmpty(const QString &path);
// Plain text under a FLAC name.
[[nodiscard]] bool makeText(const QString &path);
// The first keepBytes of a real FLAC file: the header promises more audio than the file holds.
[[nodiscard]] bool makeTruncatedFlac(const QString &path, qint64 keepBytes = 6000,
                                     const Tone &tone = {});
// A silent video clip (Motion JPEG in AVI) of the given frame size, one second long.
[[nodiscard]] bool makeVideoClip(const QString &path, int width, int height);
// A named pipe (FIFO) with no writer: opening it for reading would block.
[[nodiscard]] bool makeFifo(const QString &path);

} // namespace flac_fixture
