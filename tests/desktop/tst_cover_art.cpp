// The album picture of a track: found in the FLAC file's PICTURE blocks or beside the file,
// in FLAC files made here (good ones and damaged ones), and written once into a cache folder.
#include "desktop/cover_art.h"

#include "support/flac_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <sys/stat.h>

using flac_fixture::Picture;
using flac_fixture::pictureBlock;

namespace {

constexpr int answeredWithinMs = 10000;

QByteArray big32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QSize decodedSize(const QByteArray &bytes)
{
    return QImage::fromData(bytes).size();
}

} // namespace

class TestCoverArt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void embeddedPicture_data();
    void embeddedPicture();
    void pictureBesideTheFile_data();
    void pictureBesideTheFile();
    void embeddedComesBeforeTheFolder();
    void aFifoTrackIsNotRead();
    void aFileCutShortInItsPictureGivesNone();
    void cachedOnceUnderTheHashOfThePicture();
    void cacheThatCannotBeWrittenGivesNoFile();
    void lookedAtOnceOnAThreadOfItsOwn();
    void aFloodOfTracksReadsTheFirstAndTheLast();

private:
    QTemporaryDir folder_;
    QByteArray front_;
    QByteArray back_;
};

void TestCoverArt::initTestCase()
{
    QVERIFY(folder_.isValid());
    front_ = flac_fixture::pngImage({64, 48});
    back_ = flac_fixture::jpegImage({20, 10});
    QVERIFY(!front_.isEmpty());
    QVERIFY(!back_.isEmpty());
}

void TestCoverArt::embeddedPicture_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    // The size of the picture expected; empty: none.
    QTest::addColumn<QSize>("expected");

    const QByteArray front = pictureBlock({.type = 3, .size = {64, 48}, .data = front_});
    const QByteArray back =
        pictureBlock({.type = 4, .mime = "image/jpeg", .size = {20, 10}, .data = back_});
    QTest::newRow("front cover") << QList<QByteArray>{front} << QSize(64, 48);
    QTest::newRow("another picture only") << QList<QByteArray>{back} << QSize(20, 10);
    QTest::newRow("front cover after another") << QList<QByteArray>{back, front} << QSize(64, 48);
    QTest::newRow("no picture") << QList<QByteArray>{} << QSize();
    // Its type says nothing: the bytes tell the format.
    QTest::newRow("no type named")
        << QList<QByteArray>{pictureBlock({.mime = "", .size = {64, 48}, .data = front_})}
        << QSize(64, 48);

    // Damaged blocks are passed over, and a good one after them is still found.
    QByteArray dataPastTheBlock = front;
    dataPastTheBlock.chop(10);
    QTest::newRow("data cut short") << QList<QByteArray>{dataPastTheBlock} << QSize();
    QTest::newRow("data cut short, then a good one")
        << QList<QByteArray>{dataPastTheBlock, back} << QSize(20, 10);
    QByteArray claims100MB = pictureBlock({.type = 3, .size = {64, 48}, .data = front_});
    claims100MB.replace(claims100MB.size() - front_.size() - 4, 4, big32(100 * 1024 * 1024));
    QTest::newRow("claims 100 MB") << QList<QByteArray>{claims100MB} << QSize();
    QTest::newRow("claims 100 MB, then a good one")
        << QList<QByteArray>{claims100MB, back} << QSize(20, 10);
    QByteArray hugeType = front;
    hugeType.replace(4, 4, big32(0xffffffff));
    QTest::newRow("type length past the block") << QList<QByteArray>{hugeType} << QSize();
    QTest::newRow("a few bytes only") << QList<QByteArray>{QByteArray("\0\0\0\3\0", 5)} << QSize();
    QTest::newRow("an empty block") << QList<QByteArray>{QByteArray()} << QSize();
    QTest::newRow("not an image") << QList<QByteArray>{pictureBlock(
                                         {.data = QByteArray(5000, 'x')})}
                                  << QSize();
    // A link to a picture elsewhere, not a picture.
    QTest::newRow("a link") << QList<QByteArray>{pictureBlock(
                                   {.mime = "-->", .data = "http://example.invalid/cover.png"})}
                            << QSize();

    // 105 MiB of pictures before the front cover: only the headers are read on the way.
    const QByteArray large = pictureBlock({.type = 0, .data = QByteArray(15 * 1024 * 1024, '\0')});
    QList<QByteArray> many(7, large);
    many.append(front);
    QTest::newRow("105 MiB of other pictures, then the front cover") << many << QSize(64, 48);
    // However many blocks before it are no picture, the one that is is found.
    const QByteArray notAnImage =
        pictureBlock({.type = 0, .data = QByteArray(15 * 1024 * 1024, '\x7f')});
    QList<QByteArray> damaged(7, notAnImage);
    damaged.append(back);
    QTest::newRow("105 MiB of blocks that are no picture, then the back cover")
        << damaged << QSize(20, 10);
}

void TestCoverArt::embeddedPicture()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QSize, expected);
    const QString path = folder_.filePath(
        QStringLiteral("embedded %1.flac").arg(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(flac_fixture::makeFlacWithPictures(path, blocks));

    const std::optional<cover_art::Picture> picture = cover_art::EmbeddedPicture(path);
    QCOMPARE(picture ? decodedSize(picture->bytes) : QSize(), expected);
    if (picture) {
        QCOMPARE(picture->extension,
                 expected == QSize(64, 48) ? QStringLiteral("png") : QStringLiteral("jpg"));
    }
    QFile::remove(path);
}

void TestCoverArt::pictureBesideTheFile_data()
{
    QTest::addColumn<QStringList>("names");
    // The name of the one expected; empty: none.
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder.jpg") << QStringList{QStringLiteral("folder.jpg")}
                                << QStringLiteral("folder.jpg");
    QTest::newRow("any case") << QStringList{QStringLiteral("Folder.JPG")}
                              << QStringLiteral("Folder.JPG");
    QTest::newRow("front.jpg") << QStringList{QStringLiteral("FRONT.jpg")}
                               << QStringLiteral("FRONT.jpg");
    QTest::newRow("cover before folder and front")
        << QStringList{QStringLiteral("front.jpg"), QStringLiteral("folder.jpg"),
                       QStringLiteral("Cover.jpg")}
        << QStringLiteral("Cover.jpg");
    QTest::newRow("other names") << QStringList{QStringLiteral("back.jpg"),
                                                QStringLiteral("cover.jpg.txt"),
                                                QStringLiteral("booklet.png")}
                                 << QString();
    QTest::newRow("none") << QStringList{} << QString();
}

void TestCoverArt::pictureBesideTheFile()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QTemporaryDir album;
    const QString track = album.filePath(QStringLiteral("01.flac"));
    QVERIFY(flac_fixture::makeFlac(track));
    QHash<QString, QByteArray> written;
    int width = 10;
    for (const QString &name : names) {
        // Each its own size, to tell which was taken.
        written.insert(name, flac_fixture::jpegImage({width++, 10}));
        QVERIFY(writeFile(album.filePath(name), written.value(name)));
    }

    const std::optional<cover_art::Picture> picture = cover_art::PictureOf(track);
    QCOMPARE(picture.has_value(), !expected.isEmpty());
    if (picture) {
        QCOMPARE(picture->bytes, written.value(expected));
        QCOMPARE(picture->extension, QStringLiteral("jpg"));
    }
}

void TestCoverArt::embeddedComesBeforeTheFolder()
{
    QTemporaryDir album;
    const QString track = album.filePath(QStringLiteral("01.flac"));
    QVERIFY(flac_fixture::makeFlacWithPictures(track, {pictureBlock({.data = front_})}));
    QVERIFY(writeFile(album.filePath(QStringLiteral("cover.jpg")), back_));
    // A picture beside larger than any taken is passed over for the next name.
    QVERIFY(writeFile(album.filePath(QStringLiteral("folder.jpg")),
                      back_ + QByteArray(cover_art::largestPicture, '\0')));

    QCOMPARE(cover_art::PictureOf(track)->bytes, front_);
    QVERIFY(QFile::remove(track));
    QVERIFY(flac_fixture::makeFlac(track));
    QCOMPARE(cover_art::PictureOf(track)->bytes, back_);
    QVERIFY(QFile::remove(album.filePath(QStringLiteral("cover.jpg"))));
    QVERIFY(!cover_art::PictureOf(track));
}

void TestCoverArt::aFifoTrackIsNotRead()
{
    QTemporaryDir album;
    // An entry of the list may name a FIFO: it is not a FLAC file to read, and opening it for
    // reading would wait for a writer that never comes.
    const QString track = album.filePath(QStringLiteral("01.flac"));
    QVERIFY(flac_fixture::makeFifo(track));
    QVERIFY(writeFile(album.filePath(QStringLiteral("folder.jpg")), back_));
    // Looked at on a thread, so that the suite fails rather than hangs.
    std::optional<cover_art::Picture> picture;
    QThread *look = QThread::create([&] { picture = cover_art::PictureOf(track); });
    look->start();
    const bool ended = look->wait(answeredWithinMs);
    if (!ended) {
        QFAIL("reading the FIFO beside the track blocked");
    }
    delete look;
    QVERIFY(picture);
    QCOMPARE(picture->bytes, back_);
}

void TestCoverArt::aFileCutShortInItsPictureGivesNone()
{
    const QString whole = folder_.filePath(QStringLiteral("whole.flac"));
    QVERIFY(flac_fixture::makeFlacWithPictures(
        whole, {pictureBlock({.data = flac_fixture::pngImage({400, 400})})}));
    QFile file(whole);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype pictureAt = bytes.indexOf("\x89PNG");
    QVERIFY(pictureAt > 0);
    // Cut inside the picture block: the block's header says more than the file holds.
    for (const qsizetype keep : {pictureAt - 30, pictureAt + 100, qsizetype(7), qsizetype(3)}) {
        const QString cut = folder_.filePath(QStringLiteral("cut.flac"));
        QVERIFY(writeFile(cut, bytes.left(keep)));
        QVERIFY2(!cover_art::EmbeddedPicture(cut), qPrintable(QString::number(keep)));
    }
}

void TestCoverArt::cachedOnceUnderTheHashOfThePicture()
{
    QTemporaryDir cache;
    const QString folder = cache.filePath(QStringLiteral("brisvane/art"));
    const cover_art::Picture picture{front_, QStringLiteral("png")};

    const QString path = cover_art::CachedPictureFile(picture, folder);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
    QVERIFY(path.endsWith(QStringLiteral(".png")));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), front_);
    // Nothing else in the folder: no file left half-written beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The same picture again (another track of the album) is the same file, not written again.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QCOMPARE(cover_art::CachedPictureFile(picture, folder), path);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Another picture is another file.
    const QString other = cover_art::CachedPictureFile({back_, QStringLiteral("jpg")}, folder);
    QVERIFY(other != path);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestCoverArt::cacheThatCannotBeWrittenGivesNoFile()
{
    // A file where the cache folder would be.
    const QString blocker = folder_.filePath(QStringLiteral("not a folder"));
    QVERIFY(writeFile(blocker, "x"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("could not make the picture cache")));
    QCOMPARE(cover_art::CachedPictureFile({front_, QStringLiteral("png")},
                                          blocker + QStringLiteral("/art")),
             QString());
}

void TestCoverArt::lookedAtOnceOnAThreadOfItsOwn()
{
    QTemporaryDir cache;
    QTemporaryDir album;
    const QString withPicture = album.filePath(QStringLiteral("01.flac"));
    QVERIFY(flac_fixture::makeFlacWithPictures(withPicture, {pictureBlock({.data = front_})}));
    const QString without = folder_.filePath(QStringLiteral("without.flac"));
    QVERIFY(flac_fixture::makeFlac(without));

    CoverArt art(cache.path());
    QSignalSpy found(&art, &CoverArt::found);
    // Not known at once: the answer comes from the event loop.
    QCOMPARE(art.urlOf(withPicture), std::nullopt);
    QVERIFY(found.wait(answeredWithinMs));
    QCOMPARE(found.takeFirst().value(0).toString(), withPicture);
    const std::optional<QString> url = art.urlOf(withPicture);
    QVERIFY(url && !url->isEmpty());
    const QUrl fileUrl(*url);
    QVERIFY(fileUrl.isLocalFile());
    QCOMPARE(QImage(fileUrl.toLocalFile()).size(), QSize(64, 48));

    // Known for the track: the file is not read again, even when it changed.
    QVERIFY(QFile::remove(withPicture));
    QCOMPARE(art.urlOf(withPicture), url);
    QCOMPARE(found.size(), 0);

    // A track without a picture is known to have none.
    QCOMPARE(art.urlOf(without), std::nullopt);
    QVERIFY(found.wait(answeredWithinMs));
    QCOMPARE(art.urlOf(without), std::optional<QString>(QString()));
}

void TestCoverArt::aFloodOfTracksReadsTheFirstAndTheLast()
{
    QTemporaryDir cache;
    QTemporaryDir album;
    QStringList tracks;
    for (int i = 0; i < 50; ++i) {
        tracks.append(album.filePath(QStringLiteral("%1.flac").arg(i)));
    }
    QVERIFY(
        flac_fixture::makeFlacWithPictures(tracks.constLast(), {pictureBlock({.data = front_})}));

    CoverArt art(cache.path());
    QSignalSpy found(&art, &CoverArt::found);
    for (const QString &track : tracks) {
        QCOMPARE(art.urlOf(track), std::nullopt);
    }
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, answeredWithinMs);
    QCOMPARE(found.at(0).value(0).toString(), tracks.constFirst());
    QCOMPARE(found.at(1).value(0).toString(), tracks.constLast());
    QVERIFY(!art.urlOf(tracks.constLast())->isEmpty());
    // Those in between were never looked at.
    QCOMPARE(art.urlOf(tracks.at(1)), std::nullopt);
}

QTEST_MAIN(TestCoverArt)
#include "tst_cover_art.moc"
