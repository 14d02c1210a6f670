#pragma once

#include "desktop/cover_art.h"
#include "desktop/media_controls.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <optional>

class MprisRootAdaptor;
class MprisPlayerAdaptor;
class InstanceAdaptor;
class MprisObject;

// The player on the session bus: the desktop's media controls (MPRIS 2.2, the root and the
// Player interface on /org/mpris/MediaPlayer2) and the hand-over between a second start and
// the running copy. Owning the bus name is the single-instance lock: whoever holds it is the
// one running player, and a second start gives it its files and ends.
//
// Calls that arrive before the window is ready (a hand-over during the start-up) wait until a
// host is set. The host tells of changes through propertiesMayHaveChanged(); the service sends
// PropertiesChanged for the properties whose values really changed.
class MprisService : public QObject {
    Q_OBJECT
public:
    static const QString busName;
    static const QString objectPath;

    enum class Claim {
        Claimed,       // this process is the running player
        HeldByAnother, // another copy runs: hand over and end
        NoBus,         // no session bus: run alone, silently
    };

    explicit MprisService(QDBusConnection bus, QObject *parent = nullptr);
    ~MprisService() override;

    // Publishes the object and asks for the bus name, without queueing behind its owner.
    [[nodiscard]] Claim claim();
    // Gives the bus name back and withdraws the object (bounded wait for the bus): the program
    // is ending, and a start from now on is the one running player.
    void release();

    // Gives the running copy what this start was given: files and folders (made absolute
    // against this process's working folder) to add and play, or nothing, which raises its
    // window. False when the running copy did not take them.
    [[nodiscard]] static bool handOver(QDBusConnection bus, const QStringList &paths);

    // The window that answers the controls; calls waiting for it are delivered now. Null
    // detaches it (the window is going).
    void setHost(MediaControlsHost *host);
    [[nodiscard]] MediaControlsHost *host() const { return host_; }

    // Something the controls show may have changed (transport state, the entry, the volume,
    // the play order). Coalesced: one check per event loop round.
    void propertiesMayHaveChanged();
    // The position jumped (a seek): tells the controls the new position.
    void seeked(qint64 positionUs);

    // The track id that the controls see for an entry: unique per entry of the list (whose
    // texts are unique), and stable while the entry stays.
    [[nodiscard]] static QString trackId(const QString &path);

    // Entry points of the adaptors.
    [[nodiscard]] QVariantMap metadata();
    void open(const QStringList &paths);
    void raiseWindow();

private:
    struct Shown {
        MediaControlsHost::Status status = MediaControlsHost::Status::Stopped;
        std::optional<MediaControlsHost::Track> track;
        // The track's picture: a file URL, or empty while there is none (or none known yet).
        QString artUrl;
        int volume = -1;
        bool shuffle = false;
        bool operator==(const Shown &) const = default;
    };
    void sendChanges();
    [[nodiscard]] Shown current();
    [[nodiscard]] QString artUrlOf(const std::optional<MediaControlsHost::Track> &track);

    QDBusConnection bus_;
    MediaControlsHost *host_ = nullptr;
    MprisObject *object_ = nullptr;
    MprisPlayerAdaptor *player_ = nullptr;
    bool registered_ = false;
    bool ownsName_ = false;
    bool changeCheckQueued_ = false;
    Shown shown_;
    CoverArt coverArt_;
    // Hand-overs received before there was a host.
    QList<QStringList> pendingOpens_;
    bool pendingRaise_ = false;
};
