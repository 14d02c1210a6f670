#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The media pipeline behind clsMusic, with clsMusic's members and meanings (see cls_music.h).
// It lives in a module of its own (src/media), loaded the first time a file is given to the
// player, so that a program that has not played anything yet has not loaded the media
// framework either.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    [[nodiscard]] virtual int Width() = 0;
    [[nodiscard]] virtual int Height() = 0;
    [[nodiscard]] virtual quintptr Window() const = 0;
    virtual void setWindow(quintptr window) = 0;
    [[nodiscard]] virtual QString FileName() const = 0;
    virtual void setFileName(const QString &path) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void StopPlaying() = 0;
    [[nodiscard]] virtual double Position() = 0;
    virtual void setPosition(double seconds) = 0;
    [[nodiscard]] virtual int State() = 0;
    [[nodiscard]] virtual double Speed() = 0;
    virtual void setSpeed(double rate) = 0;
    [[nodiscard]] virtual double duration() = 0;
    [[nodiscard]] virtual int Volume() = 0;
    virtual void setVolume(int hundredthsOfDb) = 0;
    [[nodiscard]] virtual int Balance() = 0;
    virtual void setBalance(int balance) = 0;
    [[nodiscard]] virtual bool HasAudio() const = 0;
    [[nodiscard]] virtual bool HasVideo() const = 0;
    [[nodiscard]] virtual bool HoldsSoundStream() const = 0;
    [[nodiscard]] virtual bool PlaybackFailed() const = 0;
    virtual void setEndOfStreamHandler(std::function<void()> handler) = 0;
    virtual void setRunningHandler(std::function<void(bool running)> handler) = 0;
};

// The module's one entry point: a new player whose pipelines end in the given sink (a
// gst-launch description; empty for the desktop's default sink).
using CreateMediaPlayerFunction = MediaPlayer *(*)(const QString &audioSink);
inline constexpr char createMediaPlayerSymbol[] = "brisvane_create_media_player";
