// The media player object over the engine it is given: when the engine is made, what it is
// made with, and what the object answers without one. No pipeline is built.
#include "playback/cls_music.h"
#include "support/fake_media_player.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes fake engines and keeps count of them and of the settings they were given.
struct Engines {
    int made = 0;
    bool refuse = false;
    FakeMediaPlayer *last = nullptr;

    MediaPlayerFactory factory()
    {
        return [this](const PlayerSettings &settings) -> std::unique_ptr<MediaPlayer> {
            ++made;
            if (refuse) {
                return nullptr;
            }
            auto fake = std::make_unique<FakeMediaPlayer>(settings, QHash<QString, double>{});
            last = fake.get();
            return fake;
        };
    }
};

} // namespace

class ClsMusicSeamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Made ready ahead of the first file, the object makes its engine then and has it make
    // ready with the file given; it still answers as with nothing loaded, and the first file
    // loads on that same engine, with what was set before and after.
    void engineMadeReadyAheadOfTheFirstFile()
    {
        Engines engines;
        clsMusic player(engines.factory());
        player.setVolume(-700);
        player.Prepare(QStringLiteral("/music/likely.flac"));
        QCOMPARE(engines.made, 1);
        FakeMediaPlayer *const engine = engines.last;
        QCOMPARE(engine->prepared(), QStringList{QStringLiteral("/music/likely.flac")});
        QCOMPARE(engine->loads(), 0);
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.duration(), 0.0);
        QCOMPARE(player.FileName(), QString());
        QVERIFY(!player.HasAudio());
        QVERIFY(!player.PlaybackFailed());
        player.setBalance(3000);

        player.setFileName(QStringLiteral("/music/a.flac"));
        player.Play();
        QCOMPARE(engines.made, 1);
        QCOMPARE(engine->loads(), 1);
        QCOMPARE(engine->settings().volume, -700);
        QCOMPARE(engine->settings().balance, 3000);
        QCOMPARE(player.State(), 1);
    }

    // Without an engine (none can be made), making ready is harmless, and a file given later
    // fails as it does without one.
    void madeReadyWithoutAnEngine()
    {
        Engines engines;
        engines.refuse = true;
        clsMusic player(engines.factory());
        player.Prepare(QStringLiteral("/music/likely.flac"));
        QCOMPARE(player.State(), 0);
        QVERIFY(!player.PlaybackFailed());
        bool ended = false;
        player.setEndOfStreamHandler([&] { ended = true; });
        player.setFileName(QStringLiteral("/music/a.flac"));
        QVERIFY(player.PlaybackFailed());
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 2000));
    }

    // What is set before the first file is kept by the object, and the engine made with the
    // first file plays with it; later files use the same engine.
    void engineMadeWithTheFirstFile()
    {
        Engines engines;
        clsMusic player(engines.factory());
        player.setVolume(500);
        player.setBalance(-12000);
        player.setSpeed(0.05);
        player.setWindow(77);
        player.Play();
        QCOMPARE(player.State(), 0);
        QCOMPARE(engines.made, 0);
        QCOMPARE(player.Window(), quintptr(77));

        player.setFileName(QStringLiteral("/music/a.flac"));
        QCOMPARE(engines.made, 1);
        const PlayerSettings &given = engines.last->settings();
        QCOMPARE(given.volume, 0);
        QCOMPARE(given.balance, -10000);
        QCOMPARE(given.rate, 0.1);
        QCOMPARE(given.window, quintptr(77));
        QCOMPARE(player.Volume(), 0);
        QCOMPARE(player.Balance(), -10000);
        QCOMPARE(player.Speed(), 0.1);

        // One place holds each value: what is set now is what the engine reads.
        player.setVolume(-1500);
        QCOMPARE(given.volume, -1500);
        QCOMPARE(player.Volume(), -1500);
        player.setFileName(QStringLiteral("/music/b.flac"));
        QCOMPARE(engines.made, 1);
        QCOMPARE(player.FileName(), QStringLiteral("/music/b.flac"));
    }

    // A file handed over ahead reaches the engine; the object tells when it was taken and when
    // it is heard, and from then on FileName is the file heard. Before the first file there is
    // no engine to hand it to.
    void fileHandedOverAhead()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.flac"));
        const QString second = dir.filePath(QStringLiteral("b.flac"));
        QVERIFY(MakeStandInTrack(first) && MakeStandInTrack(second));
        Engines engines;
        clsMusic player(engines.factory());
        player.setNextFile(second);
        QCOMPARE(engines.made, 0);
        QStringList words;
        player.setNextTakenHandler(
            [&](const QString &path) { words.append(QStringLiteral("taken ") + path); });
        player.setTrackStartedHandler([&](const QString &path) {
            words.append(QStringLiteral("heard ") + path + QStringLiteral(" as ") +
                         player.FileName());
        });
        player.setFileName(first);
        player.Play();
        player.setNextFile(second);
        QCOMPARE(engines.last->nextFile(), second);
        QVERIFY(engines.last->takeNextFile());
        QCOMPARE(player.FileName(), first);
        engines.last->finishTrack();
        QCOMPARE(words, (QStringList{QStringLiteral("taken ") + second,
                                     QStringLiteral("heard ") + second + QStringLiteral(" as ") +
                                         second}));
        QCOMPARE(player.FileName(), second);
        QCOMPARE(player.State(), 1);
        // A new file drops what was handed over.
        player.setNextFile(first);
        player.setFileName(first);
        QCOMPARE(engines.last->nextFile(), QString());
    }

    // The rules the object keeps whatever the engine: Play from the very end restarts, and
    // positions are clamped to the track before the engine sees them.
    void playFromTheEndRestartsAndPositionsAreClamped()
    {
        Engines engines;
        clsMusic player(engines.factory());
        player.setFileName(QStringLiteral("/music/a.flac"));
        player.Play();
        engines.last->finishTrack();
        QCOMPARE(player.Position(), player.duration());
        player.Play();
        QCOMPARE(player.Position(), 0.0);
        QCOMPARE(player.State(), 1);
        player.setPosition(-3.0);
        QCOMPARE(player.Position(), 0.0);
        player.setPosition(99.0);
        QCOMPARE(player.Position(), FakeMediaPlayer::defaultLength);
    }

    void runningCalls()
    {
        Engines engines;
        clsMusic player(engines.factory());
        QList<bool> running;
        player.setRunningHandler([&](bool isRunning) { running.append(isRunning); });
        player.setFileName(QStringLiteral("/music/a.flac"));
        player.Play();
        player.Pause();
        player.Play();
        player.StopPlaying();
        QCOMPARE(running, (QList<bool>{false, true, false, true, false}));
    }

    // No engine can be made (the media module is missing): the file is taken, nothing renders,
    // and every member stays harmless.
    void withoutAnEngine()
    {
        Engines engines;
        engines.refuse = true;
        clsMusic player(engines.factory());
        QList<bool> running;
        player.setRunningHandler([&](bool isRunning) { running.append(isRunning); });
        player.setVolume(-500);
        player.setFileName(QStringLiteral("/music/a.flac"));
        QCOMPARE(player.FileName(), QStringLiteral("/music/a.flac"));
        player.Play();
        player.Pause();
        player.StopPlaying();
        player.setPosition(2.0);
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.Position(), 0.0);
        QCOMPARE(player.duration(), 0.0);
        QCOMPARE(player.Volume(), 0);
        QCOMPARE(player.Speed(), 0.0);
        QVERIFY(!player.HasAudio());
        QVERIFY(!player.HoldsSoundStream());
        QCOMPARE(running, QList<bool>{false});
    }
};

QTEST_MAIN(ClsMusicSeamTest)
#include "tst_cls_music_seam.moc"
