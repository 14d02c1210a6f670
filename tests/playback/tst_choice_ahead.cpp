// The track chosen ahead of the end of the current one and handed to the player, on a main
// window wired to fakes: it is the track that the end-of-track check chooses, by the same rules,
// and the window shows it once it is heard.
#include "app/form1.h"
#include "app/window_media_controls.h"
#include "desktop/controls.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "support/fake_media_player.h"
#include "support/form_harness.h"
#include "support/transport_window.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <utility>

namespace {

const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");
const QString pauseCaption = QStringLiteral("Pause (Ctrl+Shift+C)");

enum class Order { Random, InOrder, Neither };

struct Window : TransportWindow {
    Window(const QStringList &entries, Order order, bool takesNextFiles = true)
        : TransportWindow(FormHarness::Media::Fake, entries, order == Order::InOrder)
    {
        harness.fakeTakesNextFiles = takesNextFiles;
        if (order == Order::Neither) {
            SetOptionValue(form.Option1, false);
            SetOptionValue(form.Option2, false);
        }
    }

    [[nodiscard]] FakeMediaPlayer &fake() const
    {
        FakeMediaPlayer *made = harness.fakePlayer();
        if (made == nullptr) {
            qFatal("no file has been played yet");
        }
        return *made;
    }

    // The selected entry and the file playing, after each of a number of track ends.
    [[nodiscard]] QStringList playThrough(int ends)
    {
        QStringList heard{QStringLiteral("%1 %2").arg(selected()).arg(player().FileName())};
        for (int i = 0; i < ends; ++i) {
            fake().finishTrack();
            heard.append(QStringLiteral("%1 %2").arg(selected()).arg(player().FileName()));
        }
        return heard;
    }
};

} // namespace

class TestChoiceAhead : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList tracks_; // five stand-in tracks

    [[nodiscard]] QStringList entries(int count) const { return tracks_.mid(0, count); }

private Q_SLOTS:
    void initTestCase()
    {
        for (int i = 1; i <= 5; ++i) {
            tracks_.append(dir_.filePath(QStringLiteral("t%1.flac").arg(i)));
            QVERIFY(MakeStandInTrack(tracks_.last()));
        }
    }

    void cleanupTestCase() { QVERIFY(!MediaFrameworkStarted()); }

    // Track after track, the entries heard are those that the end-of-track check chooses at
    // each end by its rules (the scripted draws give them), and no track after the first is
    // loaded anew.
    void tracksHeardAreThoseTheEndChooses_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<double>>("uniforms");
        QTest::addColumn<QList<int>>("heard");
        const QList<double> none;
        QTest::newRow("in order, wrapping at the end")
            << 4 << int(Order::InOrder) << none << QList<int>{1, 2, 3, 4, 1, 2, 3};
        QTest::newRow("in order, one entry")
            << 1 << int(Order::InOrder) << none << QList<int>{1, 1, 1, 1};
        // 0.1 gives entry 1 of 5, 0.3 entry 2, 0.5 entry 3, 0.7 entry 4, 0.9 entry 5: a draw
        // of the entry played last is drawn again.
        QTest::newRow("at random")
            << 5 << int(Order::Random)
            << QList<double>{0.1, 0.1, 0.5, 0.5, 0.5, 0.9, 0.3, 0.3, 0.7, 0.0, 0.2}
            << QList<int>{1, 3, 5, 2, 4, 1, 2};
        QTest::newRow("at random, two entries")
            << 2 << int(Order::Random) << QList<double>{0.9, 0.9, 0.9, 0.1}
            << QList<int>{1, 2, 1, 2};
        QTest::newRow("at random, one entry")
            << 1 << int(Order::Random) << none << QList<int>{1, 1, 1, 1};
        QTest::newRow("neither order: the same entry again")
            << 3 << int(Order::Neither) << none << QList<int>{3, 3, 3, 3};
    }

    void tracksHeardAreThoseTheEndChooses()
    {
        QFETCH(int, count);
        QFETCH(int, order);
        QFETCH(QList<double>, uniforms);
        QFETCH(QList<int>, heard);
        Window w(entries(count), Order(order));
        w.form.ListView1->ListItems().Item(count).setSelected(true);
        w.form.transport().setPickedFromList(false);
        w.harness.clock.uniforms = QQueue<double>(uniforms);
        w.form.PushButton1_Click();
        QStringList expected;
        for (int entry : heard) {
            expected.append(QStringLiteral("%1 %2").arg(entry).arg(tracks_[entry - 1]));
        }
        QCOMPARE(w.playThrough(int(heard.size()) - 1), expected);
        QCOMPARE(w.fake().loads(), 1);
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // A player that takes nothing ahead: every end runs the end-of-track check, which plays
    // the same tracks.
    void withoutTakingAheadEveryEndChooses()
    {
        Window w(entries(3), Order::InOrder, false);
        w.form.PushButton1_Click();
        QStringList expected;
        for (int entry : {1, 2, 3, 1}) {
            expected.append(QStringLiteral("%1 %2").arg(entry).arg(tracks_[entry - 1]));
        }
        QCOMPARE(w.playThrough(3), expected);
        QCOMPARE(w.fake().loads(), 4);
    }

    // After the choice was made, something it went on changed before the end: the choice is
    // made again, and the end plays what the end-of-track check chooses then.
    void choiceMadeAgainAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("heard"); // the entry heard after the end
        QTest::addColumn<int>("file");  // the track it holds
        QTest::newRow("two entries swapped") << "swap" << 2 << 3;
        QTest::newRow("an entry added while the last plays") << "add" << 5 << 5;
        QTest::newRow("another entry selected") << "select" << 4 << 4;
        QTest::newRow("play order switched to random") << "random" << 3 << 3;
    }

    void choiceMadeAgainAfterAChange()
    {
        QFETCH(QString, change);
        QFETCH(int, heard);
        QFETCH(int, file);
        Window w(entries(change == QLatin1String("add") ? 4 : 5), Order::InOrder);
        if (change == QLatin1String("add")) {
            w.form.ListView1->ListItems().Item(4).setSelected(true);
        }
        w.form.PushButton1_Click();
        const QString before = w.fake().nextFile();
        QVERIFY(!before.isEmpty());
        if (change == QLatin1String("swap")) {
            ListItemsCollection items = w.form.ListView1->ListItems();
            items.Item(2).setText(tracks_[2]);
            items.Item(3).setText(tracks_[1]);
        } else if (change == QLatin1String("add")) {
            QCOMPARE(before, tracks_[0]); // the wrap to the first
            w.form.playlist().Add(tracks_[4]);
        } else if (change == QLatin1String("select")) {
            w.form.ListView1->ListItems().Item(3).setSelected(true);
        } else {
            w.harness.clock.uniforms = QQueue<double>({0.5}); // entry 3 of 5
            SetOptionValue(w.form.Option1, true);
        }
        QCOMPARE(w.fake().nextFile(), tracks_[file - 1]);
        w.fake().finishTrack();
        QCOMPARE(w.selected(), heard);
        QCOMPARE(w.player().FileName(), tracks_[file - 1]);
        QCOMPARE(w.fake().loads(), 1);
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // The list changed after the next file was taken: the taken file is withdrawn, and the
    // choice made again is taken in its place, so that the end plays what the end-of-track
    // check chooses, with no new load.
    void changeAfterTheFileWasTaken()
    {
        Window w(entries(4), Order::InOrder);
        w.form.PushButton1_Click();
        QVERIFY(w.fake().takeNextFile());
        QCOMPARE(w.fake().takenFiles(), QStringList{tracks_[1]});
        ListItemsCollection items = w.form.ListView1->ListItems();
        items.Item(2).setText(tracks_[2]);
        items.Item(3).setText(tracks_[1]);
        QCOMPARE(w.fake().takenFiles(), QStringList());
        w.fake().finishTrack();
        QCOMPARE(w.selected(), 2);
        QCOMPARE(w.player().FileName(), tracks_[2]);
        QCOMPARE(w.fake().loads(), 1);
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.fake().nextFile(), tracks_[1]); // entry 3 now
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // A file taken ahead that is no longer the choice when the list changes, or whose word
    // of the take crossed a choice made again, is withdrawn and never heard: the track
    // playing ends as without it, and what the end chooses then plays.
    void takenFileNoLongerChosenIsNotHeard_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("heard"); // the files the player started on its own
        QTest::addColumn<int>("playing");       // the track playing in the end (0: stopped)
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("Clear List")
            << "clear" << QStringList{} << 0 << QStringList{QStringLiteral("No files added.")};
        QTest::newRow("Clear List, then another track added")
            << "refill" << QStringList{QStringLiteral("t5")} << 5 << QStringList{};
        QTest::newRow("another entry selected before the word of the take came")
            << "crossing" << QStringList{QStringLiteral("t4")} << 4 << QStringList{};
    }

    void takenFileNoLongerChosenIsNotHeard()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, heard);
        QFETCH(int, playing);
        QFETCH(QStringList, boxes);
        Window w(entries(4), Order::InOrder);
        WindowMediaControls controls(w.form);
        // The player's words reach the window as before; those of a take wait while held.
        QStringList started;
        QStringList heldWords;
        bool holdWords = change == QLatin1String("crossing");
        w.player().setTrackStartedHandler([&](const QString &path) {
            started.append(QFileInfo(path).baseName());
            w.form.transport().MusicPlayer_TrackStarted(path);
        });
        w.player().setNextTakenHandler([&](const QString &path) {
            if (holdWords) {
                heldWords.append(path);
            } else {
                w.form.transport().MusicPlayer_NextTaken(path);
            }
        });
        w.form.PushButton1_Click();
        QCOMPARE(w.fake().nextFile(), tracks_[1]);
        QVERIFY(w.fake().takeNextFile());
        if (change == QLatin1String("crossing")) {
            w.form.ListView1->ListItems().Item(3).setSelected(true);
            QCOMPARE(w.fake().nextFile(), tracks_[3]);
            holdWords = false;
            for (const QString &word : std::exchange(heldWords, {})) {
                w.form.transport().MusicPlayer_NextTaken(word);
            }
        } else {
            w.form.PushButton11_Click();
            if (change == QLatin1String("refill")) {
                w.form.playlist().Add(tracks_[4]);
            }
        }
        const QStringList takenAfterTheChange = w.fake().takenFiles();
        w.fake().finishTrack();
        QCOMPARE(started, heard);
        QCOMPARE(takenAfterTheChange, QStringList());
        QCOMPARE(w.harness.messages.texts(), boxes);
        QCOMPARE(w.fake().loads(), 1);
        if (playing == 0) {
            QVERIFY(!w.form.transport().IsPlaying());
            QCOMPARE(w.player().State(), 0);
            QCOMPARE(w.player().FileName(), tracks_[0]);
            QCOMPARE(controls.currentTrack()->path, tracks_[0]);
        } else {
            QCOMPARE(w.player().FileName(), tracks_[playing - 1]);
            QCOMPARE(w.form.ListView1->SelectedItem().Text(), tracks_[playing - 1]);
            QCOMPARE(w.player().State(), 1);
            QCOMPARE(controls.currentTrack()->path, tracks_[playing - 1]);
        }
    }

    // The player gave back the file it had taken (a seek): the window hands over again, and
    // the end plays on with no new load.
    void takenFileGivenBack()
    {
        Window w(entries(3), Order::InOrder);
        w.form.PushButton1_Click();
        QVERIFY(w.fake().takeNextFile());
        QCOMPARE(w.fake().nextFile(), tracks_[2]);
        w.fake().giveBackTaken();
        QCOMPARE(w.fake().nextFile(), tracks_[1]);
        w.fake().finishTrack();
        QCOMPARE(w.selected(), 2);
        QCOMPARE(w.player().FileName(), tracks_[1]);
        QCOMPARE(w.fake().loads(), 1);
        QCOMPARE(w.fake().nextFile(), tracks_[2]);
    }

    // The list was cleared while a track played: nothing is handed over, and the end shows
    // its box once and stops, as it does without a choice made ahead.
    void listClearedBeforeTheEnd()
    {
        Window w(entries(3), Order::InOrder);
        w.form.PushButton1_Click();
        QCOMPARE(w.fake().nextFile(), tracks_[1]);
        w.form.PushButton11_Click();
        QCOMPARE(w.fake().nextFile(), QString());
        w.fake().finishTrack();
        QCOMPARE(w.harness.messages.texts(), QStringList{QStringLiteral("No files added.")});
        QVERIFY(!w.form.transport().IsPlaying());
        QCOMPARE(w.player().State(), 0);
    }

    // The chosen file was deleted before the end: it is not taken, and the end shows the box
    // once and moves on to the track after it.
    void chosenFileDeletedBeforeTheEnd()
    {
        QTemporaryDir files;
        const QString doomed = files.filePath(QStringLiteral("doomed.flac"));
        QVERIFY(MakeStandInTrack(doomed));
        Window w({tracks_[0], doomed, tracks_[2]}, Order::InOrder);
        w.form.PushButton1_Click();
        QCOMPARE(w.fake().nextFile(), doomed);
        QVERIFY(QFile::remove(doomed));
        w.fake().finishTrack();
        QCOMPARE(w.fake().takenFiles(), QStringList());
        QCOMPARE(w.harness.messages.texts(),
                 QStringList{QStringLiteral("File selected does not exists.")});
        QTRY_COMPARE_WITH_TIMEOUT(w.selected(), 3, 3000);
        QCOMPARE(w.player().FileName(), tracks_[2]);
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.harness.messages.shown.size(), 1);
    }

    // Taken ahead, the next track is shown once it is heard, not before: the selection, the
    // picks and the captions are those of the current track until then.
    void windowShowsTheTrackWhenItIsHeard()
    {
        Window w(entries(3), Order::InOrder);
        w.form.PushButton1_Click();
        QCOMPARE(w.selected(), 1);
        QVERIFY(w.fake().takeNextFile());
        QCOMPARE(w.fake().takenFiles(), QStringList{tracks_[1]});
        QCOMPARE(w.selected(), 1);
        QCOMPARE(w.player().FileName(), tracks_[0]);
        // The track after the taken one is handed over at once.
        QCOMPARE(w.fake().nextFile(), tracks_[2]);
        w.fake().finishTrack();
        QCOMPARE(w.selected(), 2);
        QCOMPARE(w.player().FileName(), tracks_[1]);
        QVERIFY(!w.form.transport().PickedFromList());
        QCOMPARE(w.form.transport().PickedIndex(), 0);
        QVERIFY(w.form.transport().IsPlaying());
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QVERIFY(w.form.tmrTimer->isActive());
        QCOMPARE(w.fake().nextFile(), tracks_[2]);
        QCOMPARE(w.fake().takenFiles(), QStringList());
    }

    // A file handed over that cannot be played is not taken: the end-of-track check starts it
    // and passes over it as it always did, with no box, and the track after it plays.
    void handedOverFileThatCannotBePlayed()
    {
        Window w(entries(3), Order::InOrder);
        w.harness.trackLengths.insert(tracks_[1], 0.0);
        w.form.PushButton1_Click();
        w.fake().finishTrack();
        QTRY_COMPARE_WITH_TIMEOUT(w.selected(), 3, 3000);
        QCOMPARE(w.player().FileName(), tracks_[2]);
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // A file handed over that fails the player's check is passed over as soon as the player
    // says so: the entry that the end would choose after the broken one (by the same rules) is
    // handed over in its place, and follows the current track with no new load and no box.
    void refusedFileIsPassedOverAhead_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("broken");
        QTest::addColumn<QList<double>>("uniforms");
        QTest::addColumn<int>("heard"); // the entry heard after the end of the first
        const QList<double> none;
        QTest::newRow("in order, the next entry broken")
            << 4 << int(Order::InOrder) << QList<int>{2} << none << 3;
        QTest::newRow("in order, the next two broken")
            << 4 << int(Order::InOrder) << QList<int>{2, 3} << none << 4;
        QTest::newRow("in order, every other entry broken: the same again")
            << 3 << int(Order::InOrder) << QList<int>{2, 3} << none << 1;
        // Entry 3 is selected at the start: 0.1 gives entry 1 of 3 (the first track), 0.5
        // entry 2 (chosen ahead, broken), then 0.9 entry 3.
        QTest::newRow("at random")
            << 3 << int(Order::Random) << QList<int>{2} << QList<double>{0.1, 0.5, 0.9} << 3;
    }

    void refusedFileIsPassedOverAhead()
    {
        QFETCH(int, count);
        QFETCH(int, order);
        QFETCH(QList<int>, broken);
        QFETCH(QList<double>, uniforms);
        QFETCH(int, heard);
        Window w(entries(count), Order(order));
        for (int entry : broken) {
            w.harness.trackLengths.insert(tracks_[entry - 1], 0.0);
        }
        if (Order(order) == Order::Random) {
            w.form.ListView1->ListItems().Item(count).setSelected(true);
            w.form.transport().setPickedFromList(false);
        }
        w.harness.clock.uniforms = QQueue<double>(uniforms);
        w.form.PushButton1_Click();
        QCOMPARE(w.selected(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.fake().nextFile(), tracks_[heard - 1], 3000);
        w.fake().finishTrack();
        QCOMPARE(w.selected(), heard);
        QCOMPARE(w.player().FileName(), tracks_[heard - 1]);
        QCOMPARE(w.player().State(), 1);
        QCOMPARE(w.fake().loads(), 1);
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // Next, previous, stop and a click on the list do as they always did, and drop what was
    // handed over (also a file already taken and not yet heard).
    void transportDropsTheHandedOverFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("next"); // handed over afterwards
        QTest::newRow("next") << "next" << false << 3 << 1 << "t4";
        QTest::newRow("next, one taken") << "next" << true << 3 << 1 << "t4";
        QTest::newRow("previous") << "previous" << false << 1 << 1 << "t2";
        QTest::newRow("stop") << "stop" << false << 2 << 0 << "";
        QTest::newRow("stop, one taken") << "stop" << true << 2 << 0 << "";
        QTest::newRow("click on the list") << "click" << false << 4 << 0 << "";
    }

    void transportDropsTheHandedOverFile()
    {
        QFETCH(QString, action);
        QFETCH(bool, taken);
        QFETCH(int, selected);
        QFETCH(int, state);
        QFETCH(QString, next);
        Window w(entries(4), Order::InOrder);
        w.form.PushButton1_Click();
        w.fake().finishTrack(); // entry 2 plays, taken ahead
        QCOMPARE(w.selected(), 2);
        QCOMPARE(w.fake().nextFile(), tracks_[2]);
        if (taken) {
            QVERIFY(w.fake().takeNextFile());
        }
        if (action == QLatin1String("next")) {
            w.form.PushButton7_Click();
        } else if (action == QLatin1String("previous")) {
            w.form.PushButton6_Click();
        } else if (action == QLatin1String("stop")) {
            w.form.PushButton1_Click();
        } else {
            // A click on entry 4 stops; the pick waits for the next start.
            ListView *list = w.form.ListView1;
            const QPoint at = list->visualRect(list->model()->index(3, 0)).center();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                                  Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(list->viewport(), &event);
            }
        }
        QCOMPARE(w.selected(), selected);
        QCOMPARE(w.player().State(), state);
        QCOMPARE(w.fake().takenFiles(), QStringList());
        const QString expected =
            next.isEmpty() ? QString() : dir_.filePath(next + QStringLiteral(".flac"));
        QCOMPARE(w.fake().nextFile(), expected);
        QCOMPARE(w.harness.messages.shown.size(), 0);
        if (state == 0) {
            // A start plays as it always did.
            w.form.PushButton1_Click();
            QCOMPARE(w.selected(), action == QLatin1String("click") ? 4 : 3);
        }
    }
};

QTEST_MAIN(TestChoiceAhead)
#include "tst_choice_ahead.moc"
