// The end-of-track check on real pipelines: files that no decoder plays are moved past, and the
// track after them is heard; a track that ends by itself is followed with no silence between.
#include "app/form1.h"
#include "app/window_media_controls.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "media/gst_media_player.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "support/flac_fixture.h"
#include "support/form_harness.h"
#include "support/private_sound_server.h"
#include "support/sound_recorder.h"
#include "support/transport_window.h"

#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString startCaption = QStringLiteral("Start Playing (Ctrl+Shift+X)");
const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");
const QString pauseCaption = QStringLiteral("Pause (Ctrl+Shift+C)");

// audioSink: where the sound goes, as a gst-launch description.
struct Window : TransportWindow {
    Window(const QStringList &entries, const QString &audioSink)
        : TransportWindow(FormHarness::Media::RealTimePipelines, entries, true,
                          GstMediaPlayers(audioSink))
    {
    }
};

// Peak sample of interleaved 16-bit PCM: how loud what was recorded is.
int peakOf(const QByteArray &pcm)
{
    int peak = 0;
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
        peak = std::max(peak, std::abs(int(qFromLittleEndian(samples[i]))));
    }
    return peak;
}

// A ".flac" file that no decoder plays: empty, text, or one that cannot be read.
bool makeBroken(const QString &path, const QString &kind)
{
    if (kind == QLatin1String("empty")) {
        return flac_fixture::makeEmpty(path);
    }
    if (kind == QLatin1String("text")) {
        return flac_fixture::makeText(path);
    }
    if (kind == QLatin1String("cut inside the header")) {
        return flac_fixture::makeTruncatedFlac(path, 20);
    }
    return flac_fixture::makeFlac(path, {.durationMs = 300}) && QFile::setPermissions(path, {});
}

// Writes text over a file, keeping its size and its time of change: a change that cannot be
// seen before the file is read again.
bool overwriteUnseen(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    const QByteArray line = "not a sound at all\n";
    QByteArray text;
    while (text.size() < before.st_size) {
        text += line;
    }
    text.truncate(before.st_size);
    if (file.write(text) != text.size()) {
        return false;
    }
    file.close();
    const std::array<timespec, 2> times{before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times.data(), 0) == 0;
}

const QString recorderSink =
    QStringLiteral("audioconvert ! audio/x-raw,format=S16LE,channels=2 ! brisvanerecorder");

// A tone of the given length and pitch, in the folder; empty when it could not be made.
QString makeTone(const QTemporaryDir &folder, const QString &name, int durationMs, int frequencyHz)
{
    const QString path = folder.filePath(name);
    return flac_fixture::makeFlac(path, {.durationMs = durationMs, .frequencyHz = frequencyHz})
               ? path
               : QString();
}

// The first entry has been started: the list plays on until the third entry plays and has been
// heard for a moment, and the player is stopped. False when the third did not come in time.
bool playOnToTheThird(Window &w, const QString &third)
{
    const bool reached =
        QTest::qWaitFor([&] { return w.selected() == 3 && w.player().FileName() == third; },
                        8000) &&
        QTest::qWaitFor([&] { return w.player().Position() > 0.3; }, 5000);
    w.form.PushButton1_Click(); // stop
    return reached;
}

// The rows of a table of files that open but do not play (makeBroken's kinds).
void addUnplayableKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("zero bytes") << "empty";
    QTest::newRow("text under a FLAC name") << "text";
    QTest::newRow("cut inside its header") << "cut inside the header";
}

QString silenceText(const sound_recorder::Recording &recording, const sound_recorder::Heard &heard)
{
    return QStringLiteral("%1 ms of silence").arg(heard.longestSilence * 1000.0 / recording.rate);
}

} // namespace

class TestTransportPipelines : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString longTrack_; // 1 s

private Q_SLOTS:
    void initTestCase()
    {
        longTrack_ = dir_.filePath(QStringLiteral("long.flac"));
        QVERIFY(flac_fixture::makeFlac(longTrack_, {.durationMs = 1000}));
    }

    // A track that cannot be started counts as ended: the next one plays, and is heard.
    void trackThatCannotStartCountsAsEnded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("zero bytes") << "empty";
        QTest::newRow("text under a FLAC name") << "text";
        QTest::newRow("cut inside its header") << "cut inside the header";
        QTest::newRow("cannot be read") << "unreadable";
    }

    void trackThatCannotStartCountsAsEnded()
    {
        QFETCH(QString, kind);
        QTemporaryDir files;
        const QString broken = files.filePath(QStringLiteral("broken.flac"));
        QVERIFY(makeBroken(broken, kind));
        if (kind == QLatin1String("unreadable") && QFile(broken).open(QIODevice::ReadOnly)) {
            QSKIP("the administrator reads every file");
        }
        const QString recording = files.filePath(QStringLiteral("heard.raw"));
        Window w({broken, longTrack_},
                 QStringLiteral("audioconvert ! audio/x-raw,format=S16LE,channels=2 ! "
                                "filesink sync=true location=%1")
                     .arg(recording));
        w.form.PushButton1_Click();
        QTRY_COMPARE_WITH_TIMEOUT(w.selected(), 2, 3000);
        QCOMPARE(w.player().FileName(), longTrack_);
        QCOMPARE(w.player().State(), 1);
        QVERIFY(w.form.transport().IsPlaying());
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QCOMPARE(w.harness.messages.shown.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.3, 3000);
        w.form.PushButton1_Click(); // stop: the recording is closed
        QFile heard(recording);
        QVERIFY(heard.open(QIODevice::ReadOnly));
        QVERIFY(peakOf(heard.readAll()) > 1000);
    }

    // Three tones in order, each following the one before by itself: recorded as a sound
    // device plays them, there is no silence between them, at the speed and balance set and
    // from one sample rate to another.
    void nextTrackFollowsWithoutSilence_data()
    {
        QTest::addColumn<int>("speed"); // the Speed slider: 50 is normal, 75 one and a half
        QTest::addColumn<int>("balance");
        QTest::addColumn<int>("secondRate");
        QTest::newRow("same format") << 50 << 0 << 44100;
        QTest::newRow("one and a half times as fast") << 75 << 0 << 44100;
        QTest::newRow("left only") << 50 << -10000 << 44100;
        QTest::newRow("44.1 kHz, then 48 kHz") << 50 << 0 << 48000;
    }

    void nextTrackFollowsWithoutSilence()
    {
        QFETCH(int, speed);
        QFETCH(int, balance);
        QFETCH(int, secondRate);
        sound_recorder::registerElement();
        QTemporaryDir files;
        const QList<int> tones{440, 660, 880};
        // The player takes the next file about a second before the end of a track; tones well
        // longer than that leave the window time to choose and hand over the one after, also
        // in a slow sanitizer build (with tracks shorter than the lead it is a race).
        constexpr int toneMs = 3000;
        QStringList entries;
        for (int tone : tones) {
            entries.append(files.filePath(QStringLiteral("%1.flac").arg(tone)));
            const int sampleRate = tone == 660 ? secondRate : 44100;
            QVERIFY(flac_fixture::makeFlac(
                entries.last(),
                {.durationMs = toneMs, .frequencyHz = tone, .sampleRate = sampleRate}));
        }
        Window w(entries, recorderSink);
        w.form.Balance->setValue(balance);
        sound_recorder::clear();
        w.form.PushButton1_Click();
        // The speed is set while the first tone plays.
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.1, 5000);
        w.form.Speed->setValue(speed);
        QTRY_COMPARE_WITH_TIMEOUT(w.selected(), 2, toneMs + 5000);
        QCOMPARE(w.player().FileName(), entries[1]);
        QTRY_COMPARE_WITH_TIMEOUT(w.selected(), 3, toneMs + 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.2, 5000);
        w.form.PushButton1_Click(); // stop
        const sound_recorder::Recording recording = sound_recorder::recording();
        const sound_recorder::Heard heard = sound_recorder::listen(recording);
        QVERIFY2(heard.longestSilence <= recording.rate / 100,
                 qPrintable(silenceText(recording, heard)));
        // Every tone heard, the second for as long as it lasts at the speed set (at one and a
        // half times the speed 2 s, where the speed lost would make it 3 s; the pitch is
        // read in 10 ms stretches).
        const QList<double> begins = sound_recorder::tonesBeginAt(recording, tones);
        const double lasts = toneMs * 50.0 / speed;
        QVERIFY2(begins[0] >= 0 && begins[1] > begins[0] &&
                     std::abs(begins[2] - begins[1] - lasts) <= 60,
                 qPrintable(QStringLiteral("the tones begin at %1, %2 and %3 ms")
                                .arg(begins[0])
                                .arg(begins[1])
                                .arg(begins[2])));
        if (balance == -10000) {
            QVERIFY(heard.peakLeft > 1000);
            QVERIFY2(heard.peakRight < 100, qPrintable(QString::number(heard.peakRight)));
        }
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // The list changes in the last second of a track, after the player has taken the next
    // one: the track that is no longer on the list is never heard (recorded from a null sink
    // of a sound server of the test's own), the track playing is heard to its end, and the
    // desktop's media controls never show the removed one.
    void removedTrackIsNotHeard_data()
    {
        QTest::addColumn<bool>("refill");
        QTest::newRow("Clear List") << false;
        QTest::newRow("Clear List, then another track added") << true;
    }

    void removedTrackIsNotHeard()
    {
        QFETCH(bool, refill);
        PrivateSoundServer server;
        QVERIFY2(server.ok(), "the private sound server did not start");
        server.useInThisProcess();
        QTemporaryDir files;
        // Playing, removed, added instead.
        const QList<int> tones{440, 880, 660};
        QStringList tracks;
        for (int tone : tones) {
            tracks.append(files.filePath(QStringLiteral("%1.flac").arg(tone)));
            QVERIFY(
                flac_fixture::makeFlac(tracks.last(), {.durationMs = 3000, .frequencyHz = tone}));
        }
        Window w({tracks[0], tracks[1]}, QStringLiteral("pulsesink"));
        WindowMediaControls controls(w.form);
        QStringList shown;
        connect(&controls, &WindowMediaControls::mayHaveChanged, this, [&] {
            if (const auto track = controls.currentTrack()) {
                shown.append(track->path);
            }
        });
        // The player's word that it took the next file reaches the window as before.
        QStringList taken;
        w.player().setNextTakenHandler([&](const QString &path) {
            taken.append(path);
            w.form.transport().MusicPlayer_NextTaken(path);
        });
        QVERIFY(server.startRecording());
        w.form.PushButton1_Click();
        QTRY_VERIFY_WITH_TIMEOUT(taken.contains(tracks[1]), 8000);
        QVERIFY(w.player().duration() - w.player().Position() < 2.0);
        w.form.PushButton11_Click();
        if (refill) {
            w.form.playlist().Add(tracks[2]);
            QTRY_VERIFY_WITH_TIMEOUT(
                w.player().FileName() == tracks[2] && w.player().Position() > 0.5, 5000);
            QCOMPARE(w.harness.messages.shown.size(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(w.captions(), (QStringList{startCaption, pauseCaption}),
                                      5000);
            QCOMPARE(w.harness.messages.texts(), QStringList{QStringLiteral("No files added.")});
        }
        // What the sound server still holds reaches the sink.
        const qint64 until = server.recordedMs() + 500;
        QTRY_VERIFY_WITH_TIMEOUT(server.recordedMs() >= until, 5000);
        const sound_recorder::Recording recording = server.stopRecording();
        const QList<double> begins = sound_recorder::tonesBeginAt(recording, tones);
        const QString heard = QStringLiteral("the tones begin at %1, %2 and %3 ms")
                                  .arg(begins[0])
                                  .arg(begins[1])
                                  .arg(begins[2]);
        QVERIFY2(begins[0] >= 0, qPrintable(heard));
        QVERIFY2(begins[1] < 0, qPrintable(heard));
        if (refill) {
            QVERIFY2(begins[2] > begins[0], qPrintable(heard));
        }
        QVERIFY2(!shown.contains(tracks[1]), qPrintable(shown.join(u' ')));
        // The track playing at the end is still shown (the one added instead, or the one heard
        // last, stopped).
        QCOMPARE(controls.currentTrack()->path, refill ? tracks[2] : tracks[0]);
    }

    // Next while a track plays, as the user hears it on a sound server of the test's own: the
    // next track is heard on the stream the player already has open (the server's mixer keeps
    // showing the one stream it showed), the rest of the track that was playing is not heard,
    // the window and the desktop's media controls show the new track with its own length, and
    // a stop still gives the stream back. Also when the skip comes while paused, and at one and
    // a half times the speed.
    void skipIsHeardOnTheOpenStream_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("speed"); // the Speed slider: 50 is normal, 75 one and a half
        QTest::newRow("playing") << false << 50;
        QTest::newRow("paused") << true << 50;
        QTest::newRow("one and a half times as fast") << false << 75;
    }

    void skipIsHeardOnTheOpenStream()
    {
        QFETCH(bool, paused);
        QFETCH(int, speed);
        PrivateSoundServer server;
        QVERIFY2(server.ok(), "the private sound server did not start");
        server.useInThisProcess();
        QTemporaryDir files;
        const QString playing = files.filePath(QStringLiteral("playing.flac"));
        const QString next = files.filePath(QStringLiteral("next.flac"));
        QVERIFY(flac_fixture::makeFlac(
            playing, {.durationMs = 4000, .frequencyHz = 440, .title = QStringLiteral("First")}));
        QVERIFY(flac_fixture::makeFlac(
            next, {.durationMs = 2000, .frequencyHz = 880, .title = QStringLiteral("Second")}));
        Window w({playing, next}, QStringLiteral("pulsesink"));
        WindowMediaControls controls(w.form);
        w.form.Speed->setValue(speed);
        QVERIFY(server.startRecording());
        w.form.PushButton1_Click();
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.5, 5000);
        if (paused) {
            w.form.PushButton4_Click();
        }
        const QList<int> streams = server.playbackStreams();
        QCOMPARE(streams.size(), 1);
        // How long the first track has been heard (the position runs at the speed set).
        const double heardBeforeMs = w.player().Position() * 1000.0 * 50.0 / speed;
        w.form.PushButton7_Click(); // Next
        QCOMPARE(w.player().FileName(), next);
        QCOMPARE(w.player().State(), 1);
        QVERIFY(w.player().Position() < 0.2);
        QVERIFY2(std::abs(w.player().duration() - 2.0) < 0.01,
                 qPrintable(QString::number(w.player().duration())));
        QTRY_COMPARE_WITH_TIMEOUT(controls.currentTrack()->path, next, 2000);
        QCOMPARE(controls.currentTrack()->lengthUs, 2000000);
        QTRY_COMPARE_WITH_TIMEOUT(controls.currentTrack()->title, QStringLiteral("Second"), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.5, 5000);
        QCOMPARE(server.playbackStreams(), streams);
        QCOMPARE(w.harness.messages.shown.size(), 0);
        w.form.PushButton1_Click(); // stop
        QTRY_VERIFY_WITH_TIMEOUT(server.playbackStreams().isEmpty(), 2000);
        const sound_recorder::Recording recording = server.stopRecording();
        // A faster speed is heard higher.
        const int first = 440 * speed / 50;
        const int second = 880 * speed / 50;
        const QList<double> begins = sound_recorder::tonesBeginAt(recording, {first, second});
        QVERIFY2(
            begins[0] >= 0 && begins[1] > begins[0],
            qPrintable(
                QStringLiteral("the tones begin at %1 and %2 ms").arg(begins[0]).arg(begins[1])));
        // Nothing of the first track after the skip: what it played until then, at most.
        const double firstHeardMs = sound_recorder::toneHeardFor(recording, first);
        QVERIFY2(firstHeardMs <= heardBeforeMs + 100,
                 qPrintable(QStringLiteral("the first track was heard for %1 ms, skipped after "
                                           "%2 ms")
                                .arg(firstHeardMs)
                                .arg(heardBeforeMs)));
        // Half a second of the track, a third of a second at one and a half times the speed.
        QVERIFY(sound_recorder::toneHeardFor(recording, second) >= 300);
    }

    // Next while a track plays, to a file that cannot be played: it fails as a file loaded
    // afresh does, counts as ended, and the track after it is heard; the one that was playing
    // is not heard again.
    void skipToAFileThatCannotPlay_data() { addUnplayableKinds(); }

    void skipToAFileThatCannotPlay()
    {
        QFETCH(QString, kind);
        sound_recorder::registerElement();
        QTemporaryDir files;
        const QString playing = makeTone(files, QStringLiteral("playing.flac"), 4000, 440);
        const QString broken = files.filePath(QStringLiteral("broken.flac"));
        const QString after = makeTone(files, QStringLiteral("after.flac"), 3000, 880);
        QVERIFY(!playing.isEmpty() && makeBroken(broken, kind) && !after.isEmpty());
        Window w({playing, broken, after}, recorderSink);
        sound_recorder::clear();
        w.form.PushButton1_Click();
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.5, 5000);
        w.form.PushButton7_Click(); // Next
        QVERIFY(w.player().PlaybackFailed());
        QVERIFY(playOnToTheThird(w, after));
        QCOMPARE(w.harness.messages.shown.size(), 0);
        const sound_recorder::Recording recording = sound_recorder::recording();
        QVERIFY(sound_recorder::toneHeardFor(recording, 440) < 1500);
        QVERIFY(sound_recorder::toneHeardFor(recording, 880) >= 300);
    }

    // Next while a track plays, to a video clip: it is loaded as a clip loaded afresh is (its
    // frame size known), and plays.
    void skipToAVideoClip()
    {
        sound_recorder::registerElement();
        QTemporaryDir files;
        const QString playing = makeTone(files, QStringLiteral("playing.flac"), 4000, 440);
        const QString clip = files.filePath(QStringLiteral("clip.avi"));
        QVERIFY(!playing.isEmpty() && flac_fixture::makeVideoClip(clip, 160, 120));
        Window w({playing, clip}, recorderSink);
        w.form.PushButton1_Click();
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.3, 5000);
        w.form.PushButton7_Click(); // Next
        QCOMPARE(w.player().FileName(), clip);
        QVERIFY(w.player().HasVideo());
        QCOMPARE(w.player().Width(), 160);
        QCOMPARE(w.player().Height(), 120);
        QCOMPARE(w.player().State(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.3, 5000);
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // A file between two tracks that fails the check made when it is handed over is passed
    // over then: the track after it follows the one before with no silence between, as if the
    // broken entry were not in the list.
    void brokenFileBetweenTwoIsPassedOver_data() { addUnplayableKinds(); }

    void brokenFileBetweenTwoIsPassedOver()
    {
        QFETCH(QString, kind);
        sound_recorder::registerElement();
        QTemporaryDir files;
        const QString before = makeTone(files, QStringLiteral("before.flac"), 3000, 440);
        const QString broken = files.filePath(QStringLiteral("broken.flac"));
        const QString after = makeTone(files, QStringLiteral("after.flac"), 3000, 880);
        QVERIFY(!before.isEmpty() && makeBroken(broken, kind) && !after.isEmpty());
        Window w({before, broken, after}, recorderSink);
        sound_recorder::clear();
        w.form.PushButton1_Click();
        QVERIFY(playOnToTheThird(w, after));
        const sound_recorder::Recording recording = sound_recorder::recording();
        const sound_recorder::Heard heard = sound_recorder::listen(recording);
        QVERIFY2(heard.longestSilence <= recording.rate / 100,
                 qPrintable(silenceText(recording, heard)));
        QVERIFY(sound_recorder::toneHeardFor(recording, 440) >= 2950);
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // The track handed over passed its check, and breaks before it is reached (cut short, or
    // written over with text): the track playing is heard to its end, and the broken one is
    // passed over for the one after it.
    void nextTrackBrokenAfterItsCheck_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("breakBeforeTheEndMs");
        QTest::newRow("emptied 2.6 s before the end") << "empty" << 2600;
        QTest::newRow("cut inside its header 1.5 s before the end")
            << "cut inside the header" << 1500;
        QTest::newRow("written over with text 2 s before the end") << "text" << 2000;
        // The player takes the file as it was checked, and it fails as it is read.
        QTest::newRow("written over, its size and time kept, 2 s before the end")
            << "text, size and time kept" << 2000;
    }

    void nextTrackBrokenAfterItsCheck()
    {
        QFETCH(QString, kind);
        QFETCH(int, breakBeforeTheEndMs);
        sound_recorder::registerElement();
        QTemporaryDir files;
        constexpr int playingMs = 4000;
        const QString playing = makeTone(files, QStringLiteral("playing.flac"), playingMs, 440);
        const QString breaking = makeTone(files, QStringLiteral("breaking.flac"), 3000, 660);
        const QString after = makeTone(files, QStringLiteral("after.flac"), 3000, 880);
        QVERIFY(!playing.isEmpty() && !breaking.isEmpty() && !after.isEmpty());
        Window w({playing, breaking, after}, recorderSink);
        sound_recorder::clear();
        w.form.PushButton1_Click();
        const double breakAt = (playingMs - breakBeforeTheEndMs) / 1000.0;
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() >= breakAt, 8000);
        QVERIFY(kind == QLatin1String("text, size and time kept") ? overwriteUnseen(breaking)
                                                                  : makeBroken(breaking, kind));
        QVERIFY(playOnToTheThird(w, after));
        const sound_recorder::Recording recording = sound_recorder::recording();
        const double heardFor = sound_recorder::toneHeardFor(recording, 440);
        QVERIFY2(heardFor >= playingMs - 50,
                 qPrintable(QStringLiteral("the track playing was heard for %1 ms").arg(heardFor)));
        QVERIFY(sound_recorder::toneHeardFor(recording, 880) >= 300);
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }
};

QTEST_MAIN(TestTransportPipelines)
#include "tst_transport_pipelines.moc"
