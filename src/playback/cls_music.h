#pragma once

#include <QString>
#include <memory>

// clsMusic: the one media player object. One GStreamer playbin pipeline per FileName. No
// member ever throws, blocks for long or shows anything; a getter that cannot answer gives 0.
// Units: seconds (double) for Position and duration; hundredths of a dB for Volume
// (-10000 silence .. 0 full); -10000 (left) .. 10000 (right) for Balance; rate for Speed.
class clsMusic {
public:
    // audioSink: a gst-launch description of the sink ("fakesink sync=true" in tests); empty
    // means the desktop's default sink.
    explicit clsMusic(QString audioSink = QString());
    ~clsMusic();

    clsMusic(const clsMusic &) = delete;
    clsMusic &operator=(const clsMusic &) = delete;

    [[nodiscard]] int Width();
    [[nodiscard]] int Height();
    [[nodiscard]] quintptr Window() const;
    void setWindow(quintptr window);
    [[nodiscard]] QString FileName() const;
    void setFileName(const QString &path);
    void Play();
    void Pause();
    void StopPlaying();
    [[nodiscard]] double Position();
    void setPosition(double seconds);
    // 0 stopped, 1 playing, 2 paused.
    [[nodiscard]] int State();
    [[nodiscard]] double Speed();
    void setSpeed(double rate);
    [[nodiscard]] double duration();
    [[nodiscard]] int Volume();
    void setVolume(int hundredthsOfDb);
    [[nodiscard]] int Balance();
    void setBalance(int balance);
    [[nodiscard]] bool HasAudio() const;
    [[nodiscard]] bool HasVideo() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
