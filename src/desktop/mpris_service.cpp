#include "desktop/mpris_service.h"

#include "core/log.h"
#include "core/texts.h"
#include "core/track_paths.h"
#include "desktop/mpris_adaptors.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMpris, "brisvane.mpris")

const QString MprisService::busName = QStringLiteral("org.mpris.MediaPlayer2.brisvane");
const QString MprisService::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString instanceInterface = QStringLiteral("software.brisvane.Instance");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The running copy may be busy with a box or a scan for a moment; a second start waits that long.
constexpr int handOverTimeoutMs = 10000;
constexpr qint64 usPerSecond = 1000000;

QString statusText(MediaControlsHost::Status status)
{
    switch (status) {
    case MediaControlsHost::Status::Playing:
        return QStringLiteral("Playing");
    case MediaControlsHost::Status::Paused:
        return QStringLiteral("Paused");
    case MediaControlsHost::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap metadataOf(const std::optional<MediaControlsHost::Track> &track, const QString &artUrl)
{
    if (!track) {
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(
                     QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    }
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(MprisService::trackId(track->path))));
    map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(track->lengthUs)));
    map.insert(QStringLiteral("xesam:url"),
               QUrl::fromLocalFile(track->path).toString(QUrl::FullyEncoded));
    map.insert(QStringLiteral("xesam:title"),
               track->title.isEmpty() ? QFileInfo(track->path).fileName() : track->title);
    if (!track->artist.isEmpty()) {
        map.insert(QStringLiteral("xesam:artist"), QStringList{track->artist});
    }
    if (!track->album.isEmpty()) {
        map.insert(QStringLiteral("xesam:album"), track->album);
    }
    if (!track->albumArtist.isEmpty()) {
        map.insert(QStringLiteral("xesam:albumArtist"), QStringList{track->albumArtist});
    }
    if (track->trackNumber > 0) {
        map.insert(QStringLiteral("xesam:trackNumber"), track->trackNumber);
    }
    if (!artUrl.isEmpty()) {
        map.insert(QStringLiteral("mpris:artUrl"), artUrl);
    }
    return map;
}

} // namespace

// ---- The service ----

MprisService::MprisService(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    // A picture found after the track was shown is told as a change of the metadata.
    connect(&coverArt_, &CoverArt::found, this, &MprisService::propertiesMayHaveChanged);
}

MprisService::~MprisService()
{
    release();
}

void MprisService::release()
{
    if (registered_) {
        bus_.unregisterObject(objectPath);
        registered_ = false;
    }
    if (ownsName_) {
        ownsName_ = false;
        constexpr int answeredWithinMs = 1000;
        bus_.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                 QStringLiteral("/org/freedesktop/DBus"),
                                                 QStringLiteral("org.freedesktop.DBus"),
                                                 QStringLiteral("ReleaseName"))
                      << busName,
                  QDBus::Block, answeredWithinMs);
    }
}

MprisService::Claim MprisService::claim()
{
    if (!bus_.isConnected() || bus_.interface() == nullptr) {
        return Claim::NoBus;
    }
    if (object_ == nullptr) {
        object_ = new MprisObject(this);
        new MprisRootAdaptor(object_, *this);
        player_ = new MprisPlayerAdaptor(object_, *this);
        new InstanceAdaptor(object_, *this);
        registered_ = bus_.registerObject(objectPath, object_, QDBusConnection::ExportAdaptors);
        if (!registered_) {
            Log::failure(lcMpris())
                << "could not publish the media controls:" << bus_.lastError().message();
        }
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        Log::failure(lcMpris()) << "could not ask for the bus name:" << reply.error().message();
        return Claim::NoBus;
    }
    ownsName_ = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return ownsName_ ? Claim::Claimed : Claim::HeldByAnother;
}

bool MprisService::handOver(QDBusConnection bus, const QStringList &paths)
{
    QStringList absolute;
    for (const QString &path : paths) {
        absolute.append(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath, instanceInterface,
                                                       QStringLiteral("Open"));
    call << absolute;
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, handOverTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Log::failure(lcMpris()) << "the running player did not take the files:"
                                << reply.errorMessage();
        return false;
    }
    return true;
}

void MprisService::setHost(MediaControlsHost *host)
{
    host_ = host;
    if (host_ == nullptr) {
        return;
    }
    shown_ = current();
    if (pendingRaise_) {
        pendingRaise_ = false;
        host_->raiseWindow();
    }
    const QList<QStringList> opens = std::exchange(pendingOpens_, {});
    for (const QStringList &paths : opens) {
        host_->open(paths);
    }
}

void MprisService::open(const QStringList &paths)
{
    if (host_ == nullptr) {
        pendingOpens_.append(paths);
        return;
    }
    host_->open(paths);
}

void MprisService::raiseWindow()
{
    if (host_ == nullptr) {
        pendingRaise_ = true;
        return;
    }
    host_->raiseWindow();
}

void MprisService::propertiesMayHaveChanged()
{
    if (changeCheckQueued_ || !registered_) {
        return;
    }
    changeCheckQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        changeCheckQueued_ = false;
        sendChanges();
    });
}

MprisService::Shown MprisService::current()
{
    if (host_ == nullptr) {
        return {};
    }
    std::optional<MediaControlsHost::Track> track = host_->currentTrack();
    QString artUrl = artUrlOf(track);
    return {host_->status(), std::move(track), std::move(artUrl), host_->volumePercent(),
            host_->shuffle()};
}

QString MprisService::artUrlOf(const std::optional<MediaControlsHost::Track> &track)
{
    // Unknown yet: none for now; the picture's look-up tells when it is known.
    return track ? coverArt_.urlOf(track->path).value_or(QString()) : QString();
}

QVariantMap MprisService::metadata()
{
    const std::optional<MediaControlsHost::Track> track =
        host_ != nullptr ? host_->currentTrack() : std::nullopt;
    return metadataOf(track, artUrlOf(track));
}

void MprisService::sendChanges()
{
    const Shown now = current();
    QVariantMap changed;
    if (now.status != shown_.status) {
        changed.insert(QStringLiteral("PlaybackStatus"), statusText(now.status));
    }
    if (now.track != shown_.track || now.artUrl != shown_.artUrl) {
        changed.insert(QStringLiteral("Metadata"), metadataOf(now.track, now.artUrl));
    }
    if (now.volume != shown_.volume) {
        changed.insert(QStringLiteral("Volume"), now.volume / 100.0);
    }
    if (now.shuffle != shown_.shuffle) {
        changed.insert(QStringLiteral("Shuffle"), now.shuffle);
    }
    shown_ = now;
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, propertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    signal << playerInterface << changed << QStringList();
    bus_.send(signal);
}

void MprisService::seeked(qint64 positionUs)
{
    if (player_ != nullptr) {
        Q_EMIT player_->Seeked(positionUs);
    }
}

QString MprisService::trackId(const QString &path)
{
    // Object paths allow only [A-Za-z0-9_] in an element; the entry's text is hashed into one.
    const QByteArray digest =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("/software/brisvane/track/") + QString::fromLatin1(digest);
}

// ---- The published object ----

bool MprisObject::callerIsThisUser()
{
    // The session bus admits only its own user; a caller under another user id (a bus opened
    // up by its configuration) gets no say over this user's list.
    if (!calledFromDBus()) {
        return true;
    }
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid()) {
        return true;
    }
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not this user's player"));
    return false;
}

// ---- org.mpris.MediaPlayer2 ----

MprisRootAdaptor::MprisRootAdaptor(QObject *object, MprisService &service)
    : QDBusAbstractAdaptor(object)
    , service_(service)
{
}

QString MprisRootAdaptor::identity() const
{
    return texts::displayName;
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("brisvane");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    // The types that the desktop entry offers the player for.
    return {QStringLiteral("audio/flac"), QStringLiteral("audio/x-flac")};
}

void MprisRootAdaptor::Raise()
{
    service_.raiseWindow();
}

void MprisRootAdaptor::Quit()
{
    if (MediaControlsHost *host = service_.host()) {
        host->quit();
    }
}

// ---- org.mpris.MediaPlayer2.Player ----

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject *object, MprisService &service)
    : QDBusAbstractAdaptor(object)
    , service_(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    MediaControlsHost *host = service_.host();
    return statusText(host != nullptr ? host->status() : MediaControlsHost::Status::Stopped);
}

bool MprisPlayerAdaptor::shuffle() const
{
    MediaControlsHost *host = service_.host();
    return host != nullptr && host->shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    if (MediaControlsHost *host = service_.host()) {
        host->setShuffle(on);
        service_.propertiesMayHaveChanged();
    }
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return service_.metadata();
}

double MprisPlayerAdaptor::volume() const
{
    MediaControlsHost *host = service_.host();
    return host != nullptr ? host->volumePercent() / 100.0 : 0.0;
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    if (MediaControlsHost *host = service_.host()) {
        // The slider has whole steps from 0 to 100; anything outside the range is clamped.
        host->setVolumePercent(qRound(qBound(0.0, volume, 1.0) * 100.0));
        service_.propertiesMayHaveChanged();
    }
}

qlonglong MprisPlayerAdaptor::position() const
{
    MediaControlsHost *host = service_.host();
    return host != nullptr ? host->positionUs() : 0;
}

MprisObject &MprisPlayerAdaptor::object() const
{
    return *static_cast<MprisObject *>(parent());
}

void MprisPlayerAdaptor::refuse(QDBusError::ErrorType error, const QString &why)
{
    if (object().calledFromDBus()) {
        object().sendErrorReply(error, why);
    }
}

void MprisPlayerAdaptor::forward(void (MediaControlsHost::*action)())
{
    if (MediaControlsHost *host = service_.host()) {
        (host->*action)();
        service_.propertiesMayHaveChanged();
    }
}

void MprisPlayerAdaptor::Next()
{
    forward(&MediaControlsHost::next);
}

void MprisPlayerAdaptor::Previous()
{
    forward(&MediaControlsHost::previous);
}

void MprisPlayerAdaptor::Pause()
{
    forward(&MediaControlsHost::pause);
}

void MprisPlayerAdaptor::PlayPause()
{
    forward(&MediaControlsHost::playPause);
}

void MprisPlayerAdaptor::Stop()
{
    forward(&MediaControlsHost::stop);
}

void MprisPlayerAdaptor::Play()
{
    forward(&MediaControlsHost::play);
}

void MprisPlayerAdaptor::Seek(qlonglong offsetUs)
{
    MediaControlsHost *host = service_.host();
    const std::optional<MediaControlsHost::Track> track =
        host != nullptr ? host->currentTrack() : std::nullopt;
    if (!track) {
        return;
    }
    // An offset as large as the bus allows saturates: far past the end, or before the start.
    qint64 target = 0;
    if (__builtin_add_overflow(host->positionUs(), offsetUs, &target)) {
        target = offsetUs > 0 ? std::numeric_limits<qint64>::max() : 0;
    }
    target = std::max<qint64>(0, target);
    if (target > track->lengthUs) {
        // Past the end of the track: on to the next one.
        Next();
        return;
    }
    host->seekTo(target);
    service_.seeked(target);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs)
{
    MediaControlsHost *host = service_.host();
    const std::optional<MediaControlsHost::Track> track =
        host != nullptr ? host->currentTrack() : std::nullopt;
    // A request for a track that is no longer the current one is stale: ignored.
    if (!track || trackId.path() != MprisService::trackId(track->path) || positionUs < 0 ||
        positionUs > track->lengthUs) {
        return;
    }
    host->seekTo(positionUs);
    service_.seeked(positionUs);
}

void MprisPlayerAdaptor::OpenUri(const QString &uri)
{
    if (!object().callerIsThisUser()) {
        return;
    }
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) {
        refuse(QDBusError::NotSupported, QStringLiteral("only local files can be opened"));
        return;
    }
    // Refused as a drop of the same URL is: a path that cannot be a track of the list.
    const std::optional<QString> path = TrackPathOfUrl(url);
    if (!path) {
        refuse(QDBusError::InvalidArgs, QStringLiteral("not the absolute path of a file"));
        return;
    }
    service_.open({*path});
    service_.propertiesMayHaveChanged();
}

// ---- The hand-over interface ----

InstanceAdaptor::InstanceAdaptor(QObject *object, MprisService &service)
    : QDBusAbstractAdaptor(object)
    , service_(service)
{
}

MprisObject &InstanceAdaptor::object() const
{
    return *static_cast<MprisObject *>(parent());
}

void InstanceAdaptor::Open(const QStringList &paths)
{
    if (!object().callerIsThisUser()) {
        return;
    }
    if (paths.isEmpty()) {
        service_.raiseWindow();
        return;
    }
    // A second start sends absolute paths; anything else has no folder to be taken against,
    // and what cannot be a track (a control character in it, longer than a path can be) is
    // left out as well.
    QStringList tracks;
    for (const QString &path : paths) {
        if (IsTrackPathFromOutside(path)) {
            tracks.append(path);
        }
    }
    service_.open(tracks);
    service_.propertiesMayHaveChanged();
}
