// The transport's commands and the end-of-track check, without a window: a fake list and the
// fake media player, the tests moving the tracks on themselves.
#include "playback/cls_music.h"
#include "playback/track_choice.h"
#include "playback/transport.h"
#include "support/fake_media_player.h"
#include "support/flac_fixture.h"
#include "support/transport_harness.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString startCaption = QStringLiteral("Start Playing (Ctrl+Shift+X)");
const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");
const QString pauseCaption = QStringLiteral("Pause (Ctrl+Shift+C)");
const QString resumeCaption = QStringLiteral("Resume (Ctrl+Shift+C)");

struct Window : TransportHarness {
    explicit Window(const QStringList &entries, bool inOrder = true)
        : TransportHarness(entries, inOrder ? PlayOrder::InOrder : PlayOrder::Random)
    {
    }
};

} // namespace

class TestTransport : public QObject {
    Q_OBJECT

private:
    StandInTracks standIns_;
    const QStringList &tracks_ = standIns_.tracks;
    const QString &longTrack_ = standIns_.longTrack;

private Q_SLOTS:
    void initTestCase() { QVERIFY(standIns_.make()); }

    // Every transport of this suite plays on the fake player: nothing builds a pipeline.
    void cleanupTestCase() { QVERIFY(!MediaFrameworkStarted()); }

    // Made ready for its first track ahead of any command (once the window is up): the media
    // player object makes its engine then, and shows it the track a first start is likely to
    // play: the current entry, else the first. Nothing is loaded or played, no box is shown,
    // and the first start plays on that same engine.
    void madeReadyForTheFirstTrack_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("shown"); // 0: none
        QTest::newRow("the current entry") << 3 << 2 << 2;
        QTest::newRow("none current: the first") << 3 << 0 << 1;
        QTest::newRow("an empty list") << 0 << 0 << 0;
    }

    void madeReadyForTheFirstTrack()
    {
        QFETCH(int, entries);
        QFETCH(int, selection);
        QFETCH(int, shown);
        Window w(tracks_.mid(0, entries));
        if (selection == 0) {
            w.list.ClearSelection();
        } else {
            w.list.Select(selection);
        }
        QVERIFY(w.fakePlayer() == nullptr);
        w.transport.PrepareToPlay();
        QVERIFY(w.fakePlayer() != nullptr);
        QCOMPARE(w.fake().prepared(), QStringList{shown != 0 ? tracks_[shown - 1] : QString()});
        QCOMPARE(w.fake().loads(), 0);
        QCOMPARE(w.player().FileName(), QString());
        QCOMPARE(w.player().State(), 0);
        QCOMPARE(w.selected(), selection);
        QCOMPARE(w.messages.shown.size(), 0);
        FakeMediaPlayer *const engine = w.fakePlayer();
        if (selection != 0) {
            w.transport.StartStop();
            QCOMPARE(w.player().State(), 1);
            QCOMPARE(w.fakePlayer(), engine);
            QCOMPARE(w.fake().loads(), 1);
        }
    }

    // Once the program ends, nothing is made ready any more.
    void nothingMadeReadyAfterTheEnd()
    {
        Window w(tracks_);
        w.transport.Halt();
        w.transport.PrepareToPlay();
        QVERIFY(w.fakePlayer() == nullptr);
    }

    void startWithEmptyList()
    {
        Window w({});
        w.transport.StartStop();
        QCOMPARE(w.messages.texts(), QStringList{QStringLiteral("No files added.")});
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QVERIFY(!w.transport.IsPlaying());
        w.transport.StartStop();
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        QCOMPARE(w.messages.shown.size(), 1);
    }

    void pauseWhileIdle()
    {
        Window w({longTrack_});
        w.transport.PauseResume();
        QCOMPARE(w.messages.texts(), QStringList{QStringLiteral("Please start playing first.")});
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        QCOMPARE(w.player().State(), 0);
    }

    // Idle -> Playing -> Paused -> Playing -> Paused -> Idle, with the player following.
    void stateTable()
    {
        Window w({longTrack_, tracks_[0]});
        w.transport.StartStop();
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QVERIFY(w.transport.IsPlaying());
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.selected(), 1);

        w.fake().advance(0.2);
        QVERIFY(w.player().Position() > 0.1);
        w.transport.PauseResume();
        QCOMPARE(w.captions(), (QStringList{stopCaption, resumeCaption}));
        QCOMPARE(w.player().State(), 2);

        w.transport.PauseResume();
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QCOMPARE(w.player().State(), 1);

        w.transport.PauseResume();
        w.transport.StartStop();
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        QVERIFY(!w.transport.IsPlaying());
        QCOMPARE(w.player().State(), 0);
        const double stoppedAt = w.player().Position();
        QVERIFY(stoppedAt > 0.1);
        // Stopped in the middle: a tick of the poll does nothing.
        w.transport.tmrTimer_Timer();
        QCOMPARE(w.selected(), 1);
        QCOMPARE(w.player().Position(), stoppedAt);
        QCOMPARE(w.messages.shown.size(), 0);
    }

    void previousAndNextFromEveryState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("played");
        QTest::newRow("next while idle") << "idle" << true << 2;
        QTest::newRow("next while playing") << "playing" << true << 2;
        QTest::newRow("next while paused") << "paused" << true << 2;
        QTest::newRow("previous while paused") << "paused" << false << 3;
        QTest::newRow("previous while stopped") << "stopped" << false << 3;
    }

    void previousAndNextFromEveryState()
    {
        QFETCH(QString, state);
        QFETCH(bool, next);
        QFETCH(int, played);
        Window w({longTrack_, tracks_[1], tracks_[2]});
        if (state != QLatin1String("idle")) {
            w.transport.StartStop();
        }
        if (state == QLatin1String("paused")) {
            w.transport.PauseResume();
        } else if (state == QLatin1String("stopped")) {
            w.transport.StartStop();
        }
        if (next) {
            w.transport.Next();
        } else {
            w.transport.Previous();
        }
        QCOMPARE(w.selected(), played);
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QCOMPARE(w.player().FileName(), w.list.SelectedText());
        QCOMPARE(w.player().State(), 1);
        QVERIFY(w.transport.IsPlaying());
        QCOMPARE(w.messages.shown.size(), 0);
    }

    // The poll started a track after a stop at the very end: start asks to stop first, and
    // next leads out of it.
    void startCaptionWhilePlaying()
    {
        Window w({tracks_[0], tracks_[1]});
        w.transport.setIsPlaying(true);
        w.transport.StartStop();
        QCOMPARE(w.messages.texts(), QStringList{QStringLiteral("Please stop playing first.")});
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        w.transport.Next();
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
    }

    // Continuous play in list order, wrapping from the last entry to the first. The poll is
    // slowed down to an hour, so only the end of the stream itself can move playback on.
    void tracksFollowOneAnotherAtTheEndOfStream()
    {
        Window w(tracks_);
        w.transport.PollTimer()->setInterval(3600 * 1000);
        w.transport.StartStop();
        QCOMPARE(w.selected(), 1);
        for (int expected : {2, 3, 1, 2}) {
            w.fake().finishTrack();
            QCOMPARE(w.selected(), expected);
            QCOMPARE(w.player().FileName(), tracks_.at(expected - 1));
            QCOMPARE(w.player().State(), 1);
        }
        QCOMPARE(w.messages.shown.size(), 0);
    }

    // The same with the poll alone: a player whose end is only found by reading it (and that
    // takes no file ahead).
    void thePollMovesOnAtTheEnd()
    {
        Window w({tracks_[0], tracks_[1]});
        w.fakeTakesNextFiles = false;
        w.transport.StartStop();
        w.player().setEndOfStreamHandler({});
        w.transport.PollTimer()->stop();
        w.fake().finishTrack();
        QCOMPARE(w.player().Position(), w.player().duration());
        QCOMPARE(w.selected(), 1);
        w.transport.tmrTimer_Timer();
        QCOMPARE(w.selected(), 2);
        QCOMPARE(w.player().FileName(), tracks_[1]);
    }

    // A paused track whose position is at its end counts as ended too.
    void pausedAtTheEndCountsAsEnded()
    {
        Window w({tracks_[0], tracks_[1]});
        w.fakeTakesNextFiles = false;
        w.transport.StartStop();
        w.player().setEndOfStreamHandler({});
        w.transport.PollTimer()->stop();
        w.fake().finishTrack();
        QCOMPARE(w.player().Position(), w.player().duration());
        w.transport.PauseResume();
        w.transport.tmrTimer_Timer();
        QCOMPARE(w.selected(), 2);
    }

    // At the end of the last track the next file is gone: one message, not one per tick, and
    // the player moves on from it to the next track that plays.
    void oneMessageWhileTheNextFileIsMissing()
    {
        QTemporaryDir files;
        const QString doomed = files.filePath(QStringLiteral("doomed.flac"));
        QVERIFY(MakeStandInTrack(doomed));
        Window w({tracks_[0], doomed});
        w.transport.PollTimer()->setInterval(3600 *
                                             1000); // only the end of the stream and our ticks
        QVERIFY(QFile::remove(doomed));
        int ticksDuringTheBox = 0;
        int selectedDuringTheBox = 0;
        w.messages.onShow = [&](const MessageRequest &) {
            selectedDuringTheBox = w.selected();
            // A modal box lets the poll tick meanwhile.
            for (int i = 0; i < 3; ++i) {
                w.transport.tmrTimer_Timer();
                ++ticksDuringTheBox;
            }
        };
        w.transport.StartStop();
        w.fake().finishTrack();
        QCOMPARE(w.messages.shown.size(), 1);
        QCOMPARE(ticksDuringTheBox, 3);
        QCOMPARE(selectedDuringTheBox, 2);
        QCOMPARE(w.messages.texts(), QStringList{QStringLiteral("File selected does not exists.")});
        QTRY_COMPARE_WITH_TIMEOUT(w.selected(), 1, 3000);
        QCOMPARE(w.player().FileName(), tracks_[0]);
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QCOMPARE(w.messages.shown.size(), 1);
    }

    // A choice at the end of a track that fails and would fail again shows its box once; the
    // player then stops as the stop button stops it, and asks nothing more.
    void failedChoiceAtTheEndShowsItsBoxOnceAndStops_data()
    {
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<bool>("clearTheList");
        QTest::addColumn<QString>("message");
        QTest::newRow("list cleared while a track plays")
            << true << true << QStringLiteral("No files added.");
        QTest::newRow("the one entry, at random, deleted while it plays")
            << false << false << QStringLiteral("File selected does not exists.");
    }

    void failedChoiceAtTheEndShowsItsBoxOnceAndStops()
    {
        QFETCH(bool, inOrder);
        QFETCH(bool, clearTheList);
        QFETCH(QString, message);
        QTemporaryDir files;
        const QString track = files.filePath(QStringLiteral("only.flac"));
        QVERIFY(MakeStandInTrack(track));
        Window w({track}, inOrder);
        w.transport.StartStop();
        QCOMPARE(w.player().State(), 1);
        if (clearTheList) {
            w.list.Clear();
            QCOMPARE(w.list.Count(), 0);
        } else {
            QVERIFY(QFile::remove(track));
        }
        w.fake().finishTrack();
        QCOMPARE(w.messages.shown.size(), 1);
        QCOMPARE(w.messages.texts(), QStringList{message});
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        QVERIFY(!w.transport.IsPlaying());
        QCOMPARE(w.player().State(), 0);
        // The poll goes on as it does after a stop: nothing more is asked.
        QTest::qWait(2000);
        QCOMPARE(w.messages.shown.size(), 1);
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        // Start plays again from the stopped state.
        if (!clearTheList) {
            QVERIFY(MakeStandInTrack(track));
        } else {
            w.list.Add(track);
        }
        w.transport.StartStop();
        QCOMPARE(w.player().FileName(), track);
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
    }

    // The poll can see the end of a track before the player's own word of it arrives: once
    // the failed choice has stopped the player, that word asks nothing more.
    void endSeenByThePollBeforeThePlayersWord()
    {
        QTemporaryDir files;
        const QString track = files.filePath(QStringLiteral("only.flac"));
        QVERIFY(MakeStandInTrack(track));
        Window w({track}, false);
        w.transport.StartStop();
        QVERIFY(QFile::remove(track));
        // The track has played to its end, and the player has not said so yet.
        w.fake().advance(FakeMediaPlayer::defaultLength);
        QCOMPARE(w.player().Position(), w.player().duration());
        w.transport.tmrTimer_Timer();
        QCOMPARE(w.messages.texts(), QStringList{QStringLiteral("File selected does not exists.")});
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        // Now its word of the end arrives.
        w.fake().finishTrack();
        QCoreApplication::processEvents();
        QCOMPARE(w.messages.shown.size(), 1);
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
    }

    // When no entry can be played, the player tries each once (one pass), then stops as the
    // stop button stops it: no box, no further tries.
    void noEntryCanBePlayedStopsAfterOnePass_data()
    {
        QTest::addColumn<bool>("inOrder");
        QTest::newRow("in order") << true;
        QTest::newRow("at random") << false;
    }

    void noEntryCanBePlayedStopsAfterOnePass()
    {
        QFETCH(bool, inOrder);
        QTemporaryDir files;
        QStringList broken;
        for (const QString &kind : {QStringLiteral("empty"), QStringLiteral("text"),
                                    QStringLiteral("cut inside the header")}) {
            broken.append(files.filePath(kind + QStringLiteral(".flac")));
            QVERIFY(MakeStandInTrack(broken.last()));
        }
        Window w(broken, inOrder);
        for (const QString &path : broken) {
            w.trackLengths.insert(path, 0.0); // the player cannot render it
        }
        // At random the draws give each entry once: entries 2, 3, then 1.
        w.clock.uniforms = QQueue<double>({0.5, 0.9, 0.1});
        w.transport.StartStop();
        QTRY_COMPARE_WITH_TIMEOUT(w.captions(), (QStringList{startCaption, pauseCaption}), 3000);
        QVERIFY(!w.transport.IsPlaying());
        QCOMPARE(w.messages.shown.size(), 0);
        // Every choice reseeds the generator first, and a random one once more.
        const qsizetype seedsPerChoice = inOrder ? 1 : 2;
        QCOMPARE(w.clock.seeds.size(), 3 * seedsPerChoice);
        if (inOrder) {
            QCOMPARE(w.selected(), 3);
        }
        // It stays stopped.
        QTest::qWait(1000);
        QCOMPARE(w.clock.seeds.size(), 3 * seedsPerChoice);
        QCOMPARE(w.captions(), (QStringList{startCaption, pauseCaption}));
        QVERIFY(!w.transport.PollTimer()->isActive());
    }

    // The end of a track chooses again until a track plays, or until every entry of the list
    // has failed since one last played: a random draw that gives a failed entry again does not
    // bring the stop nearer. The draws are scripted; the entries tried are the selections.
    void stopsOnlyOnceEveryEntryHasFailed_data()
    {
        QTest::addColumn<int>("order");
        // "good" plays; "broken" cannot be rendered; "missing" is not there; "again" is the
        // file of the entry before it, listed a second time.
        QTest::addColumn<QStringList>("kinds");
        // The entries the draws give: first the choice made ahead while the first track
        // plays (when one plays), then the choices at the ends.
        QTest::addColumn<QList<int>>("draws");
        QTest::addColumn<QList<int>>("tried");
        QTest::addColumn<bool>("playsAgain");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("loads");
        const QStringList brokenAround{"good", "broken", "broken", "broken"};
        const QStringList missingAround{"good", "missing", "missing", "missing"};
        QTest::newRow("at random, broken files drawn again before the one that plays")
            << int(PlayOrder::Random) << brokenAround << QList<int>{2, 2, 3, 2, 3, 1}
            << QList<int>{2, 3, 2, 3, 1} << true << 0 << 6;
        QTest::newRow("at random, missing files drawn again before the one that plays")
            << int(PlayOrder::Random) << missingAround << QList<int>{2, 2, 3, 2, 3, 1}
            << QList<int>{2, 3, 2, 3, 1} << true << 4 << 2;
        QTest::newRow("at random, nothing plays: each entry is tried before the stop")
            << int(PlayOrder::Random) << QStringList{"broken", "broken", "broken"}
            << QList<int>{2, 1, 2, 3} << QList<int>{2, 1, 2, 3} << false << 0 << 5;
        QTest::newRow("at random, a file listed twice has failed for both entries")
            << int(PlayOrder::Random) << QStringList{"broken", "again", "broken"} << QList<int>{3}
            << QList<int>{3} << false << 0 << 2;
        QTest::newRow("in order, the broken files once each, then the one that plays")
            << int(PlayOrder::InOrder) << brokenAround << QList<int>{} << QList<int>{2, 3, 4, 1}
            << true << 0 << 5;
        QTest::newRow("neither order: the selected entry that cannot be played, once")
            << int(PlayOrder::Neither) << QStringList{"broken", "good"} << QList<int>{}
            << QList<int>{} << false << 0 << 1;
    }

    void stopsOnlyOnceEveryEntryHasFailed()
    {
        QFETCH(int, order);
        QFETCH(QStringList, kinds);
        QFETCH(QList<int>, draws);
        QFETCH(QList<int>, tried);
        QFETCH(bool, playsAgain);
        QFETCH(int, boxes);
        QFETCH(int, loads);
        QTemporaryDir files;
        QStringList entries;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            if (kinds[i] == QLatin1String("again")) {
                entries.append(entries.last());
                continue;
            }
            entries.append(files.filePath(QStringLiteral("%1-%2.flac").arg(i + 1).arg(kinds[i])));
            if (kinds[i] != QLatin1String("missing")) {
                QVERIFY(MakeStandInTrack(entries.last()));
            }
        }
        Window w(entries, PlayOrder(order) == PlayOrder::InOrder);
        if (PlayOrder(order) == PlayOrder::Neither) {
            w.order = PlayOrder::Neither;
        }
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            if (kinds[i] != QLatin1String("good") && kinds[i] != QLatin1String("missing")) {
                w.trackLengths.insert(entries[i], 0.0);
            }
        }
        for (int entry : draws) {
            w.clock.uniforms.enqueue((entry - 0.5) / double(entries.size()));
        }
        QList<int> &selections = w.list.selections;
        selections.clear();
        w.transport.setPickedIndex(1); // the first entry starts
        w.transport.StartStop();
        if (kinds.first() == QLatin1String("good")) {
            w.fake().finishTrack();
        }
        if (playsAgain) {
            QTRY_COMPARE_WITH_TIMEOUT(selections, tried, 3000);
            QCOMPARE(w.player().FileName(), entries.first());
            QCOMPARE(w.player().State(), 1);
            QVERIFY(w.transport.IsPlaying());
            QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(w.captions(), (QStringList{startCaption, pauseCaption}),
                                      3000);
            QCOMPARE(selections, tried);
            QVERIFY(!w.transport.IsPlaying());
            QCOMPARE(w.player().State(), 0);
        }
        QVERIFY(w.clock.uniforms.isEmpty());
        QCOMPARE(w.messages.texts(),
                 QStringList(boxes, QStringLiteral("File selected does not exists.")));
        QCOMPARE(w.fake().loads(), loads);
        // Nothing more is tried: the player's words and the next choice wait as posted events.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(selections, tried);
        QCOMPARE(w.messages.shown.size(), boxes);
    }

    // The poll ticks only while a track runs: a paused or stopped player is not woken ten
    // times a second, and resuming brings the ticks back.
    void pollTicksOnlyWhileRunning()
    {
        Window w({longTrack_});
        w.transport.StartStop();
        QVERIFY(w.transport.PollTimer()->isActive());
        w.transport.PauseResume(); // pause
        QCOMPARE(w.player().State(), 2);
        QVERIFY(!w.transport.PollTimer()->isActive());
        w.transport.PauseResume(); // resume
        QVERIFY(w.transport.PollTimer()->isActive());
        w.transport.StartStop(); // stop
        QCOMPARE(w.player().State(), 0);
        QVERIFY(!w.transport.PollTimer()->isActive());
        w.transport.Next(); // next starts again
        QCOMPARE(w.player().State(), 1);
        QVERIFY(w.transport.PollTimer()->isActive());
    }
};

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
