// The FLAC parser is not given the pictures of a file, in FLAC files made here: read at will,
// the stream leaves their bodies out and their headers tell of empty padding, read in pieces of
// every size; pushed, their blocks become padding on the way; and through a real playbin, which
// reads none of a picture's bytes from the file and still plays, seeks and tells the duration
// as for the same sound without pictures.
#include "media/flac_picture_skip.h"

#include "support/flac_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <mutex>

using flac_fixture::pictureBlock;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the headers of the file's metadata blocks lie, in order.
QList<qsizetype> headerOffsets(const QByteArray &file)
{
    QList<qsizetype> offsets;
    qsizetype at = 4;
    while (at + 4 <= file.size()) {
        const auto *header = reinterpret_cast<const uchar *>(file.constData() + at);
        offsets.append(at);
        at += 4 + ((qsizetype(header[1]) << 16) | (qsizetype(header[2]) << 8) | header[3]);
        if ((header[0] & 0x80) != 0) {
            break;
        }
    }
    return offsets;
}

// The types (with the last-block flag) of the file's metadata blocks, in order.
QList<int> blockTypes(const QByteArray &file)
{
    QList<int> types;
    for (const qsizetype at : headerOffsets(file)) {
        types.append(uchar(file.at(at)));
    }
    return types;
}

// The file as the parser is to read it at will: each picture block's body left out and its
// header made that of an empty padding block. The walk ends at the last block, at a block of the
// invalid type, and where the file ends.
QByteArray withPictureBodiesLeftOut(const QByteArray &file)
{
    if (!file.startsWith("fLaC")) {
        return file;
    }
    QByteArray stream = file.left(4);
    qsizetype at = 4;
    while (at + 4 <= file.size()) {
        const auto *header = reinterpret_cast<const uchar *>(file.constData() + at);
        const qsizetype length =
            (qsizetype(header[1]) << 16) | (qsizetype(header[2]) << 8) | header[3];
        const bool last = (header[0] & 0x80) != 0;
        if ((header[0] & 0x7f) == 6) {
            stream.append(char(last ? 0x81 : 0x01)).append(3, '\0');
        } else {
            stream.append(file.mid(at, 4 + length));
        }
        at += 4 + length;
        if (last || (header[0] & 0x7f) == 127) {
            break;
        }
    }
    return stream + file.mid(at);
}

// The stream without pictures of the file, read through piecesOf in reads of the size given.
QByteArray readWithoutPictures(const QByteArray &file, qsizetype readSize)
{
    FlacWithoutPictures stream;
    stream.findPictures([&file](quint64 offset, quint32 size) {
        return file.mid(qsizetype(offset), qsizetype(size));
    });
    const auto streamSize = qsizetype(stream.sizeOf(quint64(file.size())));
    QByteArray read;
    for (qsizetype at = 0; at < streamSize; at += readSize) {
        QByteArray bytes;
        for (const auto &piece : stream.piecesOf(quint64(at), quint64(readSize))) {
            bytes += file.mid(qsizetype(piece.fileOffset), qsizetype(piece.size));
        }
        stream.markEmptied(quint64(at), reinterpret_cast<uchar *>(bytes.data()),
                           std::size_t(bytes.size()));
        read += bytes;
    }
    return read;
}

// Pieces of every size a parser may read in, down to single bytes.
void addPieceSizes()
{
    QTest::addColumn<qsizetype>("piece");
    for (const qsizetype piece : {1, 2, 3, 4, 5, 7, 4096, 1 << 20}) {
        QTest::addRow("pieces of %lld bytes", qint64(piece)) << piece;
    }
}

// The bytes passed through a walk in pieces of the size given, in order.
QByteArray passedInPieces(QByteArray bytes, qsizetype piece)
{
    FlacPictureSkip skip;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype size = std::min(piece, bytes.size() - at);
        if (skip.concerns(quint64(at), std::size_t(size))) {
            skip.pass(quint64(at), reinterpret_cast<uchar *>(bytes.data() + at), std::size_t(size));
        }
    }
    return bytes;
}

// Whether a playbin told of an image among the file's tags; the pipeline is prerolled.
struct Preroll {
    bool prerolled = false;
    bool imageTold = false;
};

Preroll prerollOf(const QString &path, bool skipping)
{
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    const QByteArray uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    g_object_set(playbin, "uri", uri.constData(), "audio-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    if (skipping) {
        SkipFlacPicturesIn(playbin);
    }
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    Preroll result;
    GstBus *bus = gst_element_get_bus(playbin);
    while (GstMessage *message = gst_bus_timed_pop_filtered(
               bus, 10 * GST_SECOND,
               GstMessageType(GST_MESSAGE_TAG | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR))) {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_TAG) {
            GstTagList *tags = nullptr;
            gst_message_parse_tag(message, &tags);
            result.imageTold = result.imageTold ||
                               gst_tag_list_get_tag_size(tags, GST_TAG_IMAGE) > 0 ||
                               gst_tag_list_get_tag_size(tags, GST_TAG_PREVIEW_IMAGE) > 0;
            gst_tag_list_unref(tags);
        }
        gst_message_unref(message);
        if (type == GST_MESSAGE_ASYNC_DONE) {
            result.prerolled = true;
            break;
        }
        if (type == GST_MESSAGE_ERROR) {
            break;
        }
    }
    gst_object_unref(bus);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return result;
}

// A playbin on the file, its pictures skipped, that decodes as fast as it can; it counts the
// bytes its source reads from the file and the sound frames that reach the sink.
class FastPlay {
public:
    explicit FastPlay(const QString &path)
    {
        const QByteArray uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", FALSE, nullptr);
        g_object_set(playbin_, "uri", uri.constData(), "audio-sink", sink, nullptr);
        SkipFlacPicturesIn(playbin_);
        g_signal_connect(playbin_, "source-setup", G_CALLBACK(&FastPlay::onSourceSetup), this);
        g_signal_connect(playbin_, "element-setup", G_CALLBACK(&FastPlay::onElementSetup), this);
        GstPad *input = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(
            input, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            &FastPlay::onSound, this, nullptr);
        gst_object_unref(input);
    }
    ~FastPlay()
    {
        gst_element_set_state(playbin_, GST_STATE_NULL);
        gst_object_unref(bus_);
        gst_object_unref(playbin_);
    }
    FastPlay(const FastPlay &) = delete;
    FastPlay &operator=(const FastPlay &) = delete;

    [[nodiscard]] bool preroll()
    {
        gst_element_set_state(playbin_, GST_STATE_PAUSED);
        return waitFor(GST_MESSAGE_ASYNC_DONE);
    }
    [[nodiscard]] gint64 durationNs() const
    {
        gint64 duration = -1;
        return gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) ? duration : -1;
    }
    [[nodiscard]] gint64 positionNs() const
    {
        gint64 position = -1;
        return gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) ? position : -1;
    }
    // A flushing, accurate seek of the prerolled pipeline; the sound counted begins there.
    [[nodiscard]] bool seek(gint64 positionNs)
    {
        return gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                                       GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                       positionNs) &&
               waitFor(GST_MESSAGE_ASYNC_DONE);
    }
    // The sound frames from the preroll (or the last seek) to the end of the stream; -1 when
    // the end never came.
    [[nodiscard]] qint64 playToEnd()
    {
        gst_element_set_state(playbin_, GST_STATE_PLAYING);
        if (!waitFor(GST_MESSAGE_EOS)) {
            return -1;
        }
        const std::lock_guard lock(mutex_);
        return frames_;
    }
    [[nodiscard]] quint64 bytesRead() const
    {
        const std::lock_guard lock(mutex_);
        return bytesRead_;
    }
    // The size in bytes of the stream as the FLAC parser is told it; -1 when unknown.
    [[nodiscard]] gint64 streamSizeToldToTheParser() const
    {
        gint64 size = -1;
        if (parser_ != nullptr) {
            GstPad *input = gst_element_get_static_pad(parser_, "sink");
            if (!gst_pad_peer_query_duration(input, GST_FORMAT_BYTES, &size)) {
                size = -1;
            }
            gst_object_unref(input);
        }
        return size;
    }

private:
    bool waitFor(GstMessageType wanted)
    {
        while (GstMessage *message = gst_bus_timed_pop_filtered(
                   bus_, 10 * GST_SECOND, GstMessageType(wanted | GST_MESSAGE_ERROR))) {
            const bool found = GST_MESSAGE_TYPE(message) == wanted;
            gst_message_unref(message);
            return found;
        }
        return false;
    }

    static void onElementSetup(GstElement *, GstElement *element, FastPlay *play)
    {
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory != nullptr && std::strcmp(GST_OBJECT_NAME(factory), "flacparse") == 0) {
            play->parser_ = element;
        }
    }
    static void onSourceSetup(GstElement *, GstElement *source, FastPlay *play)
    {
        GstPad *output = gst_element_get_static_pad(source, "src");
        gst_pad_add_probe(output, GST_PAD_PROBE_TYPE_BUFFER, &FastPlay::onFileRead, play, nullptr);
        gst_object_unref(output);
    }
    static GstPadProbeReturn onFileRead(GstPad *, GstPadProbeInfo *info, gpointer play)
    {
        auto *self = static_cast<FastPlay *>(play);
        const std::lock_guard lock(self->mutex_);
        self->bytesRead_ += gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onSound(GstPad *input, GstPadProbeInfo *info, gpointer play)
    {
        auto *self = static_cast<FastPlay *>(play);
        const std::lock_guard lock(self->mutex_);
        if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) == 0) {
            self->frames_ = 0;
            return GST_PAD_PROBE_OK;
        }
        GstCaps *caps = gst_pad_get_current_caps(input);
        GstAudioInfo format;
        if (caps != nullptr && gst_audio_info_from_caps(&format, caps) &&
            GST_AUDIO_INFO_BPF(&format) > 0) {
            self->frames_ += qint64(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)) /
                                    GST_AUDIO_INFO_BPF(&format));
        }
        if (caps != nullptr) {
            gst_caps_unref(caps);
        }
        return GST_PAD_PROBE_OK;
    }

    GstElement *playbin_ = gst_element_factory_make("playbin", nullptr);
    GstBus *bus_ = gst_element_get_bus(playbin_);
    // Owned by the pipeline.
    GstElement *parser_ = nullptr;
    mutable std::mutex mutex_;
    quint64 bytesRead_ = 0;
    qint64 frames_ = 0;
};

} // namespace

class TestFlacPictureSkip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pictureBodiesAreLeftOut_data();
    void pictureBodiesAreLeftOut();
    void damagedOrForeignStreamsAreReadAsTheyAre_data();
    void damagedOrForeignStreamsAreReadAsTheyAre();
    void picturesBecomePadding_data();
    void picturesBecomePadding();
    void aRangeReadAgainIsChangedAgain();
    void notFlacOrAGapIsLeftAlone();
    void theParserSeesNoPicture();
    void noPictureIsReadFromTheFile();
    void playsSeeksAndTellsTheDurationAsWithoutPictures();

private:
    QTemporaryDir folder_;
    QByteArray withPictures_;
    QString withPicturesPath_;
    // The same sound with 12 MiB of pictures, and without any.
    QString largePicturesPath_;
    QString noPicturesPath_;
    static constexpr qsizetype largePictureBytes = 4 * 1024 * 1024;
};

void TestFlacPictureSkip::initTestCase()
{
    gst_init(nullptr, nullptr);
    QVERIFY(folder_.isValid());
    withPicturesPath_ = folder_.filePath(QStringLiteral("pictures.flac"));
    const QByteArray png = flac_fixture::pngImage({40, 30});
    QVERIFY(flac_fixture::makeFlacWithPictures(
        withPicturesPath_,
        {pictureBlock({.type = 4, .data = png}), pictureBlock({.type = 3, .data = png})}));
    withPictures_ = readAll(withPicturesPath_);
    const QList<int> types = blockTypes(withPictures_);
    // The stream information first, the two pictures last, the last one flagged so.
    QVERIFY(types.size() >= 3);
    QCOMPARE(types.constFirst() & 0x7f, 0);
    QCOMPARE(types.at(types.size() - 2), 6);
    QCOMPARE(types.constLast(), 0x86);

    const flac_fixture::Tone tone{.durationMs = 2000};
    largePicturesPath_ = folder_.filePath(QStringLiteral("large.flac"));
    const QByteArray large =
        pictureBlock({.type = 0, .data = QByteArray(largePictureBytes, '\x7f')});
    QVERIFY(flac_fixture::makeFlacWithPictures(
        largePicturesPath_, {large, large, pictureBlock({.type = 3, .data = png}), large}, tone));
    noPicturesPath_ = folder_.filePath(QStringLiteral("plain.flac"));
    QVERIFY(flac_fixture::makeFlac(noPicturesPath_, tone));
}

void TestFlacPictureSkip::pictureBodiesAreLeftOut_data()
{
    addPieceSizes();
}

void TestFlacPictureSkip::pictureBodiesAreLeftOut()
{
    QFETCH(qsizetype, piece);
    const QByteArray expected = withPictureBodiesLeftOut(withPictures_);
    QCOMPARE(readWithoutPictures(withPictures_, piece), expected);
    // The two pictures are empty padding now, the last one still flagged so, their bodies gone.
    QList<int> types = blockTypes(withPictures_);
    types[types.size() - 2] = 1;
    types.last() = 0x81;
    QCOMPARE(blockTypes(expected), types);
    QVERIFY(expected.size() < withPictures_.size() - 2 * flac_fixture::pngImage({40, 30}).size());
}

void TestFlacPictureSkip::damagedOrForeignStreamsAreReadAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    QByteArray other = withPictures_;
    other[0] = 'X';
    QTest::newRow("not FLAC") << other << other;

    // The last picture runs past the end of the file: its header is all that is left of it.
    const qsizetype lastHeader = headerOffsets(withPictures_).constLast();
    const QByteArray cut = withPictures_.left(lastHeader + 4 + 10);
    QByteArray cutStream = withPictureBodiesLeftOut(withPictures_);
    cutStream.truncate(cutStream.indexOf("\x81\0\0\0") + 4);
    QTest::newRow("a picture cut off by the end of the file") << cut << cutStream;

    // A block of the invalid type ends the walk: what follows is the parser's to judge.
    QByteArray invalid = withPictures_;
    invalid[headerOffsets(withPictures_).at(blockTypes(withPictures_).size() - 2)] = char(127);
    QTest::newRow("the invalid type in place of the first picture") << invalid << invalid;
}

void TestFlacPictureSkip::damagedOrForeignStreamsAreReadAsTheyAre()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    for (const qsizetype readSize : {1, 5, 4096}) {
        QCOMPARE(readWithoutPictures(file, readSize), expected);
    }
}

void TestFlacPictureSkip::picturesBecomePadding_data()
{
    addPieceSizes();
}

void TestFlacPictureSkip::picturesBecomePadding()
{
    QFETCH(qsizetype, piece);
    const QByteArray passed = passedInPieces(withPictures_, piece);
    QList<int> expected = blockTypes(withPictures_);
    expected[expected.size() - 2] = 1;
    expected.last() = 0x81;
    QCOMPARE(blockTypes(passed), expected);
    // Nothing else changed: every offset stays where it was.
    QCOMPARE(passed.size(), withPictures_.size());
    qsizetype differences = 0;
    for (qsizetype i = 0; i < passed.size(); ++i) {
        differences += passed[i] != withPictures_[i] ? 1 : 0;
    }
    QCOMPARE(differences, 2);
}

void TestFlacPictureSkip::aRangeReadAgainIsChangedAgain()
{
    FlacPictureSkip skip;
    QByteArray first = withPictures_;
    skip.pass(0, reinterpret_cast<uchar *>(first.data()), std::size_t(first.size()));
    // The parser reads the start once more, from the file as it is.
    QByteArray again = withPictures_;
    QVERIFY(skip.concerns(0, std::size_t(again.size())));
    skip.pass(0, reinterpret_cast<uchar *>(again.data()), std::size_t(again.size()));
    QCOMPARE(again, first);
    // The audio after the metadata is of no concern.
    QVERIFY(!skip.concerns(quint64(withPictures_.size() - 100), 100));
}

void TestFlacPictureSkip::notFlacOrAGapIsLeftAlone()
{
    // Not a FLAC stream (no marker): nothing changes, whatever follows.
    QByteArray other = withPictures_;
    other[0] = 'X';
    QCOMPARE(passedInPieces(other, 4096), other);

    // A stream whose metadata is skipped over (a read from further on) is not guessed at.
    FlacPictureSkip skip;
    QByteArray start = withPictures_.left(4);
    skip.pass(0, reinterpret_cast<uchar *>(start.data()), 4);
    QByteArray later = withPictures_.mid(100);
    const QByteArray untouched = later;
    skip.pass(100, reinterpret_cast<uchar *>(later.data()), std::size_t(later.size()));
    QCOMPARE(later, untouched);
}

void TestFlacPictureSkip::theParserSeesNoPicture()
{
    const Preroll plain = prerollOf(withPicturesPath_, false);
    QVERIFY(plain.prerolled);
    QVERIFY2(plain.imageTold, "the fixture's picture is not seen by the parser at all");

    const Preroll skipping = prerollOf(withPicturesPath_, true);
    QVERIFY(skipping.prerolled);
    QVERIFY(!skipping.imageTold);
}

void TestFlacPictureSkip::noPictureIsReadFromTheFile()
{
    FastPlay play(largePicturesPath_);
    QVERIFY(play.preroll());
    // The pictures hold 12 MiB; what is read is the metadata, the start of the sound and what
    // the type finder looks at.
    QVERIFY2(play.bytesRead() < quint64(largePictureBytes),
             qPrintable(QStringLiteral("%1 bytes read").arg(play.bytesRead())));
    // The parser is told the size of the stream it reads, not of the file.
    QCOMPARE(play.streamSizeToldToTheParser(),
             gint64(withPictureBodiesLeftOut(readAll(largePicturesPath_)).size()));
}

void TestFlacPictureSkip::playsSeeksAndTellsTheDurationAsWithoutPictures()
{
    FastPlay plain(noPicturesPath_);
    FastPlay pictures(largePicturesPath_);
    QVERIFY(plain.preroll());
    QVERIFY(pictures.preroll());
    QCOMPARE(pictures.durationNs(), plain.durationNs());
    QCOMPARE(pictures.durationNs(), 2 * GST_SECOND);
    QCOMPARE(pictures.positionNs(), 0);
    // From the start, every sound frame of the file.
    const qint64 allFrames = plain.playToEnd();
    QVERIFY(allFrames > 0);
    QCOMPARE(pictures.playToEnd(), allFrames);

    FastPlay plainSeeking(noPicturesPath_);
    FastPlay picturesSeeking(largePicturesPath_);
    QVERIFY(plainSeeking.preroll());
    QVERIFY(picturesSeeking.preroll());
    QVERIFY(plainSeeking.seek(1500 * GST_MSECOND));
    QVERIFY(picturesSeeking.seek(1500 * GST_MSECOND));
    QCOMPARE(picturesSeeking.positionNs(), plainSeeking.positionNs());
    const qint64 framesFromSeek = plainSeeking.playToEnd();
    QVERIFY(framesFromSeek > 0 && framesFromSeek < allFrames / 2);
    QCOMPARE(picturesSeeking.playToEnd(), framesFromSeek);
}

QTEST_GUILESS_MAIN(TestFlacPictureSkip)
#include "tst_flac_picture_skip.moc"
