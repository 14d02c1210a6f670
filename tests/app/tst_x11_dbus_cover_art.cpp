// The album picture, the track number and the album artist as the desktop's media widget
// reads them (playerctl on a private session bus) from the real program on the virtual
// desktop, for FLAC files made here: a picture embedded, one beside the file, none, and
// pictures that are huge or damaged, which must not stall the window or the sound.
#include "support/flac_fixture.h"
#include "support/playerctl.h"
#include "support/program_run.h"
#include "support/x11_other_client.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using flac_fixture::pictureBlock;

namespace {

const QString busName = QStringLiteral("org.mpris.MediaPlayer2.brisvane");
const QByteArray windowTitle = "Brisvane Software";
constexpr int answeredWithinMs = 10000;
// The longest the window may take to answer its window manager's ping while a file with huge
// pictures is loaded. The window waits for the preroll of the file, which reads its metadata;
// the parser reads none of a picture's bytes, so 105 MiB of pictures take no longer than a file
// of a few kilobytes (120 ms to 200 ms for either here, on a busy machine), where reading them
// through took 0.8 s to 1.5 s. The bound leaves room for a busier machine and is still well
// below what a user sees as a stall.
constexpr int pingAnsweredWithinMs = 400;

bool playerOnTheBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value();
}

QString artUrl()
{
    return playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")});
}

QString trackUrl()
{
    return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")});
}

QString urlOf(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// The picture the URL names, decoded: its size; empty when it is no local picture.
QSize pictureSizeAt(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isLocalFile() ? QImage(parsed.toLocalFile()).size() : QSize();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class X11DbusCoverArtTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir music_;
    QTemporaryDir cache_;
    QString embedded_;
    QString beside_;
    QString plain_;

    // The player on the suite's bus with the list stored, in order, its pictures cached in the
    // suite's cache folder, and no system bus; waits until the desktop's controls reach it and
    // the window manager shows its window (0 when it does not).
    std::uint32_t startPlayer(QProcess &program, X11OtherClient &x11, const QString &configHome,
                              const QStringList &list)
    {
        StoreListPlayedInOrder(configHome, list);
        ProgramRun run = X11ProgramRun(configHome);
        run.onTheTestsBus = true;
        run.environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache_.path());
        WithoutSystemBus(run);
        StartProgram(program, run);
        std::uint32_t window = 0;
        const auto shown = [&] {
            return (window = x11.shownWindowOf(program.processId(), windowTitle)) != 0;
        };
        return program.waitForStarted(answeredWithinMs) && PlayerAnswersWithin(answeredWithinMs) &&
                       QTest::qWaitFor(shown, answeredWithinMs)
                   ? window
                   : 0;
    }

    static void endPlayer(QProcess &program)
    {
        playerctl({QStringLiteral("stop")});
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = MissingDesktopOfTheSuite();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(music_.isValid());
        QVERIFY(cache_.isValid());
        QDir folder(music_.path());
        for (const char *album : {"embedded", "beside", "plain", "large"}) {
            QVERIFY(folder.mkdir(QString::fromLatin1(album)));
        }
        // A front cover and a back cover in the file; the front is shown.
        embedded_ = music_.filePath(QStringLiteral("embedded/one.flac"));
        QVERIFY(flac_fixture::makeFlacWithPictures(
            embedded_,
            {pictureBlock({.type = 4,
                           .mime = "image/jpeg",
                           .size = {40, 40},
                           .data = flac_fixture::jpegImage({40, 40})}),
             pictureBlock({.size = {120, 90}, .data = flac_fixture::pngImage({120, 90})})},
            {.durationMs = 60000,
             .title = QStringLiteral("Opening"),
             .album = QStringLiteral("Live at the Hall"),
             .albumArtist = QStringLiteral("The Quartet and Friends"),
             .trackNumber = 3}));
        beside_ = music_.filePath(QStringLiteral("beside/two.flac"));
        QVERIFY(flac_fixture::makeFlac(beside_, {.durationMs = 60000}));
        QVERIFY(writeFile(music_.filePath(QStringLiteral("beside/Folder.JPG")),
                          flac_fixture::jpegImage({80, 60})));
        plain_ = music_.filePath(QStringLiteral("plain/three.flac"));
        QVERIFY(flac_fixture::makeFlac(plain_, {.durationMs = 60000}));
    }

    void cleanup() { QTRY_VERIFY_WITH_TIMEOUT(!playerOnTheBus(), answeredWithinMs); }

    // Embedded, beside, none: what the widget shows for each track as the player moves on.
    void picturesOfTheTracks()
    {
        QTemporaryDir config;
        QProcess program;
        X11OtherClient x11;
        // The track without a picture first: its look is over before the next one's is.
        QVERIFY(startPlayer(program, x11, config.path(), {plain_, embedded_, beside_}));

        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(trackUrl(), urlOf(plain_), answeredWithinMs);
        playerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(trackUrl(), urlOf(embedded_), answeredWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(!artUrl().isEmpty(), answeredWithinMs);
        const QString embeddedArt = artUrl();
        QVERIFY2(embeddedArt.startsWith(QStringLiteral("file:///")), qPrintable(embeddedArt));
        QCOMPARE(pictureSizeAt(embeddedArt), QSize(120, 90));
        QCOMPARE(QFileInfo(QUrl(embeddedArt).toLocalFile()).absolutePath(),
                 QDir(cache_.filePath(QStringLiteral("brisvane/art"))).absolutePath());
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:trackNumber")}),
                 QStringLiteral("3"));
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:albumArtist")}),
                 QStringLiteral("The Quartet and Friends"));

        playerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(trackUrl(), urlOf(beside_), answeredWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(!artUrl().isEmpty(), answeredWithinMs);
        QCOMPARE(pictureSizeAt(artUrl()), QSize(80, 60));
        // Untagged: neither key.
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:trackNumber")}),
                 QString());

        // Back to the first: known to have none.
        playerctl({QStringLiteral("previous")});
        playerctl({QStringLiteral("previous")});
        QTRY_COMPARE_WITH_TIMEOUT(trackUrl(), urlOf(plain_), answeredWithinMs);
        QCOMPARE(artUrl(), QString());
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

        // Each picture was written once.
        QCOMPARE(QDir(cache_.filePath(QStringLiteral("brisvane/art")))
                     .entryList(QDir::Files | QDir::Hidden)
                     .size(),
                 2);
        endPlayer(program);
    }

    // A file whose metadata holds 105 MiB of pictures, or a damaged picture block: the window
    // goes on answering, the track plays, and the good picture after them is shown.
    void hugeOrDamagedPicturesDoNotStall_data()
    {
        QTest::addColumn<QList<QByteArray>>("blocks");
        QTest::addColumn<QSize>("shown");

        const QByteArray cover =
            pictureBlock({.type = 4, .size = {50, 30}, .data = flac_fixture::pngImage({50, 30})});
        const QByteArray large =
            pictureBlock({.type = 0, .data = QByteArray(15 * 1024 * 1024, '\x7f')});
        QList<QByteArray> huge(7, large);
        huge.append(cover);
        QTest::newRow("105 MiB of pictures") << huge << QSize(50, 30);

        QByteArray claims100MB = pictureBlock({.type = 3, .data = flac_fixture::pngImage({9, 9})});
        const qsizetype lengthAt = claims100MB.size() - flac_fixture::pngImage({9, 9}).size() - 4;
        claims100MB[lengthAt] = char(0x06); // 0x06400000: 100 MiB
        claims100MB[lengthAt + 1] = char(0x40);
        claims100MB[lengthAt + 2] = 0;
        claims100MB[lengthAt + 3] = 0;
        QTest::newRow("a block that claims 100 MiB")
            << QList<QByteArray>{claims100MB, cover} << QSize(50, 30);
        QByteArray cut = pictureBlock({.type = 3, .data = flac_fixture::pngImage({9, 9})});
        cut.chop(20);
        QTest::newRow("a block cut short") << QList<QByteArray>{cut, cover} << QSize(50, 30);
    }

    void hugeOrDamagedPicturesDoNotStall()
    {
        QFETCH(QList<QByteArray>, blocks);
        QFETCH(QSize, shown);
        const QString track = music_.filePath(
            QStringLiteral("large/%1.flac").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(flac_fixture::makeFlacWithPictures(track, blocks, {.durationMs = 60000}));
        QTemporaryDir config;
        QProcess program;
        X11OtherClient x11;
        const std::uint32_t window = startPlayer(program, x11, config.path(), {track});
        QVERIFY(window != 0);

        playerctl({QStringLiteral("play")});
        // The window answers its window manager all the while the picture is looked for.
        QElapsedTimer watching;
        watching.start();
        qint64 longestWaitMs = 0;
        while (watching.elapsed() < 3000) {
            QElapsedTimer wait;
            wait.start();
            QVERIFY2(x11.answersPing(window, answeredWithinMs), "the window stopped answering");
            longestWaitMs = std::max(longestWaitMs, wait.elapsed());
        }
        QVERIFY2(longestWaitMs < pingAnsweredWithinMs,
                 qPrintable(QStringLiteral("the window took %1 ms to answer").arg(longestWaitMs)));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
        QCOMPARE(trackUrl(), urlOf(track));
        // The sound goes on.
        QTRY_VERIFY_WITH_TIMEOUT(playerctl({QStringLiteral("position")}).toDouble() > 1.0,
                                 answeredWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(!artUrl().isEmpty(), answeredWithinMs);
        QCOMPARE(pictureSizeAt(artUrl()), shown);
        QCOMPARE(program.state(), QProcess::Running);
        endPlayer(program);
        QFile::remove(track);
    }
};

QTEST_MAIN(X11DbusCoverArtTest)
#include "tst_x11_dbus_cover_art.moc"
