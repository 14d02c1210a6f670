#include "support/fake_media_player.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gst/gst.h>
#include <utility>

FakeMediaPlayer::FakeMediaPlayer(const PlayerSettings &settings, QHash<QString, double> lengths,
                                 QHash<QString, StreamTags> tags, bool takesNextFiles)
    : settings_(settings)
    , lengths_(std::move(lengths))
    , tags_(std::move(tags))
    , takesNextFiles_(takesNextFiles)
{
}

void FakeMediaPlayer::load(const QString &path)
{
    next_.clear();
    taken_.clear();
    ++loads_;
    open(path);
}

void FakeMediaPlayer::open(const QString &path)
{
    length_ = lengths_.value(path, defaultLength);
    tagsOfLoaded_ = tags_.value(path);
    loaded_ = length_ > 0.0;
    position_ = 0.0;
    state_ = 0;
    released_ = false;
    failed_ = !loaded_ && !path.isEmpty();
    if (failed_) {
        // As the real player tells it: from the event loop, never inside load.
        endOfStream_.deliverFromEventLoop();
    }
}

void FakeMediaPlayer::play()
{
    state_ = 1;
    released_ = false;
}

void FakeMediaPlayer::pause()
{
    state_ = 2;
    released_ = false;
}

void FakeMediaPlayer::stop()
{
    state_ = 0;
    released_ = true;
    next_.clear();
    taken_.clear();
}

void FakeMediaPlayer::setPosition(double seconds)
{
    position_ = seconds;
}

void FakeMediaPlayer::setEndOfStreamHandler(std::function<void()> handler)
{
    endOfStream_.setHandler(std::move(handler));
}

void FakeMediaPlayer::advance(double seconds)
{
    if (loaded_ && state_ == 1) {
        position_ = std::min(position_ + seconds, length_);
    }
}

void FakeMediaPlayer::setNextTakenHandler(std::function<void(const QString &path)> handler)
{
    onTaken_ = std::move(handler);
}

void FakeMediaPlayer::setTrackStartedHandler(std::function<void(const QString &path)> handler)
{
    onStarted_ = std::move(handler);
}

void FakeMediaPlayer::setNextRefusedHandler(std::function<void(const QString &path)> handler)
{
    refused_.setHandler(std::move(handler));
}

void FakeMediaPlayer::setNextFile(const QString &path)
{
    if (!path.isEmpty() && lengths_.value(path, defaultLength) <= 0.0) {
        next_.clear();
        refused_.deliverFromEventLoop(path);
        return;
    }
    next_ = path;
}

bool FakeMediaPlayer::takeNextFile()
{
    // As the real player: only a regular file that it can play is taken.
    if (!takesNextFiles_ || !loaded_ || next_.isEmpty() || !QFileInfo(next_).isFile() ||
        lengths_.value(next_, defaultLength) <= 0.0) {
        return false;
    }
    const QString taken = std::exchange(next_, QString());
    taken_.append(taken);
    if (onTaken_) {
        onTaken_(taken);
    }
    return true;
}

void FakeMediaPlayer::giveBackTaken()
{
    taken_.clear();
    next_.clear();
    if (onTaken_) {
        onTaken_(QString());
    }
}

void FakeMediaPlayer::withdrawTaken()
{
    if (!taken_.isEmpty()) {
        giveBackTaken();
    }
}

void FakeMediaPlayer::finishTrack()
{
    if (!loaded_) {
        return;
    }
    if (taken_.isEmpty()) {
        takeNextFile();
    }
    if (taken_.isEmpty()) {
        position_ = length_;
        // Last: the handler may well load the next file into this player.
        endOfStream_.deliver();
        return;
    }
    // Heard on at once, in the state it was in.
    const int state = state_;
    const QString heard = taken_.takeFirst();
    open(heard);
    state_ = loaded_ ? state : 0;
    if (onStarted_) {
        onStarted_(heard);
    }
}

bool MakeStandInTrack(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("stand-in track\n") > 0;
}

bool MediaFrameworkStarted()
{
    return gst_is_initialized() != FALSE;
}

bool StandInTracks::make()
{
    for (int i = 1; i <= 3; ++i) {
        tracks.append(dir.filePath(QStringLiteral("t%1.flac").arg(i)));
        if (!MakeStandInTrack(tracks.last())) {
            return false;
        }
    }
    longTrack = dir.filePath(QStringLiteral("long.flac"));
    return MakeStandInTrack(longTrack);
}
