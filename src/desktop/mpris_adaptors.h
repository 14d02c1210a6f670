#pragma once

// The three interfaces of the player's bus object. Each is a thin translation between the bus
// and MprisService / its host: no state of its own.

#include "desktop/media_controls.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisService;

// The object published on the bus. It carries the context of the call being delivered (the
// toolkit gives it to the object that holds the adaptors, not to an adaptor).
class MprisObject : public QObject, public QDBusContext {
    Q_OBJECT
public:
    using QObject::QObject;

    // False (and an error reply sent) when the call being delivered comes from a process of
    // another user than this one.
    [[nodiscard]] bool callerIsThisUser();
};

// org.mpris.MediaPlayer2: who the player is, and raising or ending it.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRootAdaptor(QObject *object, MprisService &service);

    [[nodiscard]] bool canQuit() const { return true; }
    [[nodiscard]] bool canRaise() const { return true; }
    [[nodiscard]] bool hasTrackList() const { return false; }
    [[nodiscard]] QString identity() const;
    [[nodiscard]] QString desktopEntry() const;
    [[nodiscard]] QStringList supportedUriSchemes() const;
    [[nodiscard]] QStringList supportedMimeTypes() const;

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    MprisService &service_;
};

// org.mpris.MediaPlayer2.Player: the transport, what plays, the volume and the play order.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canControl)
    Q_PROPERTY(bool CanGoPrevious READ canControl)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canControl)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(QObject *object, MprisService &service);

    [[nodiscard]] QString playbackStatus() const;
    // The list wraps at both ends, in either play order.
    [[nodiscard]] QString loopStatus() const { return QStringLiteral("Playlist"); }
    // The desktop controls do not change the speed.
    [[nodiscard]] double rate() const { return 1.0; }
    [[nodiscard]] bool shuffle() const;
    void setShuffle(bool on);
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] double volume() const;
    void setVolume(double volume);
    [[nodiscard]] qlonglong position() const;
    [[nodiscard]] bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs);
    void OpenUri(const QString &uri);

Q_SIGNALS:
    void Seeked(qlonglong positionUs);

private:
    void forward(void (MediaControlsHost::*action)());
    [[nodiscard]] MprisObject &object() const;
    // Answers the call being delivered with an error, when it came over the bus.
    void refuse(QDBusError::ErrorType error, const QString &why);

    MprisService &service_;
};

// The player's own interface for a second start: what it was given, handed to the running copy.
class InstanceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "software.brisvane.Instance")
public:
    InstanceAdaptor(QObject *object, MprisService &service);

public Q_SLOTS:
    // Absolute paths of files and folders to add and play; none raises the window.
    void Open(const QStringList &paths);

private:
    [[nodiscard]] MprisObject &object() const;

    MprisService &service_;
};
