// The main window as the desktop's media controls see it: each request does what its button or
// hot key does, waits in the pump as a hot-key message does, and what the controls read comes
// from the window and its player. Offscreen, with the fake player.
#include "app/form1.h"
#include "app/settings_store.h"
#include "app/window_media_controls.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "playlist/stored_playlist.h"
#include "support/fake_media_player.h"
#include "support/file_writes.h"
#include "support/form_harness.h"
#include "support/pump_script.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace {

using Status = MediaControlsHost::Status;

const QString startCaption = QStringLiteral("Start Playing (Ctrl+Shift+X)");
const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");
const QString pauseCaption = QStringLiteral("Pause (Ctrl+Shift+C)");
const QString resumeCaption = QStringLiteral("Resume (Ctrl+Shift+C)");

QString playing(Form1 &form)
{
    return form.transport().MusicPlayer() ? form.transport().MusicPlayer()->FileName() : QString();
}

} // namespace

class WindowMediaControlsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList tracks_;

    // Three tracks in order, the first selected, the player made as the start-up makes it.
    void prepare(Form1 &form, const QStringList &entries)
    {
        setApplicationTitle(QStringLiteral("Brisvane"));
        form.transport().MakePlayer();
        SetOptionValue(form.Option2, true);
        for (const QString &entry : entries) {
            form.playlist().Add(entry);
        }
        if (!entries.isEmpty()) {
            form.ListView1->ListItems().Item(1).setSelected(true);
        }
        form.transport().setPickedFromList(true);
    }

    // Runs the script inside the window's pump, then closes the window.
    static void runInThePump(Form1 &form, PumpScript &script)
    {
        script.start([&form] { form.close(); });
        form.Timer1_Timer();
        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
        QVERIFY(script.finished());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (int i = 1; i <= 3; ++i) {
            const QString path = dir_.filePath(QStringLiteral("t%1.flac").arg(i));
            QVERIFY(MakeStandInTrack(path));
            tracks_.append(path);
        }
    }

    void cleanupTestCase() { QVERIFY(!MediaFrameworkStarted()); }

    // The transport as a media key or the shell's sound menu drives it.
    void transportRequests()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, tracks_);
        WindowMediaControls controls(form);
        const auto captions = [&form] {
            return QStringList{form.PushButton1->text(), form.PushButton4->text()};
        };

        PumpScript script;
        script
            .check(QStringLiteral("stopped before anything plays"),
                   [&] { return controls.status() == Status::Stopped; })
            .step(
                QStringLiteral("Play starts as Ctrl+Shift+X"), [&] { controls.play(); },
                [&] { return controls.status() == Status::Playing; })
            .check(QStringLiteral("the selected entry plays"),
                   [&] { return playing(form) == tracks_.at(0); })
            .check(QStringLiteral("captions of the playing state"),
                   [&] {
                       return captions() == QStringList{stopCaption, pauseCaption};
                   })
            .step(
                QStringLiteral("Pause pauses as Ctrl+Shift+C"), [&] { controls.pause(); },
                [&] { return controls.status() == Status::Paused; })
            .check(QStringLiteral("resume caption"),
                   [&] {
                       return captions() == QStringList{stopCaption, resumeCaption};
                   })
            .step(
                QStringLiteral("PlayPause resumes"), [&] { controls.playPause(); },
                [&] { return controls.status() == Status::Playing; })
            .step(
                QStringLiteral("Next plays the next entry"), [&] { controls.next(); },
                [&] { return playing(form) == tracks_.at(1); })
            .step(
                QStringLiteral("Previous plays the one before"), [&] { controls.previous(); },
                [&] { return playing(form) == tracks_.at(0); })
            .step(
                QStringLiteral("PlayPause pauses"), [&] { controls.playPause(); },
                [&] { return controls.status() == Status::Paused; })
            .step(
                QStringLiteral("Stop stops a paused track as Ctrl+Shift+V"),
                [&] { controls.stop(); },
                [&] {
                    return controls.status() == Status::Stopped && !form.transport().IsPlaying();
                })
            .check(QStringLiteral("captions of the idle state"),
                   [&] {
                       return captions() == QStringList{startCaption, pauseCaption};
                   })
            // Stopped: neither Pause nor Stop start anything or show "Please start playing
            // first.", and Play (queued behind them) still runs.
            .step(
                QStringLiteral("Pause, Stop, Play while stopped"),
                [&] {
                    controls.pause();
                    controls.stop();
                    controls.play();
                },
                [&] { return controls.status() == Status::Playing; })
            .step(QStringLiteral("Play while playing"), [&] { controls.play(); })
            .holds(
                QStringLiteral("changes nothing"),
                [&] {
                    return controls.status() == Status::Playing && playing(form) == tracks_.at(1);
                },
                200);
        runInThePump(form, script);
        QVERIFY(form.Ended());
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    // A request that comes while a box is open is dropped, as a click on the window is then:
    // fifty Next on an empty list show one "No files added.", not fifty in a row, and no handler
    // runs inside another. Once the box is answered, a request runs again.
    void requestsThatComeWhileABoxIsOpenAreDropped()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, {});
        WindowMediaControls controls(form);
        int boxesSeenInsideTheFirst = -1;
        harness.messages.onShow = [&](const MessageRequest &) {
            if (boxesSeenInsideTheFirst < 0) {
                for (int i = 0; i < 50; ++i) {
                    controls.next();
                }
                // As a modal box lets the bus and everything else run.
                for (int i = 0; i < 5; ++i) {
                    QCoreApplication::processEvents();
                }
                boxesSeenInsideTheFirst = int(harness.messages.shown.size());
            }
        };

        PumpScript script;
        script
            .step(
                QStringLiteral("Next on an empty list"), [&] { controls.next(); },
                [&] { return harness.messages.shown.size() == 1; })
            .holds(
                QStringLiteral("no second box"), [&] { return harness.messages.shown.size() == 1; },
                300)
            .step(
                QStringLiteral("Next once the box is answered"), [&] { controls.next(); },
                [&] { return harness.messages.shown.size() == 2; });
        runInThePump(form, script);
        QCOMPARE(boxesSeenInsideTheFirst, 1);
        QCOMPARE(harness.messages.texts(), (QStringList{QStringLiteral("No files added."),
                                                        QStringLiteral("No files added.")}));
    }

    // Requests that come faster than they run are folded: a thousand Next are one skip, and a
    // Quit behind ten thousand PlayPause ends the program before any of them runs.
    void aFloodOfRequestsIsFolded()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, tracks_);
        WindowMediaControls controls(form);
        int loadsBefore = 0;
        int transportChanges = 0;
        connect(&form.transport(), &Transport::TransportChanged, this, [&] { ++transportChanges; });

        PumpScript script;
        script
            .step(
                QStringLiteral("Play"), [&] { controls.play(); },
                [&] { return controls.status() == Status::Playing; })
            .step(
                QStringLiteral("a thousand Next"),
                [&] {
                    loadsBefore = harness.fakePlayer()->loads();
                    for (int i = 0; i < 1000; ++i) {
                        controls.next();
                    }
                },
                [&] { return harness.fakePlayer()->loads() > loadsBefore; })
            .holds(
                QStringLiteral("one skip"),
                [&] { return harness.fakePlayer()->loads() == loadsBefore + 1; }, 300)
            .check(QStringLiteral("the next entry plays"),
                   [&] { return playing(form) == tracks_.at(1); })
            .step(
                QStringLiteral("ten thousand PlayPause, then Quit"),
                [&] {
                    for (int i = 0; i < 10000; ++i) {
                        controls.playPause();
                    }
                    transportChanges = 0;
                    controls.quit();
                },
                [&] { return form.Ended(); });
        script.start([] {});
        form.Timer1_Timer();
        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
        QVERIFY(form.Ended());
        // The close stopped the player once; no PlayPause ran before it.
        QVERIFY2(transportChanges <= 1, qPrintable(QString::number(transportChanges)));
        QCOMPARE(harness.storedListText(), JoinStoredPlaylist(tracks_));
    }

    // What the controls read: the entry loaded in the player with its length and its stream's
    // tags, and where it stands.
    void currentTrackAndPosition()
    {
        FormHarness harness{FormHarness::Media::Fake};
        harness.trackLengths.insert(tracks_.at(0), 2.5);
        harness.trackTags.insert(tracks_.at(0),
                                 StreamTags{QStringLiteral("Opening"),
                                            QStringLiteral("The Quartet"), QStringLiteral("Live")});
        Form1 &form = harness.form();
        prepare(form, tracks_);
        WindowMediaControls controls(form);
        QCOMPARE(controls.currentTrack(), std::nullopt);
        QCOMPARE(controls.positionUs(), 0);

        QSignalSpy changes(&controls, &WindowMediaControls::mayHaveChanged);
        form.PushButton1_Click();
        QVERIFY(!changes.isEmpty());
        const std::optional<MediaControlsHost::Track> track = controls.currentTrack();
        QVERIFY(track.has_value());
        QCOMPARE(track->path, tracks_.at(0));
        QCOMPARE(track->lengthUs, 2500000);
        QCOMPARE(track->title, QStringLiteral("Opening"));
        QCOMPARE(track->artist, QStringLiteral("The Quartet"));
        QCOMPARE(track->album, QStringLiteral("Live"));
        harness.fakePlayer()->advance(1.25);
        QCOMPARE(controls.positionUs(), 1250000);
        controls.seekTo(2000000);
        QCOMPARE(form.transport().MusicPlayer()->Position(), 2.0);

        // The next entry has no tags: none are carried over.
        changes.clear();
        form.PushButton7_Click();
        QVERIFY(!changes.isEmpty());
        QCOMPARE(controls.currentTrack()->path, tracks_.at(1));
        QCOMPARE(controls.currentTrack()->title, QString());
        form.PushButton1_Click(); // stopped where it was: still the entry shown
        QCOMPARE(controls.status(), Status::Stopped);
        QCOMPARE(controls.currentTrack()->path, tracks_.at(1));
    }

    // A volume write moves the master volume slider, which shows, stores and applies it.
    void volumeWriteIsASliderChange()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, tracks_);
        WindowMediaControls controls(form);
        form.Slider1->setValue(80);
        QSignalSpy changes(&controls, &WindowMediaControls::mayHaveChanged);
        controls.setVolumePercent(37);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(controls.volumePercent(), 37);
        QCOMPARE(form.Frame3->title(), QStringLiteral("Volume Level = 37"));
        QCOMPARE(form.transport().MusicPlayer()->Volume(), 0); // nothing loaded yet
        // Stored within the store's interval (a few times a second at most).
        QTRY_COMPARE_WITH_TIMEOUT(harness.reopenSettings()->read(keys::volumeLevel),
                                  QStringLiteral("37"), 5000);
    }

    // A desktop that sets the volume thousands of times a second: the settings file is written
    // a few times a second at most, and the last value reaches it, also when the program ends
    // before the interval does.
    void aFloodOfVolumeWritesIsStoredAFewTimesASecond()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, tracks_);
        WindowMediaControls controls(form);
        const auto onDisk = [&harness] {
            QSettings file(harness.settingsPath(), QSettings::IniFormat);
            file.beginGroup(SettingsStore::section);
            return file.value(keys::volumeLevel).toString();
        };
        FileWrites writes(harness.settingsPath());
        QVERIFY(writes.ok());
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10000; ++i) {
            controls.setVolumePercent(i % 100);
        }
        QCOMPARE(controls.volumePercent(), 99);
        QTRY_COMPARE_WITH_TIMEOUT(form.Frame3->title(), QStringLiteral("Volume Level = 99"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(), QStringLiteral("99"), 5000);
        const int written = writes.count();
        const qint64 allowed = 2 + clock.elapsed() / 250;
        QVERIFY2(
            written <= allowed,
            qPrintable(QStringLiteral("%1 writes in %2 ms").arg(written).arg(clock.elapsed())));

        controls.setVolumePercent(40);
        controls.setVolumePercent(41);
        form.close();
        QVERIFY(form.Ended());
        QCOMPARE(onDisk(), QStringLiteral("41"));
    }

    void shuffleWriteClicksTheOption_data()
    {
        QTest::addColumn<bool>("randomBefore");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::newRow("on from in order") << false << true << "1"
                                          << "0";
        QTest::newRow("off from random") << true << false << "0"
                                         << "1";
        QTest::newRow("on while on") << true << true << "1"
                                     << "0";
    }

    void shuffleWriteClicksTheOption()
    {
        QFETCH(bool, randomBefore);
        QFETCH(bool, on);
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, tracks_);
        SetOptionValue(randomBefore ? form.Option1 : form.Option2, true);
        WindowMediaControls controls(form);
        QCOMPARE(controls.shuffle(), randomBefore);
        controls.setShuffle(on);
        QCOMPARE(controls.shuffle(), on);
        QCOMPARE(form.Option1->isChecked(), on);
        QCOMPARE(form.Option2->isChecked(), !on);
        const std::unique_ptr<SettingsStore> stored = harness.reopenSettings();
        QCOMPARE(stored->read(keys::option1), option1);
        QCOMPARE(stored->read(keys::option2), option2);
    }

    // Files and folders handed over (a second start, OpenUri) are added after what the list
    // holds, files as a drop adds them and folders as the folder button scans them, and the
    // first one added plays.
    void openAddsAndPlaysTheFirstAdded()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("disc 2")));
        const QString inFolder = folder.filePath(QStringLiteral("a.flac"));
        const QString deeper = folder.filePath(QStringLiteral("disc 2/b.flac"));
        QVERIFY(MakeStandInTrack(inFolder));
        QVERIFY(MakeStandInTrack(deeper));
        QVERIFY(MakeStandInTrack(folder.filePath(QStringLiteral("cover.txt"))));
        const QString unstorable = dir_.filePath(QStringLiteral("a||MySeparator12||b.flac"));
        const QString notThere = dir_.filePath(QStringLiteral("gone.flac"));
        prepare(form, {tracks_.at(0)});
        WindowMediaControls controls(form);

        PumpScript script;
        script.step(
            QStringLiteral("open"),
            [&] {
                controls.open({unstorable, tracks_.at(2), folder.path(), notThere});
            },
            [&] { return playing(form) == tracks_.at(2); });
        runInThePump(form, script);
        QCOMPARE(form.ListView1->Texts(),
                 (QStringList{tracks_.at(0), tracks_.at(2), inFolder, deeper, notThere}));
        QCOMPARE(form.ListView1->SelectedItem().Index(), 2);
        QCOMPARE(form.PushButton1->text(), stopCaption);
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    // Nothing that can be added: nothing plays, nothing is said.
    void openWithNothingToAdd()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        QTemporaryDir emptyFolder;
        prepare(form, {tracks_.at(0)});
        WindowMediaControls controls(form);
        PumpScript script;
        script
            .step(QStringLiteral("open an empty folder"),
                  [&] { controls.open({emptyFolder.path()}); })
            .holds(
                QStringLiteral("nothing plays"), [&] { return playing(form).isEmpty(); }, 200);
        runInThePump(form, script);
        QCOMPARE(form.ListView1->Texts(), QStringList{tracks_.at(0)});
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    // What cannot be a track of the list is left out of what is opened (the command line, a
    // second start): nothing is added for it and nothing plays, whatever the working folder.
    void openLeavesOutWhatCannotBeATrack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("relative") << QStringLiteral("t2.flac");
        QTest::newRow("relative with a dot") << QStringLiteral("./t2.flac");
        QTest::newRow("NUL, then a way to another file")
            << tracks_.at(1) + QChar(0) + QStringLiteral("/../t3.flac");
        QTest::newRow("line feed") << dir_.filePath(QStringLiteral("a\nb.flac"));
        QTest::newRow("longer than a path can be")
            << dir_.filePath(QString(100000, QLatin1Char('a')));
    }

    void openLeavesOutWhatCannotBeATrack()
    {
        QFETCH(QString, path);
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, {tracks_.at(0)});
        WindowMediaControls controls(form);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        PumpScript script;
        script.step(QStringLiteral("open"), [&] { controls.open({path}); })
            .holds(
                QStringLiteral("nothing plays"), [&] { return playing(form).isEmpty(); }, 200);
        runInThePump(form, script);
        QDir::setCurrent(before);
        QCOMPARE(form.ListView1->Texts(), QStringList{tracks_.at(0)});
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    // Quit ends the program as closing the window does: the list is stored.
    void quitStoresTheList()
    {
        FormHarness harness{FormHarness::Media::Fake};
        Form1 &form = harness.form();
        prepare(form, tracks_);
        WindowMediaControls controls(form);
        PumpScript script;
        script.step(
            QStringLiteral("Quit"), [&] { controls.quit(); }, [&] { return form.Ended(); });
        script.start([] {});
        form.Timer1_Timer();
        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
        QVERIFY(form.Ended());
        QCOMPARE(harness.storedListText(), JoinStoredPlaylist(tracks_));
    }
};

QTEST_MAIN(WindowMediaControlsTest)
#include "tst_window_media_controls.moc"
