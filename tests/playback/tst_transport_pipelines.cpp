// The end-of-track check on real pipelines: files that no decoder plays are moved past, and the
// track after them is heard.
#include "app/app_title.h"
#include "app/form1.h"
#include "desktop/controls.h"
#include "media/gst_media_player.h"
#include "playback/cls_music.h"
#include "support/flac_fixture.h"
#include "support/form_harness.h"
#include "support/transport_window.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

namespace {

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
        QVERIFY(w.form.IsPlaying);
        QCOMPARE(w.captions(), (QStringList{stopCaption, pauseCaption}));
        QCOMPARE(w.harness.messages.shown.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.player().Position() > 0.3, 3000);
        w.form.PushButton1_Click(); // stop: the recording is closed
        QFile heard(recording);
        QVERIFY(heard.open(QIODevice::ReadOnly));
        QVERIFY(peakOf(heard.readAll()) > 1000);
    }
};

QTEST_MAIN(TestTransportPipelines)
#include "tst_transport_pipelines.moc"
