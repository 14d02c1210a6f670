#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// What the desktop's media controls (media keys, the shell's sound menu, the lock screen) may
// ask of the player and read from it. The main window answers; the bus side knows nothing else
// of it. Every action does what the matching button or hot key does, with the same messages.
class MediaControlsHost {
public:
    enum class Status { Stopped, Playing, Paused };

    // The entry being played (or paused, or stopped at). Times in microseconds.
    struct Track {
        QString path;
        qint64 lengthUs = 0;
        // From the stream's tags; empty when the stream has none.
        QString title;
        QString artist;
        QString album;
        QString albumArtist;
        // Its number on the album; 0 where the tags give none.
        int trackNumber = 0;

        friend bool operator==(const Track &, const Track &) = default;
    };

    virtual ~MediaControlsHost() = default;

    // Brings the window back, also from the notification area, and to the front.
    virtual void raiseWindow() = 0;
    // Ends the program as closing the window does (the list stored).
    virtual void quit() = 0;

    virtual void playPause() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Moves within the current track; positionUs lies within 0 .. its length.
    virtual void seekTo(qint64 positionUs) = 0;
    // Adds local files (as a drop adds them) and folders (as the folder scan adds them) and
    // plays the first entry added. Nothing that cannot be added is played.
    virtual void open(const QStringList &paths) = 0;

    [[nodiscard]] virtual Status status() = 0;
    [[nodiscard]] virtual std::optional<Track> currentTrack() = 0;
    [[nodiscard]] virtual qint64 positionUs() = 0;
    // The master volume slider, 0 .. 100.
    [[nodiscard]] virtual int volumePercent() = 0;
    virtual void setVolumePercent(int percent) = 0;
    // "Play randomly" chosen (rather than "Play in order").
    [[nodiscard]] virtual bool shuffle() = 0;
    virtual void setShuffle(bool on) = 0;
};
