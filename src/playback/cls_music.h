#pragma once

#include "playback/media_player.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// clsMusic: the one media player object. No member ever throws, blocks for long or shows
// anything; a getter that cannot answer gives 0.
// It plays with a MediaPlayer made by the factory it is given, asked for with the first
// FileName or Prepare (so that the media framework is not loaded before the window is up);
// should none be made, nothing renders (HasAudio and HasVideo stay false).
// Units: seconds (double) for Position and duration; hundredths of a dB for Volume
// (-10000 silence .. 0 full); -10000 (left) .. 10000 (right) for Balance; rate for Speed
// (1.0 normal, never below 0.1).
//
// Window, Volume, Balance and Speed are kept here, the one place they live, and every new
// pipeline is built with them: a new track plays with the values last set, also when they were
// set before the first file.
class clsMusic {
public:
    explicit clsMusic(MediaPlayerFactory makePlayer);
    ~clsMusic();

    clsMusic(const clsMusic &) = delete;
    clsMusic &operator=(const clsMusic &) = delete;

    // Source size of the video stream in pixels; 0 without video.
    [[nodiscard]] int Width();
    [[nodiscard]] int Height();
    // The native window (X11 window id) that video is drawn into; 0 = none, video is not shown.
    [[nodiscard]] quintptr Window() const;
    void setWindow(quintptr window);
    [[nodiscard]] QString FileName() const;
    // Loads a file: the previous pipeline is stopped and dropped, a new one is built and
    // prerolled (bounded wait) and left stopped at its start. A file that cannot be rendered
    // leaves HasAudio and HasVideo false and PlaybackFailed true.
    void setFileName(const QString &path);
    // Makes the player now (if it is not made yet) and has it make ready what the first file
    // needs, so that the first FileName and Play are as quick as a later one. likelyFirst: a
    // file that may well be played first, or empty. Nothing is loaded.
    void Prepare(const QString &likelyFirst);
    // Starts or resumes; a track whose Position equals its duration restarts from 0.
    void Play();
    void Pause();
    // Stops where it is: the position stays, Play resumes from it. The sound stream is closed
    // meanwhile (not for a video file, whose frame stays shown).
    void StopPlaying();
    // Seconds from the start. Once the stream has ended this reads exactly duration().
    [[nodiscard]] double Position();
    // Seeks; below 0 becomes 0, beyond the end becomes the duration.
    void setPosition(double seconds);
    // 0 stopped, 1 playing, 2 paused. Reads the state asked for last, without waiting.
    [[nodiscard]] int State();
    [[nodiscard]] double Speed();
    void setSpeed(double rate);
    // Length of the loaded file in seconds; 0 when nothing is loaded or it cannot be read.
    [[nodiscard]] double duration();
    [[nodiscard]] int Volume();
    // Values above 0 become 0, below -10000 become -10000 (silence).
    void setVolume(int hundredthsOfDb);
    [[nodiscard]] int Balance();
    // Clamped to -10000 .. 10000.
    void setBalance(int balance);
    [[nodiscard]] bool HasAudio() const;
    [[nodiscard]] bool HasVideo() const;
    // True while the pipeline is prerolled and so holds its sound stream open: playing, paused,
    // or a new file waiting at its start. A stopped sound file gives its stream back.
    [[nodiscard]] bool HoldsSoundStream() const;
    // Title, artist and album from the loaded file's stream; empty before a file, and for a
    // stream without them.
    [[nodiscard]] StreamTags Tags();

    // True when the file last given to FileName could not be played: it could not be rendered
    // (not a readable media file, or nothing to render it with), or its stream stopped on an
    // error. A new FileName clears it.
    [[nodiscard]] bool PlaybackFailed() const;

    // Called on the main thread, from the event loop, when the stream of the loaded file has
    // ended (seen on the bus at once, or by the next member call that reads the bus), and when
    // the loaded file could not be played (PlaybackFailed), which counts as an end.
    void setEndOfStreamHandler(std::function<void()> handler);
    // Called at once whenever the player starts running (true) or stops running: paused,
    // stopped, or a new file waiting at its start (false).
    void setRunningHandler(std::function<void(bool running)> handler);

    // The file to follow the loaded one when it ends by itself, with no silence between them;
    // empty: none. The player takes it shortly before the end; FileName, a stop or the end
    // of the stream without one drops it. Nothing happens before the first file.
    void setNextFile(const QString &path);
    // The files taken and not yet heard are withdrawn: none of them is heard, the loaded one
    // plays on to its end. The next-taken handler hears of it (an empty path), as after a seek.
    void withdrawTaken();
    // Called from the event loop when the player has taken the file handed over (its path):
    // from then on a new one may be handed over, to follow the taken file. An empty path: the
    // player gave back what it had taken (a seek in the current file), nothing is handed over.
    void setNextTakenHandler(std::function<void(const QString &path)> handler);
    // Called from the event loop when a taken file starts to be heard: FileName is its path
    // from then on, and the members act on it. One that cannot be played then fails as a file
    // given to FileName does (PlaybackFailed, and the end-of-stream handler).
    void setTrackStartedHandler(std::function<void(const QString &path)> handler);
    // Called from the event loop when the file handed over failed the player's check: it
    // will not be taken, and another may be handed over in its place.
    void setNextRefusedHandler(std::function<void(const QString &path)> handler);

private:
    // The player holds a file (its members act on a pipeline).
    [[nodiscard]] bool loaded() const;
    // Made with the first file, or by Prepare, whichever comes first.
    void makePlayerOnce();
    void tellRunning(bool running) const;

    MediaPlayerFactory makePlayer_;
    // Without a player (none could be made), every file given fails.
    bool failedWithoutPlayer_ = false;
    QString fileName_;
    // Read by the player: declared before it, so that it outlives the player.
    PlayerSettings settings_;
    EndOfStreamNotice endOfStream_;
    std::function<void(bool running)> onRunning_;
    std::function<void(const QString &path)> onNextTaken_;
    std::function<void(const QString &path)> onTrackStarted_;
    std::function<void(const QString &path)> onNextRefused_;
    // Made with the first FileName or Prepare; null before, or when the factory could not make
    // one.
    std::unique_ptr<MediaPlayer> player_;
};
