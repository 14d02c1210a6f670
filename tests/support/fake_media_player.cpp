#include "support/fake_media_player.h"

#include <QFile>
#include <algorithm>
#include <gst/gst.h>

FakeMediaPlayer::FakeMediaPlayer(const PlayerSettings &settings, QHash<QString, double> lengths,
                                 QHash<QString, StreamTags> tags)
    : settings_(settings)
    , lengths_(std::move(lengths))
    , tags_(std::move(tags))
{
}

void FakeMediaPlayer::load(const QString &path)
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

void FakeMediaPlayer::finishTrack()
{
    if (!loaded_) {
        return;
    }
    position_ = length_;
    // Last: the handler may well load the next file into this player.
    endOfStream_.deliver();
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
