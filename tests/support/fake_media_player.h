#pragma once

#include "playback/media_player.h"

#include <QHash>
#include <QObject>
#include <QString>

// A player without pipelines, for the suites about the window. A file loads at once and waits
// stopped at its start; it lasts the seconds given for it in lengths, or defaultLength. A file
// given the length 0 cannot be rendered: it fails, and its failure is told as its end from the
// event loop. The position moves only when the test moves it:
// advance() while playing, finishTrack() to the end.
class FakeMediaPlayer final : public MediaPlayer {
public:
    static constexpr double defaultLength = 1.0;

    // tags: what each file's stream tells of itself (none when not given).
    FakeMediaPlayer(const PlayerSettings &settings, QHash<QString, double> lengths,
                    QHash<QString, StreamTags> tags = {});

    // Plays on for the given seconds (while playing), at most to the end of the track.
    void advance(double seconds);
    // The track has played to its end: the position reads the duration and the end of the
    // stream is reported, as the event loop reports it for a real player.
    void finishTrack();
    // What clsMusic gives every pipeline.
    [[nodiscard]] const PlayerSettings &settings() const { return settings_; }

    void load(const QString &path) override;
    [[nodiscard]] bool loaded() const override { return loaded_; }
    [[nodiscard]] bool hasAudio() const override { return loaded_; }
    [[nodiscard]] bool hasVideo() const override { return false; }
    [[nodiscard]] QSize videoSize() override { return {}; }
    void play() override;
    void pause() override;
    void stop() override;
    [[nodiscard]] int state() override { return loaded_ ? state_ : 0; }
    [[nodiscard]] double position() override { return loaded_ ? position_ : 0.0; }
    void setPosition(double seconds) override;
    [[nodiscard]] double duration() override { return loaded_ ? length_ : 0.0; }
    void volumeChanged() override {}
    void balanceChanged() override {}
    void rateChanged() override {}
    [[nodiscard]] bool holdsSoundStream() const override { return loaded_ && !released_; }
    [[nodiscard]] bool playbackFailed() const override { return failed_; }
    [[nodiscard]] StreamTags tags() override { return loaded_ ? tagsOfLoaded_ : StreamTags{}; }
    void setEndOfStreamHandler(std::function<void()> handler) override;

private:
    const PlayerSettings &settings_;
    const QHash<QString, double> lengths_;
    const QHash<QString, StreamTags> tags_;
    StreamTags tagsOfLoaded_;
    bool loaded_ = false;
    double length_ = 0.0;
    double position_ = 0.0;
    int state_ = 0;
    // Stopped: the sound stream is given back, as the real player does.
    bool released_ = false;
    bool failed_ = false;
    EndOfStreamNotice endOfStream_;
};

// GStreamer has been started in this process: something built a pipeline.
[[nodiscard]] bool MediaFrameworkStarted();

// A regular file standing in for a track that only a fake player plays: it exists and can be
// listed and chosen, but holds no sound.
[[nodiscard]] bool MakeStandInTrack(const QString &path);
