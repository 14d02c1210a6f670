// The player's bus object against a fake window, on a private session bus of the suite's own
// (the suite runs under dbus-run-session). A second connection of the suite plays the desktop
// shell, the media keys and a second start. The seeks are also made against the main window
// itself, with the fake player.
#include "desktop/mpris_service.h"

#include "app/message_pump.h"
#include "app/window_media_controls.h"
#include "support/fake_media_player.h"
#include "support/flac_fixture.h"
#include "support/pump_script.h"
#include "support/transport_window.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <limits>

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");

class FakeHost final : public MediaControlsHost {
public:
    void raiseWindow() override { calls.append(QStringLiteral("raise")); }
    void quit() override { calls.append(QStringLiteral("quit")); }
    void playPause() override { calls.append(QStringLiteral("playPause")); }
    void play() override { calls.append(QStringLiteral("play")); }
    void pause() override { calls.append(QStringLiteral("pause")); }
    void stop() override { calls.append(QStringLiteral("stop")); }
    void next() override { calls.append(QStringLiteral("next")); }
    void previous() override { calls.append(QStringLiteral("previous")); }
    void seekTo(qint64 positionUs) override
    {
        calls.append(QStringLiteral("seekTo %1").arg(positionUs));
        position = positionUs;
    }
    void open(const QStringList &paths) override
    {
        calls.append(QStringLiteral("open ") + paths.join(QLatin1Char('|')));
    }
    Status status() override { return playbackStatus; }
    std::optional<Track> currentTrack() override { return track; }
    qint64 positionUs() override { return position; }
    int volumePercent() override { return volume; }
    void setVolumePercent(int percent) override { volume = percent; }
    bool shuffle() override { return random; }
    void setShuffle(bool on) override { random = on; }

    QStringList calls;
    Status playbackStatus = Status::Stopped;
    std::optional<Track> track;
    qint64 position = 0;
    int volume = 75;
    bool random = true;
};

// The desktop's side: a connection of its own, as a shell or a media-key daemon has.
QDBusConnection desktopBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
}

// A call from the desktop's connection. The service answers from this same thread, so the
// call waits in an event loop of its own rather than blocking it.
QDBusMessage callPlayer(const QString &interface, const QString &method,
                        const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(MprisService::busName,
                                                       MprisService::objectPath, interface, method);
    call.setArguments(arguments);
    return desktopBus().call(call, QDBus::BlockWithGui, 5000);
}

QVariant busProperty(const QString &interface, const QString &name)
{
    const QDBusMessage reply = callPlayer(QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return {};
    }
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QDBusMessage setBusProperty(const QString &name, const QVariant &value)
{
    return callPlayer(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                      {playerInterface, name, QVariant::fromValue(QDBusVariant(value))});
}

QVariantMap metadataFrom(const QVariant &value)
{
    QVariantMap map;
    if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> map;
    } else {
        map = value.toMap();
    }
    return map;
}

MediaControlsHost::Track someTrack()
{
    MediaControlsHost::Track track;
    track.path = QStringLiteral("/music/Live at the Hall/01 Opening.flac");
    track.lengthUs = 180 * 1000000LL;
    track.title = QStringLiteral("Opening");
    track.artist = QStringLiteral("The Quartet");
    track.album = QStringLiteral("Live at the Hall");
    track.albumArtist = QStringLiteral("The Quartet and Friends");
    track.trackNumber = 7;
    return track;
}

} // namespace

class TestMprisService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rootDescribesThePlayer();
    void methodsReachTheWindow_data();
    void methodsReachTheWindow();
    void metadataOfThePlayingEntry_data();
    void metadataOfThePlayingEntry();
    void propertiesChangedCarriesOnlyWhatChanged();
    void artUrlOfTheTracksPicture();
    void volumeAndShuffleWritesReachTheWindow();
    void seekingWithinAndPastTheTrack();
    void setPositionIgnoresAnotherTrack();
    void seeksByTheLargestOffsetsOnTheWindow_data();
    void seeksByTheLargestOffsetsOnTheWindow();
    void openUriTakesLocalFilesOnly();
    void openUriTakesOnlyWhatCanBeATrack_data();
    void openUriTakesOnlyWhatCanBeATrack();
    void handOverLeavesOutWhatCannotBeATrack();
    void secondStartHandsOverAndFindsTheNameHeld();
    void handOverBeforeTheWindowIsReadyWaits();

private:
    std::unique_ptr<MprisService> service_;
    FakeHost host_;
    // The user's cache folder, where the pictures are written.
    QTemporaryDir cache_;
};

void TestMprisService::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        QFAIL("this suite runs on a private session bus (dbus-run-session)");
    }
    QVERIFY(cache_.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
}

void TestMprisService::init()
{
    host_ = FakeHost();
    service_ = std::make_unique<MprisService>(QDBusConnection::sessionBus());
    QCOMPARE(service_->claim(), MprisService::Claim::Claimed);
    service_->setHost(&host_);
}

void TestMprisService::cleanup()
{
    service_.reset();
    QDBusConnection::sessionBus().interface()->unregisterService(MprisService::busName);
}

void TestMprisService::rootDescribesThePlayer()
{
    QCOMPARE(busProperty(rootInterface, QStringLiteral("Identity")).toString(),
             QStringLiteral("Brisvane Software"));
    QCOMPARE(busProperty(rootInterface, QStringLiteral("DesktopEntry")).toString(),
             QStringLiteral("brisvane"));
    QCOMPARE(busProperty(rootInterface, QStringLiteral("CanRaise")).toBool(), true);
    QCOMPARE(busProperty(rootInterface, QStringLiteral("CanQuit")).toBool(), true);
    QCOMPARE(busProperty(rootInterface, QStringLiteral("SupportedUriSchemes")).toStringList(),
             QStringList{QStringLiteral("file")});
    QVERIFY(busProperty(rootInterface, QStringLiteral("SupportedMimeTypes"))
                .toStringList()
                .contains(QStringLiteral("audio/flac")));
    QCOMPARE(busProperty(playerInterface, QStringLiteral("LoopStatus")).toString(),
             QStringLiteral("Playlist"));
    QCOMPARE(busProperty(playerInterface, QStringLiteral("Rate")).toDouble(), 1.0);
    for (const char *flag :
         {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"}) {
        QVERIFY2(busProperty(playerInterface, QString::fromLatin1(flag)).toBool(), flag);
    }
}

void TestMprisService::methodsReachTheWindow_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("call");
    QTest::newRow("PlayPause") << playerInterface << "PlayPause"
                               << "playPause";
    QTest::newRow("Play") << playerInterface << "Play"
                          << "play";
    QTest::newRow("Pause") << playerInterface << "Pause"
                           << "pause";
    QTest::newRow("Stop") << playerInterface << "Stop"
                          << "stop";
    QTest::newRow("Next") << playerInterface << "Next"
                          << "next";
    QTest::newRow("Previous") << playerInterface << "Previous"
                              << "previous";
    QTest::newRow("Raise") << rootInterface << "Raise"
                           << "raise";
    QTest::newRow("Quit") << rootInterface << "Quit"
                          << "quit";
}

void TestMprisService::methodsReachTheWindow()
{
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QString, call);
    const QDBusMessage reply = callPlayer(interface, method);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_.calls, QStringList{call});
}

void TestMprisService::metadataOfThePlayingEntry_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("tagged") << "Opening"
                            << "Opening";
    QTest::newRow("no title tag: the file name") << ""
                                                 << "01 Opening.flac";
}

void TestMprisService::metadataOfThePlayingEntry()
{
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    host_.track = someTrack();
    host_.track->title = title;
    const QVariantMap metadata =
        metadataFrom(busProperty(playerInterface, QStringLiteral("Metadata")));
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), shownTitle);
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(),
             QStringLiteral("file:///music/Live%20at%20the%20Hall/01%20Opening.flac"));
    QCOMPARE(metadata.value(QStringLiteral("xesam:album")).toString(),
             QStringLiteral("Live at the Hall"));
    QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
             QStringList{QStringLiteral("The Quartet")});
    QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 180 * 1000000LL);
    QCOMPARE(metadata.value(QStringLiteral("xesam:albumArtist")).toStringList(),
             QStringList{QStringLiteral("The Quartet and Friends")});
    QCOMPARE(metadata.value(QStringLiteral("xesam:trackNumber")).metaType(),
             QMetaType::fromType<int>());
    QCOMPARE(metadata.value(QStringLiteral("xesam:trackNumber")).toInt(), 7);
    // No such file: no picture.
    QVERIFY(!metadata.contains(QStringLiteral("mpris:artUrl")));
    const QString id =
        metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    QCOMPARE(id, MprisService::trackId(host_.track->path));
    QVERIFY(id != MprisService::trackId(QStringLiteral("/music/another.flac")));
    QVERIFY(!id.startsWith(QStringLiteral("/org/mpris")));

    // Where the tags name neither, the keys are left out.
    host_.track->albumArtist.clear();
    host_.track->trackNumber = 0;
    const QVariantMap untagged =
        metadataFrom(busProperty(playerInterface, QStringLiteral("Metadata")));
    QVERIFY(!untagged.contains(QStringLiteral("xesam:albumArtist")));
    QVERIFY(!untagged.contains(QStringLiteral("xesam:trackNumber")));

    host_.track.reset();
    const QVariantMap none = metadataFrom(busProperty(playerInterface, QStringLiteral("Metadata")));
    QCOMPARE(none.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QVERIFY(!none.contains(QStringLiteral("xesam:url")));
}

// Records one signal of the player's object as the desktop's connection receives it.
class BusSignalListener : public QObject {
    Q_OBJECT
public:
    BusSignalListener(const QString &interface, const QString &name)
    {
        desktopBus().connect(MprisService::busName, MprisService::objectPath, interface, name, this,
                             SLOT(receive(QDBusMessage)));
    }
    QList<QVariantList> received;

public Q_SLOTS:
    void receive(const QDBusMessage &message) { received.append(message.arguments()); }
};

void TestMprisService::propertiesChangedCarriesOnlyWhatChanged()
{
    BusSignalListener changes(QStringLiteral("org.freedesktop.DBus.Properties"),
                              QStringLiteral("PropertiesChanged"));
    host_.playbackStatus = MediaControlsHost::Status::Playing;
    host_.track = someTrack();
    service_->propertiesMayHaveChanged();
    service_->propertiesMayHaveChanged(); // coalesced into one signal
    QTRY_COMPARE_WITH_TIMEOUT(changes.received.size(), 1, 5000);
    QCOMPARE(changes.received.first().value(0).toString(), playerInterface);
    const QVariantMap first = metadataFrom(changes.received.first().value(1));
    QCOMPARE(QSet<QString>(first.keyBegin(), first.keyEnd()),
             (QSet<QString>{QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata")}));
    QCOMPARE(first.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

    // Nothing changed: nothing is sent.
    service_->propertiesMayHaveChanged();
    host_.volume = 40;
    service_->propertiesMayHaveChanged();
    QTRY_COMPARE_WITH_TIMEOUT(changes.received.size(), 2, 5000);
    const QVariantMap second = metadataFrom(changes.received.at(1).value(1));
    QCOMPARE(second.keys(), QStringList{QStringLiteral("Volume")});
    QCOMPARE(second.value(QStringLiteral("Volume")).toDouble(), 0.4);
}

// The picture of the track (embedded, here) is looked for as the track is shown, and told as a
// change of the metadata once it is known: a file:// URL of the picture written to the cache.
void TestMprisService::artUrlOfTheTracksPicture()
{
    QTemporaryDir music;
    const QString withPicture = music.filePath(QStringLiteral("with picture.flac"));
    QVERIFY(flac_fixture::makeFlacWithPictures(
        withPicture, {flac_fixture::pictureBlock({.data = flac_fixture::pngImage({30, 20})})}));
    QTemporaryDir otherAlbum;
    const QString without = otherAlbum.filePath(QStringLiteral("without.flac"));
    QVERIFY(flac_fixture::makeFlac(without));
    BusSignalListener changes(QStringLiteral("org.freedesktop.DBus.Properties"),
                              QStringLiteral("PropertiesChanged"));
    const auto toldArtUrl = [&changes] {
        for (const QVariantList &arguments : std::as_const(changes.received)) {
            QVariantMap changed;
            arguments.value(1).value<QDBusArgument>() >> changed;
            const QVariantMap metadata = metadataFrom(changed.value(QStringLiteral("Metadata")));
            if (metadata.contains(QStringLiteral("mpris:artUrl"))) {
                return metadata.value(QStringLiteral("mpris:artUrl")).toString();
            }
        }
        return QString();
    };

    host_.track = someTrack();
    host_.track->path = without;
    service_->propertiesMayHaveChanged();
    QTRY_VERIFY_WITH_TIMEOUT(!changes.received.isEmpty(), 10000);

    // The pictures are looked for one after the other: once this one is told, the track before
    // is known to have none.
    host_.track->path = withPicture;
    service_->propertiesMayHaveChanged();
    QTRY_VERIFY_WITH_TIMEOUT(!toldArtUrl().isEmpty(), 10000);
    const QUrl url(toldArtUrl());
    QVERIFY(url.isLocalFile());
    QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(),
             QDir(cache_.filePath(QStringLiteral("brisvane/art"))).absolutePath());
    QCOMPARE(QImage(url.toLocalFile()).size(), QSize(30, 20));
    QCOMPARE(metadataFrom(busProperty(playerInterface, QStringLiteral("Metadata")))
                 .value(QStringLiteral("mpris:artUrl"))
                 .toString(),
             url.toString());

    host_.track->path = without;
    QVERIFY(!metadataFrom(busProperty(playerInterface, QStringLiteral("Metadata")))
                 .contains(QStringLiteral("mpris:artUrl")));
}

void TestMprisService::volumeAndShuffleWritesReachTheWindow()
{
    QCOMPARE(busProperty(playerInterface, QStringLiteral("Volume")).toDouble(), 0.75);
    QCOMPARE(setBusProperty(QStringLiteral("Volume"), 0.5).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_.volume, 50);
    QCOMPARE(setBusProperty(QStringLiteral("Volume"), 1.7).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_.volume, 100);
    QCOMPARE(setBusProperty(QStringLiteral("Volume"), -0.2).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_.volume, 0);

    QCOMPARE(setBusProperty(QStringLiteral("Shuffle"), false).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_.random, false);
    QCOMPARE(busProperty(playerInterface, QStringLiteral("Shuffle")).toBool(), false);
}

void TestMprisService::seekingWithinAndPastTheTrack()
{
    host_.track = someTrack();
    host_.position = 10 * 1000000LL;
    BusSignalListener seeked(playerInterface, QStringLiteral("Seeked"));

    callPlayer(playerInterface, QStringLiteral("Seek"), {qlonglong(5 * 1000000LL)});
    QCOMPARE(host_.calls, QStringList{QStringLiteral("seekTo 15000000")});
    QCOMPARE(busProperty(playerInterface, QStringLiteral("Position")).toLongLong(), 15000000LL);
    QTRY_COMPARE_WITH_TIMEOUT(seeked.received.size(), 1, 5000);
    QCOMPARE(seeked.received.first().value(0).toLongLong(), 15000000LL);

    callPlayer(playerInterface, QStringLiteral("Seek"), {qlonglong(-60 * 1000000LL)});
    QCOMPARE(host_.calls.last(), QStringLiteral("seekTo 0"));

    callPlayer(playerInterface, QStringLiteral("Seek"), {qlonglong(200 * 1000000LL)});
    QCOMPARE(host_.calls.last(), QStringLiteral("next"));
}

void TestMprisService::setPositionIgnoresAnotherTrack()
{
    host_.track = someTrack();
    const QDBusObjectPath stale(MprisService::trackId(QStringLiteral("/music/other.flac")));
    callPlayer(playerInterface, QStringLiteral("SetPosition"),
               {QVariant::fromValue(stale), qlonglong(1000000)});
    QVERIFY(host_.calls.isEmpty());

    const QDBusObjectPath current(MprisService::trackId(host_.track->path));
    callPlayer(playerInterface, QStringLiteral("SetPosition"),
               {QVariant::fromValue(current), qlonglong(181 * 1000000LL)}); // past the end
    QVERIFY(host_.calls.isEmpty());
    callPlayer(playerInterface, QStringLiteral("SetPosition"),
               {QVariant::fromValue(current), qlonglong(42 * 1000000LL)});
    QCOMPARE(host_.calls, QStringList{QStringLiteral("seekTo 42000000")});
}

void TestMprisService::seeksByTheLargestOffsetsOnTheWindow_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("entry");       // the entry playing afterwards
    QTest::addColumn<double>("position"); // and where it stands
    QTest::newRow("Seek forward by the largest offset: the next entry")
        << "Seek" << qlonglong(std::numeric_limits<qint64>::max()) << 2 << 0.0;
    QTest::newRow("Seek back by the largest offset: the start of the track")
        << "Seek" << qlonglong(std::numeric_limits<qint64>::min()) << 1 << 0.0;
    QTest::newRow("SetPosition far past the end: nothing changes")
        << "SetPosition" << qlonglong(std::numeric_limits<qint64>::max()) << 1 << 1.25;
}

// The desktop's seeks against the window itself, with the fake player: an offset as large as
// the bus carries is past the end (or before the start) of any track, and does not wrap round
// to its start.
void TestMprisService::seeksByTheLargestOffsetsOnTheWindow()
{
    QFETCH(QString, method);
    QFETCH(qlonglong, value);
    QFETCH(int, entry);
    QFETCH(double, position);
    QTemporaryDir files;
    QStringList tracks;
    for (int i = 1; i <= 3; ++i) {
        tracks.append(files.filePath(QStringLiteral("t%1.flac").arg(i)));
        QVERIFY(MakeStandInTrack(tracks.last()));
    }
    TransportWindow window(FormHarness::Media::Fake, tracks, true);
    FormHarness &harness = window.harness;
    Form1 &form = window.form;
    for (const QString &track : tracks) {
        harness.trackLengths.insert(track, 180.0);
    }
    WindowMediaControls controls(form);
    service_->setHost(&controls);
    const auto playing = [&form] {
        return form.transport().MusicPlayer()->FileName() + QStringLiteral(" at ") +
               QString::number(form.transport().MusicPlayer()->Position());
    };
    const QString expected = tracks[entry - 1] + QStringLiteral(" at ") + QString::number(position);

    PumpScript script;
    script
        .step(
            QStringLiteral("Play"), [&] { controls.play(); },
            [&] { return controls.status() == MediaControlsHost::Status::Playing; })
        .step(QStringLiteral("plays on for 1.25 s"), [&] { harness.fakePlayer()->advance(1.25); })
        .step(
            method,
            [&] {
                QVariantList arguments{value};
                if (method == QLatin1String("SetPosition")) {
                    arguments.prepend(QVariant::fromValue(
                        QDBusObjectPath(MprisService::trackId(tracks.first()))));
                }
                callPlayer(playerInterface, method, arguments);
            },
            [&] { return playing() == expected; }, 5000)
        .holds(
            QStringLiteral("and stays there"), [&] { return playing() == expected; }, 300);
    // The pump returns once the script is over; the program does not end (the calls of the
    // tests after this one still wait in event loops of their own).
    script.start([&form] { form.pump().Stop(); });
    form.Timer1_Timer();
    service_->setHost(&host_);
    QVERIFY2(script.failures.isEmpty(),
             qPrintable(script.failures.join(u'\n') + QStringLiteral("; ") + playing()));
    QVERIFY(script.finished());
    QCOMPARE(harness.messages.texts(), QStringList());
}

void TestMprisService::openUriTakesLocalFilesOnly()
{
    const QDBusMessage web = callPlayer(playerInterface, QStringLiteral("OpenUri"),
                                        {QStringLiteral("https://example.org/a.flac")});
    QCOMPARE(web.type(), QDBusMessage::ErrorMessage);
    QVERIFY(host_.calls.isEmpty());
    const QDBusMessage local = callPlayer(playerInterface, QStringLiteral("OpenUri"),
                                          {QStringLiteral("file:///music/a%20b.flac")});
    QCOMPARE(local.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_.calls, QStringList{QStringLiteral("open /music/a b.flac")});
}

// A file URI names a track only when its path is one the list can hold and play: absolute, no
// control character (a NUL would have the list show one file while another plays), no longer
// than a path can be, on this machine, and all of it the path.
void TestMprisService::openUriTakesOnlyWhatCanBeATrack_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("opened"); // empty: refused
    const QString longest = QStringLiteral("/music/") + QString(4095 - 7, QLatin1Char('a'));
    const QString tooLong = longest + QLatin1Char('a');
    QTest::newRow("NUL, then a way to another file") << "file:///music/t3.flac%00/../../../t6.flac"
                                                     << "";
    QTest::newRow("line feed") << "file:///music/a%0Ab.flac"
                               << "";
    QTest::newRow("escape") << "file:///music/a%1Bb.flac"
                            << "";
    QTest::newRow("C1 control") << "file:///music/a%C2%85b.flac"
                                << "";
    QTest::newRow("relative") << "file:t3.flac"
                              << "";
    QTest::newRow("relative with a dot") << "file:./t3.flac"
                                         << "";
    QTest::newRow("100,017 characters")
        << QStringLiteral("file:///music/") + QString(100000, QLatin1Char('a')) +
               QStringLiteral(".flac")
        << "";
    QTest::newRow("4,096 bytes") << QUrl::fromLocalFile(tooLong).toString(QUrl::FullyEncoded) << "";
    QTest::newRow("4,096 bytes of two-byte characters")
        << QUrl::fromLocalFile(QStringLiteral("/music/") + QString(2045, QChar(0xE9)))
               .toString(QUrl::FullyEncoded)
        << "";
    QTest::newRow("another machine") << "file://elsewhere/music/a.flac"
                                     << "";
    QTest::newRow("not UTF-8") << "file:///music/bad%FF.flac"
                               << "";
    QTest::newRow("the stored list's separator") << "file:///music/a%7C%7CMySeparator12%7C%7Cb.flac"
                                                 << "";
    QTest::newRow("a query") << "file:///music/a.flac?start=10"
                             << "";
    QTest::newRow("4,095 bytes") << QUrl::fromLocalFile(longest).toString(QUrl::FullyEncoded)
                                 << longest;
    QTest::newRow("this machine by name") << "file://localhost/music/a.flac"
                                          << "/music/a.flac";
    QTest::newRow("a question mark in the name") << "file:///music/Why%3F.flac"
                                                 << "/music/Why?.flac";
}

void TestMprisService::openUriTakesOnlyWhatCanBeATrack()
{
    QFETCH(QString, uri);
    QFETCH(QString, opened);
    const QDBusMessage reply = callPlayer(playerInterface, QStringLiteral("OpenUri"), {uri});
    if (opened.isEmpty()) {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(host_.calls, QStringList());
    } else {
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(host_.calls, QStringList{QStringLiteral("open ") + opened});
    }
}

// What a second start hands over goes through the same check: what cannot be a track is left
// out, the rest is opened.
void TestMprisService::handOverLeavesOutWhatCannotBeATrack()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        MprisService::busName, MprisService::objectPath,
        QStringLiteral("software.brisvane.Instance"), QStringLiteral("Open"));
    call << QStringList{QStringLiteral("t3.flac"), QStringLiteral("./t3.flac"),
                        QStringLiteral("/music/") + QString(5000, QLatin1Char('a')),
                        QStringLiteral("/music/a\tb.flac"), QStringLiteral("/music/good.flac")};
    QCOMPARE(desktopBus().call(call, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_.calls, QStringList{QStringLiteral("open /music/good.flac")});
}

void TestMprisService::secondStartHandsOverAndFindsTheNameHeld()
{
    MprisService second(desktopBus());
    QCOMPARE(second.claim(), MprisService::Claim::HeldByAnother);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const bool handed = MprisService::handOver(
        desktopBus(), {QStringLiteral("song.flac"), QStringLiteral("/abs/other.flac")});
    QDir::setCurrent(before);
    QVERIFY(handed);
    QCOMPARE(host_.calls, QStringList{QStringLiteral("open ") + folder.path() +
                                      QStringLiteral("/song.flac|/abs/other.flac")});

    QVERIFY(MprisService::handOver(desktopBus(), {}));
    QCOMPARE(host_.calls.last(), QStringLiteral("raise"));
}

void TestMprisService::handOverBeforeTheWindowIsReadyWaits()
{
    service_->setHost(nullptr);
    QVERIFY(MprisService::handOver(desktopBus(), {QStringLiteral("/abs/early.flac")}));
    QVERIFY(MprisService::handOver(desktopBus(), {}));
    QVERIFY(host_.calls.isEmpty());
    service_->setHost(&host_);
    QCOMPARE(host_.calls,
             (QStringList{QStringLiteral("raise"), QStringLiteral("open /abs/early.flac")}));
}

QTEST_MAIN(TestMprisService)
#include "tst_dbus_mpris_service.moc"
