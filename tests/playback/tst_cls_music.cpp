// The media player object, played for real through a fake sink that keeps real time.
#include "media/gst_media_player.h"
#include "playback/cls_music.h"
#include "playback/sound_levels.h"
#include "support/flac_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>

namespace {

// GStreamer players whose sound goes to a fake sink that keeps real time.
const MediaPlayerFactory realTimePlayers = GstMediaPlayers(QStringLiteral("fakesink sync=true"));

// Peak sample of each channel of interleaved 16-bit stereo PCM.
std::pair<int, int> channelPeaks(const QByteArray &pcm)
{
    int left = 0;
    int right = 0;
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    for (qsizetype i = 0; i + 1 < count; i += 2) {
        left = std::max(left, std::abs(int(qFromLittleEndian(samples[i]))));
        right = std::max(right, std::abs(int(qFromLittleEndian(samples[i + 1]))));
    }
    return {left, right};
}

} // namespace

class TestClsMusic : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString shortTrack_;  // 0.3 s
    QString secondTrack_; // 1 s

    QString path(const QString &name) const { return dir_.filePath(name); }

    // Plays the file to its end and waits for the end-of-stream call.
    static bool playToEnd(clsMusic &player)
    {
        bool ended = false;
        player.setEndOfStreamHandler([&] { ended = true; });
        player.Play();
        return QTest::qWaitFor([&] { return ended; }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        shortTrack_ = path(QStringLiteral("short.flac"));
        secondTrack_ = path(QStringLiteral("second.flac"));
        QVERIFY(flac_fixture::makeFlac(shortTrack_, {.durationMs = 300}));
        QVERIFY(flac_fixture::makeFlac(secondTrack_, {.durationMs = 1000, .frequencyHz = 660}));
    }

    void freshObjectIsHarmless()
    {
        clsMusic player(realTimePlayers);
        player.Play();
        player.Pause();
        player.StopPlaying();
        player.setPosition(3.0);
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.Position(), 0.0);
        QCOMPARE(player.duration(), 0.0);
        QCOMPARE(player.Volume(), 0);
        QCOMPARE(player.Balance(), 0);
        QCOMPARE(player.Speed(), 0.0);
        QVERIFY(!player.HasAudio());
        QVERIFY(!player.HasVideo());
        QCOMPARE(player.FileName(), QString());
        QVERIFY(!player.PlaybackFailed());
    }

    void clamping_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("kept");
        QTest::newRow("volume above full") << "Volume" << 500.0 << 0.0;
        QTest::newRow("volume below silence") << "Volume" << -20000.0 << -10000.0;
        QTest::newRow("volume in range") << "Volume" << -500.0 << -500.0;
        QTest::newRow("balance right") << "Balance" << 12000.0 << 10000.0;
        QTest::newRow("balance left") << "Balance" << -12000.0 << -10000.0;
        QTest::newRow("balance in range") << "Balance" << 2500.0 << 2500.0;
        QTest::newRow("speed too slow") << "Speed" << 0.05 << 0.1;
        QTest::newRow("speed negative") << "Speed" << -2.0 << 0.1;
        QTest::newRow("speed lowest") << "Speed" << 0.1 << 0.1;
        QTest::newRow("speed fast") << "Speed" << 4.0 << 4.0;
    }

    void clamping()
    {
        QFETCH(QString, member);
        QFETCH(double, given);
        QFETCH(double, kept);
        clsMusic player(realTimePlayers);
        player.setFileName(shortTrack_);
        QVERIFY(player.HasAudio());
        if (member == QLatin1String("Volume")) {
            player.setVolume(int(given));
            QCOMPARE(player.Volume(), int(kept));
        } else if (member == QLatin1String("Balance")) {
            player.setBalance(int(given));
            QCOMPARE(player.Balance(), int(kept));
        } else {
            player.setSpeed(given);
            QCOMPARE(player.Speed(), kept);
        }
    }

    void linearVolume_data()
    {
        QTest::addColumn<int>("hundredthsOfDb");
        QTest::addColumn<double>("gain");
        QTest::newRow("full") << 0 << 1.0;
        QTest::newRow("-5 dB") << -500 << std::pow(10.0, -0.25);
        QTest::newRow("-20 dB") << -2000 << 0.1;
        QTest::newRow("-99.99 dB") << -9999 << std::pow(10.0, -9999 / 2000.0);
        QTest::newRow("silence") << -10000 << 0.0;
        QTest::newRow("above full") << 300 << 1.0;
    }

    void linearVolume()
    {
        QFETCH(int, hundredthsOfDb);
        QFETCH(double, gain);
        QCOMPARE(LinearVolume(hundredthsOfDb), gain);
    }

    void loadLeavesNewFileStoppedAtStart()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(shortTrack_);
        QCOMPARE(player.FileName(), shortTrack_);
        QVERIFY(player.HasAudio());
        QVERIFY(!player.HasVideo());
        QCOMPARE(player.Width(), 0);
        QCOMPARE(player.Height(), 0);
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.Position(), 0.0);
        QVERIFY(std::abs(player.duration() - 0.3) < 0.02);

        player.Play();
        QCOMPARE(player.State(), 1);
        player.setFileName(secondTrack_);
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.Position(), 0.0);
        QVERIFY(std::abs(player.duration() - 1.0) < 0.02);
    }

    // Title, artist and album come from the stream's own tags, are there as soon as the file
    // has loaded, and go with it: a file without them, or none yet, gives empty texts.
    void tagsOfTheLoadedStream()
    {
        const QString tagged = path(QStringLiteral("tagged.flac"));
        QVERIFY(flac_fixture::makeFlac(tagged, {.durationMs = 300,
                                                .title = QStringLiteral("Überture in A"),
                                                .artist = QStringLiteral("The Quartet"),
                                                .album = QStringLiteral("Live at the Hall"),
                                                .albumArtist = QStringLiteral("Various"),
                                                .trackNumber = 12}));
        clsMusic player(realTimePlayers);
        QCOMPARE(player.Tags(), StreamTags{});
        player.setFileName(tagged);
        QCOMPARE(player.Tags().title, QStringLiteral("Überture in A"));
        QCOMPARE(player.Tags().artist, QStringLiteral("The Quartet"));
        QCOMPARE(player.Tags().album, QStringLiteral("Live at the Hall"));
        QCOMPARE(player.Tags().albumArtist, QStringLiteral("Various"));
        QCOMPARE(player.Tags().trackNumber, 12);
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(player.Position(), player.duration(), 5000);
        QCOMPARE(player.Tags().title, QStringLiteral("Überture in A"));

        player.setFileName(shortTrack_);
        QCOMPARE(player.Tags(), StreamTags{});
        player.setFileName(path(QStringLiteral("missing.flac")));
        QCOMPARE(player.Tags(), StreamTags{});
    }

    // What a file's tags say is passed on tidied: control characters become spaces, and a
    // text longer than anyone reads is cut (a file may hold megabytes of one tag).
    void tagsArePassedOnTidied_data()
    {
        QTest::addColumn<QList<QByteArray>>("comments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artistBegins");
        QTest::newRow("control characters")
            << QList<QByteArray>{"TITLE=Line one\nLine\ttwo\x01", "ARTIST=The\x1b[1mQuartet"}
            << QStringLiteral("Line one Line two") << QStringLiteral("The [1mQuartet");
        QTest::newRow("a title of a megabyte")
            << QList<QByteArray>{"TITLE=" + QByteArray(1000000, 'x'), "ARTIST=The Quartet"}
            << QString(500, QLatin1Char('x')) << QStringLiteral("The Quartet");
        QList<QByteArray> artists;
        for (int i = 0; i < 100000; ++i) {
            artists.append("ARTIST=Artist " + QByteArray::number(i));
        }
        QTest::newRow("100,000 artists")
            << artists << QString() << QStringLiteral("Artist 0, Artist 1, Artist 2");
    }

    void tagsArePassedOnTidied()
    {
        QFETCH(QList<QByteArray>, comments);
        QFETCH(QString, title);
        QFETCH(QString, artistBegins);
        const QString tagged = path(QStringLiteral("tidied.flac"));
        QVERIFY(flac_fixture::makeFlacWithComments(tagged, comments, {.durationMs = 300}));
        clsMusic player(realTimePlayers);
        player.setFileName(tagged);
        QVERIFY(!player.PlaybackFailed());
        QCOMPARE(player.Tags().title, title);
        const QString artist = player.Tags().artist;
        QVERIFY2(
            artist.startsWith(artistBegins) && artist.size() <= 500,
            qPrintable(artist.left(100) + QStringLiteral("… (%1 characters)").arg(artist.size())));
        QVERIFY(playToEnd(player));
    }

    // A file handed over ahead brings its tags with its stream, shortly before it is heard:
    // until then the tags are still those of the file playing, and from then on its own.
    void tagsOfAHandedOverFileWhenItIsHeard()
    {
        const QString first = path(QStringLiteral("first-tagged.flac"));
        const QString second = path(QStringLiteral("second-tagged.flac"));
        // Longer than the player's lead before the end (about a second), so that the second
        // is checked and ready when the player asks for it.
        QVERIFY(flac_fixture::makeFlac(first, {.durationMs = 3000,
                                               .title = QStringLiteral("First"),
                                               .artist = QStringLiteral("Opening Act")}));
        QVERIFY(flac_fixture::makeFlac(second, {.durationMs = 600,
                                                .title = QStringLiteral("Second"),
                                                .album = QStringLiteral("Encore")}));
        clsMusic player(realTimePlayers);
        QStringList taken;
        StreamTags tagsWhenTaken;
        QStringList started;
        StreamTags tagsWhenStarted;
        player.setNextTakenHandler([&](const QString &file) {
            taken.append(file);
            tagsWhenTaken = player.Tags();
        });
        player.setTrackStartedHandler([&](const QString &file) {
            started.append(file);
            tagsWhenStarted = player.Tags();
        });
        player.setFileName(first);
        player.setNextFile(second);
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(started, QStringList{second}, 10000);
        QCOMPARE(taken, QStringList{second});
        QCOMPARE(tagsWhenTaken.title, QStringLiteral("First"));
        QCOMPARE(tagsWhenStarted.title, QStringLiteral("Second"));
        QCOMPARE(tagsWhenStarted.artist, QString()); // none of the first file's is left
        QCOMPARE(tagsWhenStarted.album, QStringLiteral("Encore"));
        QCOMPARE(player.FileName(), second);
    }

    void pauseGivesTwoAndResumesWhereItWas()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(secondTrack_);
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > 0.2, 3000);
        player.Pause();
        QCOMPARE(player.State(), 2);
        const double pausedAt = player.Position();
        QVERIFY(pausedAt > 0.2 && pausedAt < 1.0);
        player.Play();
        QCOMPARE(player.State(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > pausedAt + 0.1, 3000);
        QVERIFY(player.Position() < 1.0);
    }

    void stopKeepsThePosition()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(secondTrack_);
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > 0.2, 3000);
        player.StopPlaying();
        QCOMPARE(player.State(), 0);
        const double stoppedAt = player.Position();
        QVERIFY(stoppedAt > 0.2);
        QTest::qWait(150);
        QCOMPARE(player.Position(), stoppedAt);
        player.Play();
        QCOMPARE(player.State(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > stoppedAt + 0.05, 3000);
    }

    void stopGivesTheSoundStreamBackAndPlayResumes()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(secondTrack_);
        player.setVolume(-1200);
        player.Play();
        QVERIFY(player.HoldsSoundStream());
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > 0.3, 3000);
        player.StopPlaying();
        QVERIFY(!player.HoldsSoundStream());
        const double stoppedAt = player.Position();
        QVERIFY(stoppedAt > 0.3 && stoppedAt < 1.0);
        QVERIFY(std::abs(player.duration() - 1.0) < 0.02);
        QCOMPARE(player.State(), 0);

        player.Play();
        QVERIFY(player.HoldsSoundStream());
        QCOMPARE(player.State(), 1);
        QCOMPARE(player.Volume(), -1200);
        // Resumed where it stopped, not from the start.
        QVERIFY(player.Position() >= stoppedAt - 0.02);
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > stoppedAt + 0.1, 3000);
    }

    void stoppedAfterTheEndStillReadsTheDuration()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(shortTrack_);
        QVERIFY(playToEnd(player));
        player.StopPlaying();
        QVERIFY(!player.HoldsSoundStream());
        QCOMPARE(player.Position(), player.duration());
        QVERIFY(player.duration() > 0.0);
        bool endedAgain = false;
        player.setEndOfStreamHandler([&] { endedAgain = true; });
        player.Pause();
        QCOMPARE(player.State(), 2);
        QCOMPARE(player.Position(), player.duration());
        QTest::qWait(100);
        QVERIFY(!endedAgain);
        player.Play();
        QVERIFY(player.Position() < 0.15);
        QTRY_VERIFY_WITH_TIMEOUT(endedAgain, 3000);
    }

    void positionSetWhileStoppedIsWherePlayStarts()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(secondTrack_);
        player.Play();
        player.StopPlaying();
        player.setPosition(0.6);
        QCOMPARE(player.Position(), 0.6);
        QVERIFY(!player.HoldsSoundStream());
        player.Play();
        QVERIFY(player.Position() >= 0.58);
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > 0.7, 3000);
    }

    void endReadsExactlyTheDurationAndPlayRestarts()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(shortTrack_);
        QVERIFY(playToEnd(player));
        QVERIFY(player.duration() > 0.0);
        QCOMPARE(player.Position(), player.duration());

        player.Play();
        QVERIFY(player.Position() < 0.15);
        QCOMPARE(player.State(), 1);
        QVERIFY(playToEnd(player));
        QCOMPARE(player.Position(), player.duration());
    }

    void endOfStreamIsSeenWithoutAnyCall()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(shortTrack_);
        bool ended = false;
        player.setEndOfStreamHandler([&] { ended = true; });
        QElapsedTimer clock;
        clock.start();
        player.Play();
        // Nothing asks the player anything meanwhile: the bus watch alone reports the end.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 3000);
        QVERIFY(clock.elapsed() >= 250);
    }

    void positionClamping()
    {
        clsMusic player(realTimePlayers);
        player.setFileName(secondTrack_);
        player.setPosition(0.5);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(player.Position() - 0.5) < 0.02, 2000);
        player.setPosition(-5.0);
        QTRY_COMPARE_WITH_TIMEOUT(player.Position(), 0.0, 2000);
        player.Play();
        player.setPosition(99.0);
        QTRY_COMPARE_WITH_TIMEOUT(player.Position(), player.duration(), 3000);
    }

    void keptSettingsReachTheSound_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("balance");
        QTest::addColumn<double>("leftGain");
        QTest::addColumn<double>("rightGain");
        QTest::newRow("full, centre") << 0 << 0 << 1.0 << 1.0;
        QTest::newRow("-20 dB") << -2000 << 0 << 0.1 << 0.1;
        QTest::newRow("silence") << -10000 << 0 << 0.0 << 0.0;
        QTest::newRow("left only") << 0 << -10000 << 1.0 << 0.0;
        QTest::newRow("right only") << 0 << 10000 << 0.0 << 1.0;
    }

    // Volume and balance given before the first file reach the samples of every file loaded
    // afterwards.
    void keptSettingsReachTheSound()
    {
        QFETCH(int, volume);
        QFETCH(int, balance);
        QFETCH(double, leftGain);
        QFETCH(double, rightGain);
        const QString recording = path(QStringLiteral("recording.raw"));
        const QString sink = QStringLiteral("audioconvert ! audio/x-raw,format=S16LE,channels=2 ! "
                                            "filesink sync=false location=%1")
                                 .arg(recording);
        // The unchanged tone as recorded at full volume, centred.
        int reference = 0;
        {
            clsMusic player(GstMediaPlayers(sink));
            player.setFileName(shortTrack_);
            QVERIFY(playToEnd(player));
        }
        {
            QFile file(recording);
            QVERIFY(file.open(QIODevice::ReadOnly));
            reference = channelPeaks(file.readAll()).first;
        }
        QVERIFY(reference > 1000);

        clsMusic player(GstMediaPlayers(sink));
        player.setVolume(volume);
        player.setBalance(balance);
        player.setFileName(shortTrack_);
        QCOMPARE(player.Volume(), volume);
        QCOMPARE(player.Balance(), balance);
        QVERIFY(playToEnd(player));
        player.setFileName(QString()); // closes the recording
        QFile file(recording);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto [left, right] = channelPeaks(file.readAll());
        QVERIFY2(std::abs(left - leftGain * reference) <= 0.02 * reference + 2,
                 qPrintable(QStringLiteral("left %1 of %2").arg(left).arg(reference)));
        QVERIFY2(std::abs(right - rightGain * reference) <= 0.02 * reference + 2,
                 qPrintable(QStringLiteral("right %1 of %2").arg(right).arg(reference)));
    }

    // Made ready ahead of its first file (with the file likely to be played first, whatever
    // that is, or none), the player has loaded nothing. Its first file then loads stopped at
    // its start and plays all of it, at the volume and balance set; a file that cannot be
    // played still fails, and the one after it plays.
    void madeReadyAheadOfTheFirstFile_data()
    {
        QTest::addColumn<QString>("likely");
        QTest::newRow("a track") << "second.flac";
        QTest::newRow("text named .flac") << "prepare-text.flac";
        QTest::newRow("FIFO") << "prepare-fifo.flac";
        QTest::newRow("missing") << "prepare-missing.flac";
        QTest::newRow("none") << "";
    }

    void madeReadyAheadOfTheFirstFile()
    {
        QFETCH(QString, likely);
        const QString text = path(QStringLiteral("prepare-text.flac"));
        if (!QFile::exists(text)) {
            QVERIFY(flac_fixture::makeText(text));
            QVERIFY(flac_fixture::makeFifo(path(QStringLiteral("prepare-fifo.flac"))));
        }
        const QString recording = path(QStringLiteral("prepared.raw"));
        const QString sink = QStringLiteral("audioconvert ! audio/x-raw,format=S16LE,channels=2 ! "
                                            "filesink sync=false location=%1")
                                 .arg(recording);
        const auto recorded = [&recording] {
            QFile file(recording);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        {
            clsMusic reference(GstMediaPlayers(sink));
            reference.setFileName(shortTrack_);
            QVERIFY(playToEnd(reference));
        }
        const QByteArray unchanged = recorded();
        const int fullPeak = channelPeaks(unchanged).first;
        QVERIFY(fullPeak > 1000);

        clsMusic player(GstMediaPlayers(sink));
        player.setVolume(-2000); // a tenth
        player.setBalance(10000);
        player.Prepare(likely.isEmpty() ? QString() : path(likely));
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.duration(), 0.0);
        QVERIFY(!player.HasAudio());
        QVERIFY(!player.PlaybackFailed());

        player.setFileName(shortTrack_);
        QVERIFY(player.HasAudio());
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.Position(), 0.0);
        QVERIFY(std::abs(player.duration() - 0.3) < 0.02);
        QVERIFY(playToEnd(player));
        player.setFileName(QString()); // closes the recording
        const QByteArray sound = recorded();
        QCOMPARE(sound.size(), unchanged.size());
        const auto [left, right] = channelPeaks(sound);
        QVERIFY2(left <= 2, qPrintable(QString::number(left)));
        QVERIFY2(std::abs(right - 0.1 * fullPeak) <= 0.02 * fullPeak + 2,
                 qPrintable(QStringLiteral("right %1 of %2").arg(right).arg(fullPeak)));

        player.setFileName(text);
        QVERIFY(player.PlaybackFailed());
        player.setFileName(secondTrack_);
        QVERIFY(!player.PlaybackFailed());
        QVERIFY(playToEnd(player));
    }

    void speedIsKeptForTheNextFile()
    {
        clsMusic player(realTimePlayers);
        player.setSpeed(2.0);
        player.setFileName(secondTrack_);
        QCOMPARE(player.Speed(), 2.0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(playToEnd(player));
        // One second of sound at double speed.
        QVERIFY2(clock.elapsed() < 800, qPrintable(QString::number(clock.elapsed())));
    }

    void unrenderableFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("zero bytes") << "empty";
        QTest::newRow("text named .flac") << "text";
        QTest::newRow("cut inside the header") << "truncated";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
    }

    void unrenderableFiles()
    {
        QFETCH(QString, kind);
        const QString file = path(kind + QStringLiteral(".flac"));
        QFile::remove(file);
        if (kind == QLatin1String("empty")) {
            QVERIFY(flac_fixture::makeEmpty(file));
        } else if (kind == QLatin1String("text")) {
            QVERIFY(flac_fixture::makeText(file));
        } else if (kind == QLatin1String("truncated")) {
            QVERIFY(flac_fixture::makeTruncatedFlac(file, 20));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(flac_fixture::makeFifo(file));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir_.path()).mkpath(kind + QStringLiteral(".flac")));
        }
        clsMusic player(realTimePlayers);
        int ends = 0;
        player.setEndOfStreamHandler([&ends] { ++ends; });
        player.setFileName(secondTrack_);
        player.Play();
        QVERIFY(!player.PlaybackFailed());
        QElapsedTimer clock;
        clock.start();
        player.setFileName(file);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(player.FileName(), file);
        QVERIFY(!player.HasAudio());
        QVERIFY(!player.HasVideo());
        QCOMPARE(player.duration(), 0.0);
        // It cannot be played: that counts as its end, told once, from the event loop.
        QVERIFY(player.PlaybackFailed());
        QCOMPARE(ends, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 2000);
        player.Play();
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.Position(), 0.0);
        QCOMPARE(player.Volume(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(ends, 1);
        // The object stays usable.
        player.setFileName(shortTrack_);
        QVERIFY(!player.PlaybackFailed());
        QVERIFY(player.HasAudio());
        QVERIFY(playToEnd(player));
        QVERIFY(!player.PlaybackFailed());
    }

    // A stream that stops on an error while it plays (here the sink cannot write a sample)
    // counts as ended, and the player stops running.
    void streamErrorWhilePlayingCountsAsAFailedEnd()
    {
        clsMusic player(GstMediaPlayers(
            QStringLiteral("audioconvert ! filesink buffer-mode=unbuffered location=/dev/full")));
        int ends = 0;
        QList<bool> running;
        player.setEndOfStreamHandler([&ends] { ++ends; });
        player.setRunningHandler([&running](bool on) { running.append(on); });
        player.setFileName(secondTrack_);
        QVERIFY(player.HasAudio());
        QVERIFY(!player.PlaybackFailed());
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 5000);
        QVERIFY(player.PlaybackFailed());
        QCOMPARE(running.last(), false);
        QCoreApplication::processEvents();
        QCOMPARE(ends, 1);
    }

    // Without an owner window the video is decoded but not shown; its size is known.
    void videoWithoutOwnerWindow()
    {
        const QString clip = path(QStringLiteral("clip.avi"));
        QVERIFY(flac_fixture::makeVideoClip(clip, 160, 120));
        clsMusic player(realTimePlayers);
        QCOMPARE(player.Window(), quintptr(0));
        player.setFileName(clip);
        QVERIFY(player.HasVideo());
        QVERIFY(!player.HasAudio());
        QCOMPARE(player.Width(), 160);
        QCOMPARE(player.Height(), 120);
        QCOMPARE(player.State(), 0);
        player.setPosition(0.5);
        QCOMPARE(player.State(), 0);
        QVERIFY(std::abs(player.Position() - 0.5) < 0.11);
    }

    // A file cut in the middle of its audio plays what it holds; its end still reads as the
    // duration the header promised, so the poll moves on.
    void fileCutInItsAudioEndsAtItsDuration()
    {
        const QString file = path(QStringLiteral("cut.flac"));
        QVERIFY(flac_fixture::makeTruncatedFlac(file, 8000, {.durationMs = 1000}));
        clsMusic player(realTimePlayers);
        player.setFileName(file);
        QVERIFY(player.HasAudio());
        QVERIFY(playToEnd(player));
        QVERIFY(player.duration() > 0.0);
        QCOMPARE(player.Position(), player.duration());
    }
};

QTEST_MAIN(TestClsMusic)
#include "tst_cls_music.moc"
