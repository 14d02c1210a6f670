#include "playback/cls_music.h"

#include "playback/sound_levels.h"

clsMusic::clsMusic(MediaPlayerFactory makePlayer)
    : makePlayer_(std::move(makePlayer))
{
}

clsMusic::~clsMusic() = default;

bool clsMusic::loaded() const
{
    return player_ && player_->loaded();
}

void clsMusic::tellRunning(bool running) const
{
    if (onRunning_) {
        onRunning_(running);
    }
}

// Before the first file there is no player: every getter answers as a player with nothing
// loaded does, and what is set is kept in settings_ for the player to come.

int clsMusic::Width()
{
    return HasVideo() ? player_->videoSize().width() : 0;
}

int clsMusic::Height()
{
    return HasVideo() ? player_->videoSize().height() : 0;
}

quintptr clsMusic::Window() const
{
    return settings_.window;
}

void clsMusic::setWindow(quintptr window)
{
    // Taken by the next pipeline that is built.
    settings_.window = window;
}

QString clsMusic::FileName() const
{
    return fileName_;
}

void clsMusic::makePlayerOnce()
{
    if (!player_ && makePlayer_) {
        player_ = makePlayer_(settings_);
        if (player_) {
            player_->setEndOfStreamHandler([this] {
                // A stream stopped on an error no longer runs.
                if (player_->playbackFailed()) {
                    tellRunning(false);
                }
                endOfStream_.deliver();
            });
            player_->setNextTakenHandler([this](const QString &taken) {
                if (onNextTaken_) {
                    onNextTaken_(taken);
                }
            });
            player_->setTrackStartedHandler([this](const QString &started) {
                fileName_ = started;
                if (onTrackStarted_) {
                    onTrackStarted_(started);
                }
            });
            player_->setNextRefusedHandler([this](const QString &refused) {
                if (onNextRefused_) {
                    onNextRefused_(refused);
                }
            });
        }
    }
}

void clsMusic::Prepare(const QString &likelyFirst)
{
    makePlayerOnce();
    if (player_) {
        player_->prepare(likelyFirst);
    }
}

void clsMusic::setFileName(const QString &path)
{
    fileName_ = path;
    makePlayerOnce();
    // Without a player the file is taken, as one that cannot be rendered is, and fails.
    failedWithoutPlayer_ = !player_ && !path.isEmpty();
    if (player_) {
        player_->load(path);
    }
    tellRunning(false);
    if (failedWithoutPlayer_) {
        endOfStream_.deliverFromEventLoop();
    }
}

void clsMusic::Play()
{
    if (fileName_.isEmpty()) {
        return;
    }
    if (duration() == Position()) {
        setPosition(0.0);
    }
    if (loaded()) {
        player_->play();
        tellRunning(true);
    }
}

void clsMusic::Pause()
{
    if (loaded()) {
        player_->pause();
        tellRunning(false);
    }
}

void clsMusic::StopPlaying()
{
    if (loaded()) {
        player_->stop();
        tellRunning(false);
    }
}

double clsMusic::Position()
{
    return player_ ? player_->position() : 0.0;
}

void clsMusic::setPosition(double seconds)
{
    if (!loaded()) {
        return;
    }
    double target = seconds;
    if (!(target >= 0.0)) {
        target = 0.0; // also what is not a number
    } else if (const double length = player_->duration(); target > length) {
        target = length;
    }
    player_->setPosition(target);
}

int clsMusic::State()
{
    return player_ ? player_->state() : 0;
}

double clsMusic::Speed()
{
    return loaded() ? settings_.rate : 0.0;
}

void clsMusic::setSpeed(double rate)
{
    settings_.rate = ClampRate(rate);
    if (player_) {
        player_->rateChanged();
    }
}

double clsMusic::duration()
{
    return player_ ? player_->duration() : 0.0;
}

int clsMusic::Volume()
{
    return loaded() && player_->hasAudio() ? settings_.volume : 0;
}

void clsMusic::setVolume(int hundredthsOfDb)
{
    settings_.volume = ClampVolume(hundredthsOfDb);
    if (player_) {
        player_->volumeChanged();
    }
}

int clsMusic::Balance()
{
    return loaded() && player_->hasAudio() ? settings_.balance : 0;
}

void clsMusic::setBalance(int balance)
{
    settings_.balance = ClampBalance(balance);
    if (player_) {
        player_->balanceChanged();
    }
}

bool clsMusic::HasAudio() const
{
    return player_ && player_->hasAudio();
}

bool clsMusic::HasVideo() const
{
    return player_ && player_->hasVideo();
}

bool clsMusic::HoldsSoundStream() const
{
    return player_ && player_->holdsSoundStream();
}

StreamTags clsMusic::Tags()
{
    return player_ ? player_->tags() : StreamTags{};
}

bool clsMusic::PlaybackFailed() const
{
    return player_ ? player_->playbackFailed() : failedWithoutPlayer_;
}

void clsMusic::setEndOfStreamHandler(std::function<void()> handler)
{
    endOfStream_.setHandler(std::move(handler));
}

void clsMusic::setRunningHandler(std::function<void(bool running)> handler)
{
    onRunning_ = std::move(handler);
}

void clsMusic::setNextFile(const QString &path)
{
    if (player_) {
        player_->setNextFile(path);
    }
}

void clsMusic::withdrawTaken()
{
    if (player_) {
        player_->withdrawTaken();
    }
}

void clsMusic::setNextTakenHandler(std::function<void(const QString &path)> handler)
{
    onNextTaken_ = std::move(handler);
}

void clsMusic::setTrackStartedHandler(std::function<void(const QString &path)> handler)
{
    onTrackStarted_ = std::move(handler);
}

void clsMusic::setNextRefusedHandler(std::function<void(const QString &path)> handler)
{
    onNextRefused_ = std::move(handler);
}
