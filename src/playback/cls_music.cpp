#include "playback/cls_music.h"

#include "playback/media_player.h"
#include "playback/sound_levels.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMusicModule, "brisvane.music.module")

namespace {

// Where the media module may be: beside the program (a build), in the library folder of an
// installed program, and where this build put it (so that the test programs, which live in
// folders of their own, find it too).
QStringList mediaModuleCandidates()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    return {programFolder.filePath(QStringLiteral(BRISVANE_MEDIA_MODULE_NAME)),
            programFolder.filePath(QStringLiteral(BRISVANE_MEDIA_MODULE_FROM_BIN)),
            QStringLiteral(BRISVANE_MEDIA_MODULE_BUILT)};
}

// The module's factory, loaded once; null when no candidate loads.
CreateMediaPlayerFunction loadMediaModule()
{
    static const CreateMediaPlayerFunction create = [] {
        QStringList failures;
        for (const QString &candidate : mediaModuleCandidates()) {
            QLibrary module(candidate);
            if (!module.load()) {
                failures.append(module.errorString());
                continue;
            }
            if (auto function = reinterpret_cast<CreateMediaPlayerFunction>(
                    module.resolve(createMediaPlayerSymbol))) {
                return function; // the module stays loaded for the life of the program
            }
            failures.append(module.errorString());
        }
        qCWarning(lcMusicModule) << "the media module could not be loaded; nothing will play:"
                                 << failures;
        return CreateMediaPlayerFunction{};
    }();
    return create;
}

} // namespace

clsMusic::clsMusic(QString audioSink)
    : audioSink_(std::move(audioSink))
{
}

clsMusic::~clsMusic() = default;

MediaPlayer *clsMusic::player()
{
    if (!player_ && !playerUnavailable_) {
        CreateMediaPlayerFunction create = loadMediaModule();
        if (create == nullptr) {
            playerUnavailable_ = true;
            return nullptr;
        }
        player_.reset(create(audioSink_));
        // What was set before the first file goes to the player that plays it.
        player_->setWindow(window_);
        player_->setVolume(volume_);
        player_->setBalance(balance_);
        player_->setSpeed(rate_);
        player_->setEndOfStreamHandler(onEndOfStream_);
        player_->setRunningHandler(onRunning_);
    }
    return player_.get();
}

// Until the first file there is no player: every getter answers as a player with nothing
// loaded does, and every setter keeps its value for the player to come.

int clsMusic::Width()
{
    return player_ ? player_->Width() : 0;
}

int clsMusic::Height()
{
    return player_ ? player_->Height() : 0;
}

quintptr clsMusic::Window() const
{
    return player_ ? player_->Window() : window_;
}

void clsMusic::setWindow(quintptr window)
{
    window_ = window;
    if (player_) {
        player_->setWindow(window);
    }
}

QString clsMusic::FileName() const
{
    return player_ ? player_->FileName() : fileName_;
}

void clsMusic::setFileName(const QString &path)
{
    if (MediaPlayer *media = player()) {
        media->setFileName(path);
        return;
    }
    // Without the module the file is taken, as one that cannot be rendered is.
    fileName_ = path;
    failedWithoutPlayer_ = !path.isEmpty();
    if (onRunning_) {
        onRunning_(false);
    }
    if (failedWithoutPlayer_) {
        notifyFailure();
    }
}

void clsMusic::notifyFailure()
{
    QMetaObject::invokeMethod(
        &notifier_,
        [this] {
            if (onEndOfStream_) {
                onEndOfStream_();
            }
        },
        Qt::QueuedConnection);
}

void clsMusic::Play()
{
    if (player_) {
        player_->Play();
    }
}

void clsMusic::Pause()
{
    if (player_) {
        player_->Pause();
    }
}

void clsMusic::StopPlaying()
{
    if (player_) {
        player_->StopPlaying();
    }
}

double clsMusic::Position()
{
    return player_ ? player_->Position() : 0.0;
}

void clsMusic::setPosition(double seconds)
{
    if (player_) {
        player_->setPosition(seconds);
    }
}

int clsMusic::State()
{
    return player_ ? player_->State() : 0;
}

double clsMusic::Speed()
{
    return player_ ? player_->Speed() : 0.0;
}

void clsMusic::setSpeed(double rate)
{
    rate_ = ClampRate(rate);
    if (player_) {
        player_->setSpeed(rate);
    }
}

double clsMusic::duration()
{
    return player_ ? player_->duration() : 0.0;
}

int clsMusic::Volume()
{
    return player_ ? player_->Volume() : 0;
}

void clsMusic::setVolume(int hundredthsOfDb)
{
    volume_ = ClampVolume(hundredthsOfDb);
    if (player_) {
        player_->setVolume(hundredthsOfDb);
    }
}

int clsMusic::Balance()
{
    return player_ ? player_->Balance() : 0;
}

void clsMusic::setBalance(int balance)
{
    balance_ = ClampBalance(balance);
    if (player_) {
        player_->setBalance(balance);
    }
}

bool clsMusic::HasAudio() const
{
    return player_ && player_->HasAudio();
}

bool clsMusic::HasVideo() const
{
    return player_ && player_->HasVideo();
}

bool clsMusic::HoldsSoundStream() const
{
    return player_ && player_->HoldsSoundStream();
}

bool clsMusic::PlaybackFailed() const
{
    return player_ ? player_->PlaybackFailed() : failedWithoutPlayer_;
}

void clsMusic::setEndOfStreamHandler(std::function<void()> handler)
{
    onEndOfStream_ = handler;
    if (player_) {
        player_->setEndOfStreamHandler(std::move(handler));
    }
}

void clsMusic::setRunningHandler(std::function<void(bool running)> handler)
{
    onRunning_ = handler;
    if (player_) {
        player_->setRunningHandler(std::move(handler));
    }
}
