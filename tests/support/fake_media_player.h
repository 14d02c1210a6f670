#pragma once

#include "playback/media_player.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A player without pipelines, for the suites about the window. A file loads at once and waits
// stopped at its start; it lasts the seconds given for it in lengths, or defaultLength. A file
// given the length 0 cannot be rendered: it fails, and its failure is told as its end from the
// event loop. The position moves only when the test moves it:
// advance() while playing, finishTrack() to the end.
// A file handed over with setNextFile that cannot be rendered is refused as the real player's
// check refuses it: the refusal is told from the event loop, and the file is not kept.
// A file handed over with setNextFile is taken when the test says that the pipeline asks for
// the next stream (takeNextFile, or finishTrack before the end), and heard at the end of the
// current track; the words of both are told at once, as the event loop tells them.
class FakeMediaPlayer final : public MediaPlayer {
public:
    static constexpr double defaultLength = 1.0;

    // tags: what each file's stream tells of itself (none when not given); takesNextFiles
    // false: a player that never takes a file ahead (every track ends).
    FakeMediaPlayer(const PlayerSettings &settings, QHash<QString, double> lengths,
                    QHash<QString, StreamTags> tags = {}, bool takesNextFiles = true);

    // Plays on for the given seconds (while playing), at most to the end of the track.
    void advance(double seconds);
    // The track has played to its end. A file taken ahead (taken now if it was not yet) is
    // heard from here on, and its start is told; otherwise the position reads the duration and
    // the end of the stream is reported, as the event loop reports it for a real player.
    void finishTrack();
    // The current track has been read to its end and the pipeline asks for the next stream:
    // the file handed over is taken if it is still a regular file that can be rendered. True
    // when one was taken.
    bool takeNextFile();
    // A seek after a file was taken: the player gives back what it had taken, and says so.
    void giveBackTaken();
    // The file handed over and not yet taken; the files taken and not yet heard.
    [[nodiscard]] QString nextFile() const { return next_; }
    [[nodiscard]] QStringList takenFiles() const { return taken_; }
    // How many files were given to load (a file taken ahead is not loaded).
    [[nodiscard]] int loads() const { return loads_; }
    // What clsMusic gives every pipeline.
    [[nodiscard]] const PlayerSettings &settings() const { return settings_; }

    void load(const QString &path) override;
    void prepare(const QString &likelyFirst) override { prepared_.append(likelyFirst); }
    // The files given to prepare, in order.
    [[nodiscard]] const QStringList &prepared() const { return prepared_; }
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
    void setNextFile(const QString &path) override;
    void withdrawTaken() override;
    void setNextTakenHandler(std::function<void(const QString &path)> handler) override;
    void setTrackStartedHandler(std::function<void(const QString &path)> handler) override;
    void setNextRefusedHandler(std::function<void(const QString &path)> handler) override;

private:
    void open(const QString &path);

    const PlayerSettings &settings_;
    const QHash<QString, double> lengths_;
    const QHash<QString, StreamTags> tags_;
    StreamTags tagsOfLoaded_;
    const bool takesNextFiles_;
    QString next_;
    QStringList taken_;
    int loads_ = 0;
    QStringList prepared_;
    std::function<void(const QString &)> onTaken_;
    std::function<void(const QString &)> onStarted_;
    bool loaded_ = false;
    double length_ = 0.0;
    double position_ = 0.0;
    int state_ = 0;
    // Stopped: the sound stream is given back, as the real player does.
    bool released_ = false;
    bool failed_ = false;
    EndOfStreamNotice endOfStream_;
    PathNotice refused_;
};

// GStreamer has been started in this process: something built a pipeline.
[[nodiscard]] bool MediaFrameworkStarted();

// A regular file standing in for a track that only a fake player plays: it exists and can be
// listed and chosen, but holds no sound.
[[nodiscard]] bool MakeStandInTrack(const QString &path);

// The tracks the transport's suites play: t1.flac, t2.flac and t3.flac in a folder, and a long
// one; all stand-ins.
struct StandInTracks {
    // False when a file could not be made.
    [[nodiscard]] bool make();

    QTemporaryDir dir;
    QStringList tracks;
    QString longTrack;
};
