// Tracks played on the desktop's kind of sound output, a sound server (of the test's own, with
// a null sink), and heard where the sound goes: at the sink's monitor.
#include "app/form1.h"
#include "media/gst_media_player.h"
#include "playback/cls_music.h"
#include "support/flac_fixture.h"
#include "support/private_sound_server.h"
#include "support/transport_window.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The level of a tone of the fixture (a sine at 0.3) at full volume is about 0.2.
constexpr double heard = 0.05;

struct Window : TransportWindow {
    explicit Window(const QStringList &entries)
        : TransportWindow(FormHarness::Media::RealTimePipelines, entries, true,
                          GstMediaPlayers(QStringLiteral("pulsesink")))
    {
    }
};

} // namespace

class TestSoundServerPipelines : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PrivateSoundServer> server_;

private Q_SLOTS:
    void initTestCase()
    {
        server_ = std::make_unique<PrivateSoundServer>();
        QVERIFY2(server_->ok(), "the private sound server did not start");
        // The players of this process play there.
        const QHash<QString, QString> environment = server_->clientEnvironment();
        for (auto entry = environment.cbegin(); entry != environment.cend(); ++entry) {
            qputenv(entry.key().toLocal8Bit().constData(), entry.value().toLocal8Bit());
        }
    }

    // A file whose tags are huge plays, and so do the tracks after it: what the sound server
    // is told of the stream stays small enough for it to keep the player's connection.
    void hugeTagsKeepTheSoundGoing_data()
    {
        QTest::addColumn<QList<QByteArray>>("comments");
        QTest::newRow("a title of a megabyte")
            << QList<QByteArray>{"TITLE=" + QByteArray(1000000, 'x')};
        QList<QByteArray> artists;
        for (int i = 0; i < 100000; ++i) {
            artists.append("ARTIST=Artist " + QByteArray::number(i));
        }
        QTest::newRow("100,000 artists") << artists;
    }

    void hugeTagsKeepTheSoundGoing()
    {
        QFETCH(QList<QByteArray>, comments);
        QTemporaryDir files;
        const QString tagged = files.filePath(QStringLiteral("tagged.flac"));
        const QString plain = files.filePath(QStringLiteral("plain.flac"));
        QVERIFY(flac_fixture::makeFlacWithComments(tagged, comments,
                                                   {.durationMs = 3000, .frequencyHz = 440}));
        QVERIFY(flac_fixture::makeFlac(plain, {.durationMs = 3000, .frequencyHz = 880}));
        Window w({tagged, plain});
        QCOMPARE(server_->levelOver(200), 0.0);
        w.form.PushButton1_Click();
        QVERIFY(QTest::qWaitFor([&] { return server_->levelOver(200) > heard; }, 2500));
        QCOMPARE(w.selected(), 1);
        QVERIFY(QTest::qWaitFor([&] { return w.selected() == 2; }, 8000));
        QVERIFY(server_->levelOver(500) > heard);
        QCOMPARE(w.player().State(), 1);
        w.form.PushButton1_Click(); // stop
        QTRY_VERIFY_WITH_TIMEOUT(server_->levelOver(200) < heard / 10, 5000);
    }

    // The sound server drops the player's connection in the middle of a track: the player
    // moves on to the next track, and it is heard, on a connection of its own.
    void droppedByTheSoundServerTheNextTrackIsHeard()
    {
        QTemporaryDir files;
        QStringList tracks;
        for (int tone : {440, 660, 880}) {
            tracks.append(files.filePath(QStringLiteral("%1.flac").arg(tone)));
            QVERIFY(
                flac_fixture::makeFlac(tracks.last(), {.durationMs = 20000, .frequencyHz = tone}));
        }
        Window w(tracks);
        w.form.PushButton1_Click();
        QVERIFY(QTest::qWaitFor([&] { return server_->levelOver(200) > heard; }, 5000));
        QVERIFY(server_->dropClientsOf(QCoreApplication::applicationPid()) > 0);
        QVERIFY(QTest::qWaitFor([&] { return w.selected() == 2; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return server_->levelOver(200) > heard; }, 5000));
        QCOMPARE(w.player().FileName(), tracks[1]);
        QCOMPARE(w.player().State(), 1);
        w.form.PushButton1_Click(); // stop
    }
};

QTEST_MAIN(TestSoundServerPipelines)
#include "tst_sound_server_pipelines.moc"
