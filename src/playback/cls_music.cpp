#include "playback/cls_music.h"

// Placeholder until the GStreamer pipeline lands: behaves as the object before its first file.
struct clsMusic::Impl {
    QString audioSink;
    QString fileName;
    quintptr window = 0;
};

clsMusic::clsMusic(QString audioSink)
    : d(std::make_unique<Impl>())
{
    d->audioSink = std::move(audioSink);
}

clsMusic::~clsMusic() = default;

int clsMusic::Width() { return 0; }
int clsMusic::Height() { return 0; }
quintptr clsMusic::Window() const { return d->window; }
void clsMusic::setWindow(quintptr window) { d->window = window; }
QString clsMusic::FileName() const { return d->fileName; }
void clsMusic::setFileName(const QString &path) { d->fileName = path; }
void clsMusic::Play() {}
void clsMusic::Pause() {}
void clsMusic::StopPlaying() {}
double clsMusic::Position() { return 0.0; }
void clsMusic::setPosition(double) {}
int clsMusic::State() { return 0; }
double clsMusic::Speed() { return 0.0; }
void clsMusic::setSpeed(double) {}
double clsMusic::duration() { return 0.0; }
int clsMusic::Volume() { return 0; }
void clsMusic::setVolume(int) {}
int clsMusic::Balance() { return 0; }
void clsMusic::setBalance(int) {}
bool clsMusic::HasAudio() const { return false; }
bool clsMusic::HasVideo() const { return false; }
