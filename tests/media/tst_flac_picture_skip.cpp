// The FLAC parser is not given the pictures of a file: their blocks become padding on the way,
// in FLAC files made here, fed in pieces of every size as a parser reads them, and through a
// real playbin.
#include "media/flac_picture_skip.h"

#include "support/flac_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gst/gst.h>

using flac_fixture::pictureBlock;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The types (with the last-block flag) of the file's metadata blocks, in order.
QList<int> blockTypes(const QByteArray &file)
{
    QList<int> types;
    qsizetype at = 4;
    while (at + 4 <= file.size()) {
        const auto *header = reinterpret_cast<const uchar *>(file.constData() + at);
        types.append(header[0]);
        at += 4 + ((qsizetype(header[1]) << 16) | (qsizetype(header[2]) << 8) | header[3]);
        if ((header[0] & 0x80) != 0) {
            break;
        }
    }
    return types;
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

} // namespace

class TestFlacPictureSkip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void picturesBecomePadding_data();
    void picturesBecomePadding();
    void aRangeReadAgainIsChangedAgain();
    void notFlacOrAGapIsLeftAlone();
    void theParserSeesNoPicture();

private:
    QTemporaryDir folder_;
    QByteArray withPictures_;
    QString withPicturesPath_;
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
}

void TestFlacPictureSkip::picturesBecomePadding_data()
{
    QTest::addColumn<qsizetype>("piece");
    for (const qsizetype piece : {1, 2, 3, 4, 5, 7, 4096, 1 << 20}) {
        QTest::addRow("pieces of %lld bytes", qint64(piece)) << piece;
    }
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

QTEST_GUILESS_MAIN(TestFlacPictureSkip)
#include "tst_flac_picture_skip.moc"
