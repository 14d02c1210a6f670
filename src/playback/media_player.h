#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// What clsMusic keeps for its player: set on clsMusic at any time, also before the first file,
// and read by the player whenever it builds a pipeline, seeks or is told that one changed.
// clsMusic owns them (one copy) and outlives its player. Units as in cls_music.h; the values
// are already clamped.
struct PlayerSettings {
    // The native window that video is drawn into; 0: video is decoded and dropped.
    quintptr window = 0;
    int volume = 0;
    int balance = 0;
    double rate = 1.0;
};

// What the loaded file's stream says of itself; empty where it says nothing.
struct StreamTags {
    QString title;
    QString artist;
    QString album;
    QString albumArtist = {};
    // The track's number on its album; 0: none given.
    int trackNumber = 0;

    friend bool operator==(const StreamTags &, const StreamTags &) = default;
};

// The media engine behind clsMusic: a pipeline that plays the files, and what it reports. clsMusic
// keeps the rules that do not depend on the engine (clamping, Play from the end restarts, what a
// getter answers with nothing loaded, the running calls); the engine plays. The program's
// engine is the GStreamer player (src/media); the window-level tests use a hand-written fake.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Makes path the loaded file, prerolled (bounded wait) and stopped at its start, with the
    // settings as they are now: in the pipeline that plays, which keeps its sound stream open,
    // when it plays a sound file; otherwise in a pipeline built for it in place of the current
    // one. A file that cannot be rendered leaves nothing loaded.
    virtual void load(const QString &path) = 0;
    // Makes ready, ahead of the first file, what playing one takes the first time: the media
    // framework, the parts a pipeline for a FLAC file is built from, and the sound output
    // (found and connected to once). The first load and play then cost what a later one does.
    // likelyFirst: a file that may well be played first (empty: none known); it is read as a
    // load reads it, into sinks that drop what they get, so that every part its pipeline needs
    // is ready. Nothing is loaded or played, and the members act as before.
    virtual void prepare(const QString &likelyFirst) = 0;
    // A pipeline is loaded: the members below act on it; otherwise they do nothing and the
    // getters answer 0 (false).
    [[nodiscard]] virtual bool loaded() const = 0;
    [[nodiscard]] virtual bool hasAudio() const = 0;
    [[nodiscard]] virtual bool hasVideo() const = 0;
    // Source size of the video stream in pixels; empty without video.
    [[nodiscard]] virtual QSize videoSize() = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops where it is; play resumes from there.
    virtual void stop() = 0;
    // 0 stopped, 1 playing, 2 paused: the state asked for last.
    [[nodiscard]] virtual int state() = 0;
    // Seconds from the start; exactly duration() once the stream has ended.
    [[nodiscard]] virtual double position() = 0;
    // Seconds, 0 .. duration(); a video file shows the frame there and is left stopped.
    virtual void setPosition(double seconds) = 0;
    [[nodiscard]] virtual double duration() = 0;

    // The setting of that name changed: the loaded pipeline takes it at once.
    virtual void volumeChanged() = 0;
    virtual void balanceChanged() = 0;
    virtual void rateChanged() = 0;

    // The tags of the loaded file's stream, as far as they have been read; a new load clears
    // them.
    [[nodiscard]] virtual StreamTags tags() = 0;

    // The pipeline is prerolled and so holds its sound stream open.
    [[nodiscard]] virtual bool holdsSoundStream() const = 0;
    // The file last given to load could not be played: it could not be rendered (not a
    // readable media file, or nothing to render it with), or its stream stopped on an error.
    // The next load clears it.
    [[nodiscard]] virtual bool playbackFailed() const = 0;
    // Called from the event loop, never inside a member call, when the loaded file's stream
    // has ended, and when the file given to load could not be played (playbackFailed), which
    // counts as an end.
    virtual void setEndOfStreamHandler(std::function<void()> handler) = 0;

    // The file to play when the current one ends by itself, with no silence between them;
    // empty: none, the end of the stream is told as it is without one. The pipeline takes it
    // shortly before the end (about a second ahead, sooner for a short file) and from then on
    // keeps it: setting another file then counts for the end of the taken one. Only a file
    // known to play is taken (it is checked when handed over), and only while it is still a
    // regular file, unchanged since its check. A load or a stop drops both the file handed over
    // and one taken and not yet heard.
    virtual void setNextFile(const QString &path) = 0;
    // The files taken and not yet heard are not to be heard after all: the pipeline gives them
    // back (with the file handed over), as for a seek, and the current file plays on from where
    // it is heard to its end, which then comes as without a next file. The word of it comes as
    // for a seek. Nothing happens when no file is taken.
    virtual void withdrawTaken() = 0;
    // Called from the event loop when the pipeline has taken the file handed over (with its
    // path): the file handed over is none again, and the one to follow the taken file may be
    // handed over. Called with an empty path when the pipeline has given back what it had
    // taken (a seek in the current file): nothing is taken or handed over any more.
    virtual void setNextTakenHandler(std::function<void(const QString &path)> handler) = 0;
    // Called from the event loop when a taken file starts to be heard: from then on it is the
    // loaded file that the members act on, with the settings as they are. A taken file that
    // cannot be played is told as started, and then fails as a loaded one does.
    virtual void setTrackStartedHandler(std::function<void(const QString &path)> handler) = 0;
    // Called from the event loop when the file handed over failed its check (with its path):
    // it will not be taken, and another may be handed over in its place.
    virtual void setNextRefusedHandler(std::function<void(const QString &path)> handler) = 0;
};

// The word that the loaded file has ended (or could not be played), for the end-of-stream
// handler. It is delivered from the event loop, never inside a member call, since the handler
// may well load the next file; words still waiting are dropped with their owner.
class EndOfStreamNotice {
public:
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    // Now, for an owner that is itself called from the event loop.
    void deliver() const
    {
        if (handler_) {
            handler_();
        }
    }
    void deliverFromEventLoop()
    {
        QMetaObject::invokeMethod(
            &context_, [this] { deliver(); }, Qt::QueuedConnection);
    }

private:
    std::function<void()> handler_;
    QObject context_;
};

// A word with a path, delivered from the event loop as EndOfStreamNotice delivers its word; it
// may be sent from any thread (the pipeline's streaming threads included).
class PathNotice {
public:
    void setHandler(std::function<void(const QString &)> handler) { handler_ = std::move(handler); }
    void deliver(const QString &path) const
    {
        if (handler_) {
            handler_(path);
        }
    }
    void deliverFromEventLoop(const QString &path)
    {
        QMetaObject::invokeMethod(
            &context_, [this, path] { deliver(path); }, Qt::QueuedConnection);
    }

private:
    std::function<void(const QString &)> handler_;
    QObject context_;
};

// Makes the engine that clsMusic plays with, reading the settings it is given; null when none
// can be made (then nothing renders). clsMusic asks for it with the first file.
using MediaPlayerFactory =
    std::function<std::unique_ptr<MediaPlayer>(const PlayerSettings &settings)>;
