#include "app/window_media_controls.h"

#include "app/form1.h"
#include "app/message_pump.h"
#include "core/log.h"
#include "core/track_paths.h"
#include "desktop/sys_tray.h"
#include "platform/file_probe.h"
#include "platform/notify_icon.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "playlist/add_folder.h"
#include "playlist/playlist.h"
#include "playlist/playlist_scan.h"

#include <QLoggingCategory>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <cmath>

Q_LOGGING_CATEGORY(lcControls, "brisvane.controls")

namespace {

const QString flacPattern = QStringLiteral("*.flac");
// Enough of a path that was left out to tell which it was.
constexpr qsizetype loggedPathLength = 200;
constexpr double usPerSecond = 1e6;

qint64 toUs(double seconds)
{
    return std::isfinite(seconds) ? std::llround(seconds * usPerSecond) : 0;
}

} // namespace

WindowMediaControls::FoldedValue::FoldedValue(QObject &context, std::function<void(qint64)> apply)
    : context_(context)
    , apply_(std::move(apply))
{
}

void WindowMediaControls::FoldedValue::set(qint64 value)
{
    if (roundOpen_) {
        waiting_ = value;
        return;
    }
    roundOpen_ = true;
    apply_(value);
    // Queued behind the events of this round.
    QTimer::singleShot(0, &context_, [this] {
        roundOpen_ = false;
        if (const std::optional<qint64> last = std::exchange(waiting_, std::nullopt)) {
            apply_(*last);
        }
    });
}

WindowMediaControls::WindowMediaControls(Form1 &form, QObject *parent)
    : QObject(parent)
    , form_(form)
    // Moving the slider: its change handler shows, stores and applies the value.
    , volume_(*this, [this](qint64 percent) { form_.Slider1->setValue(int(percent)); })
    , seek_(*this, [this](qint64 positionUs) {
        if (clsMusic *player = form_.transport().MusicPlayer()) {
            player->setPosition(static_cast<double>(positionUs) / usPerSecond);
        }
    })
{
    connect(&form_.transport(), &Transport::TransportChanged, this,
            &WindowMediaControls::mayHaveChanged);
    connect(form_.Slider1, &QSlider::valueChanged, this, &WindowMediaControls::mayHaveChanged);
    connect(form_.Option1, &QRadioButton::toggled, this, &WindowMediaControls::mayHaveChanged);
}

void WindowMediaControls::raiseWindow()
{
    // As releasing a mouse button over the tray icon brings it back.
    form_.cSysTray1->DispatchTrayMessage(tray_message::leftButtonUp, 0);
}

void WindowMediaControls::quit()
{
    // As closing the window: the shutdown sequence stores the list and ends.
    form_.pump().Post({.ends = true, .run = [this] { form_.Form_QueryUnload(); }});
}

// The transport requests are the commands of the buttons and hot keys, through the pump.

void WindowMediaControls::playPause()
{
    // A toggle: each one counts. Ctrl+Shift+X when stopped, else Ctrl+Shift+C.
    form_.pump().Post({.command = TransportCommand::PlayPause});
}

void WindowMediaControls::play()
{
    form_.pump().Post({.repeatsAs = QStringLiteral("Play"), .command = TransportCommand::Play});
}

void WindowMediaControls::pause()
{
    form_.pump().Post({.repeatsAs = QStringLiteral("Pause"), .command = TransportCommand::Pause});
}

void WindowMediaControls::stop()
{
    // Ctrl+Shift+V is the start/stop toggle: it stops only what plays (or is paused).
    form_.pump().Post({.repeatsAs = QStringLiteral("Stop"), .command = TransportCommand::Stop});
}

void WindowMediaControls::next()
{
    form_.pump().Post({.repeatsAs = QStringLiteral("Next"), .command = TransportCommand::Next});
}

void WindowMediaControls::previous()
{
    form_.pump().Post(
        {.repeatsAs = QStringLiteral("Previous"), .command = TransportCommand::Previous});
}

void WindowMediaControls::seekTo(qint64 positionUs)
{
    seek_.set(positionUs);
}

void WindowMediaControls::open(const QStringList &paths)
{
    form_.pump().Post({.run = [this, paths] { addAndPlay(paths); }});
}

void WindowMediaControls::addAndPlay(const QStringList &paths)
{
    const int before = form_.playlist().Count();
    for (const QString &path : paths) {
        // A folder's scan lets messages run: the program may have been asked to end meanwhile.
        if (form_.Ended()) {
            return;
        }
        // As a drop leaves it out: a relative path, a control character, a name longer than
        // a path can be or one holding the stored list's separator.
        if (!IsTrackPathFromOutside(path)) {
            Log::failure(lcControls())
                << "left out, it cannot be a track of the list:" << path.left(loggedPathLength);
            continue;
        }
        if (IsFolder(path).value_or(false)) {
            addFolder(path);
        } else {
            form_.playlist().Add(path);
        }
    }
    // Entries may have been cleared while a scan let messages run: only an entry that is
    // still there is played.
    if (form_.Ended() || form_.playlist().Count() <= before) {
        return;
    }
    form_.transport().PlayEntry(before + 1);
}

void WindowMediaControls::addFolder(const QString &folder)
{
    // The busy pointer marks the running scan, as the folder button's does: "Clear List" waits.
    const bool alreadyBusy = form_.MousePointer() == Form1::Pointer::Busy;
    form_.setMousePointer(Form1::Pointer::Busy);
    try {
        AddFolder::ScanFolderTree(folder, flacPattern,
                                  PlaylistScanHooks(form_.playlist(), form_.services().messages,
                                                    [this] { return form_.Ended(); }));
    } catch (const std::exception &error) {
        Log::failure(lcControls()) << "folder not scanned:" << folder << error.what();
    }
    if (!alreadyBusy) {
        form_.setMousePointer(Form1::Pointer::Default);
    }
}

MediaControlsHost::Status WindowMediaControls::status()
{
    // What the player does, which is what the user hears: the captions can read "Stop
    // Playing" over a start that ended in a message, and nothing plays then.
    switch (form_.transport().PlayerState()) {
    case 1:
        return Status::Playing;
    case 2:
        return Status::Paused;
    default:
        return Status::Stopped;
    }
}

std::optional<MediaControlsHost::Track> WindowMediaControls::currentTrack()
{
    clsMusic *const shown = form_.transport().MusicPlayer();
    if (shown == nullptr || shown->FileName().isEmpty()) {
        return std::nullopt;
    }
    clsMusic &player = *shown;
    const StreamTags tags = player.Tags();
    Track track;
    track.path = player.FileName();
    track.lengthUs = toUs(player.duration());
    track.title = tags.title;
    track.artist = tags.artist;
    track.album = tags.album;
    track.albumArtist = tags.albumArtist;
    track.trackNumber = tags.trackNumber;
    return track;
}

qint64 WindowMediaControls::positionUs()
{
    // A seek that waits is where the player is about to be: a relative seek goes on from there.
    if (const std::optional<qint64> waiting = seek_.waiting()) {
        return *waiting;
    }
    clsMusic *const player = form_.transport().MusicPlayer();
    return player != nullptr ? toUs(player->Position()) : 0;
}

int WindowMediaControls::volumePercent()
{
    return int(volume_.waiting().value_or(form_.Slider1->value()));
}

void WindowMediaControls::setVolumePercent(int percent)
{
    volume_.set(percent);
}

bool WindowMediaControls::shuffle()
{
    return form_.Option1->isChecked();
}

void WindowMediaControls::setShuffle(bool on)
{
    QRadioButton *option = on ? form_.Option1 : form_.Option2;
    if (!option->isChecked()) {
        option->click();
    }
}
