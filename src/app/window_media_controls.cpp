#include "app/window_media_controls.h"

#include "app/form1.h"
#include "app/main_helpers.h"
#include "core/log.h"
#include "playback/cls_music.h"
#include "playlist/add_folder.h"
#include "playlist/adding.h"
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
        if (form_.MusicPlayer) {
            form_.MusicPlayer->setPosition(static_cast<double>(positionUs) / usPerSecond);
        }
    })
{
    connect(&form_, &Form1::TransportChanged, this, &WindowMediaControls::mayHaveChanged);
    connect(form_.Slider1, &QSlider::valueChanged, this, &WindowMediaControls::mayHaveChanged);
    connect(form_.Option1, &QRadioButton::toggled, this, &WindowMediaControls::mayHaveChanged);
}

void WindowMediaControls::raiseWindow()
{
    // As releasing a mouse button over the tray icon brings it back.
    form_.cSysTray1_MouseUp(1, 0);
}

void WindowMediaControls::quit()
{
    // As closing the window: the shutdown sequence stores the list and ends.
    form_.PostDesktopRequest({.ends = true, .run = [this] { form_.Form_QueryUnload(); }});
}

void WindowMediaControls::playPause()
{
    const auto toggle = [this] {
        if (status() == Status::Stopped) {
            form_.PushButton1_Click(); // as Ctrl+Shift+X
        } else {
            form_.PushButton4_Click(); // as Ctrl+Shift+C: pause, or resume
        }
    };
    // A toggle: each one counts.
    form_.PostDesktopRequest({.run = toggle});
}

void WindowMediaControls::play()
{
    const auto start = [this] {
        switch (status()) {
        case Status::Stopped:
            form_.PushButton1_Click();
            break;
        case Status::Paused:
            form_.PushButton4_Click();
            break;
        case Status::Playing:
            break;
        }
    };
    form_.PostDesktopRequest({.repeatsAs = QStringLiteral("Play"), .run = start});
}

void WindowMediaControls::pause()
{
    const auto pauseWhatPlays = [this] {
        if (status() == Status::Playing) {
            form_.PushButton4_Click();
        }
    };
    form_.PostDesktopRequest({.repeatsAs = QStringLiteral("Pause"), .run = pauseWhatPlays});
}

void WindowMediaControls::stop()
{
    // Ctrl+Shift+V is the start/stop toggle: it stops only what plays (or is paused).
    const auto stopWhatPlays = [this] {
        if (status() != Status::Stopped) {
            form_.PushButton1_Click();
        }
    };
    form_.PostDesktopRequest({.repeatsAs = QStringLiteral("Stop"), .run = stopWhatPlays});
}

void WindowMediaControls::next()
{
    form_.PostDesktopRequest(
        {.repeatsAs = QStringLiteral("Next"), .run = [this] { form_.PushButton7_Click(); }});
}

void WindowMediaControls::previous()
{
    form_.PostDesktopRequest(
        {.repeatsAs = QStringLiteral("Previous"), .run = [this] { form_.PushButton6_Click(); }});
}

void WindowMediaControls::seekTo(qint64 positionUs)
{
    seek_.set(positionUs);
}

void WindowMediaControls::open(const QStringList &paths)
{
    form_.PostDesktopRequest({.run = [this, paths] { addAndPlay(paths); }});
}

void WindowMediaControls::addAndPlay(const QStringList &paths)
{
    const int before = form_.ListView1->ListItems().Count();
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
            form_.ListView1_OLEDragDrop({path});
        }
    }
    // Entries may have been cleared while a scan let messages run: only an entry that is
    // still there is played.
    if (form_.Ended() || form_.ListView1->ListItems().Count() <= before) {
        return;
    }
    form_.PickedIndex = before + 1;
    form_.PushButton7_Click();
}

void WindowMediaControls::addFolder(const QString &folder)
{
    // The busy pointer marks the running scan, as the folder button's does: "Clear List" waits.
    const bool alreadyBusy = form_.MousePointer() == Form1::Pointer::Busy;
    form_.setMousePointer(Form1::Pointer::Busy);
    try {
        AddFolder::ScanFolderTree(folder, flacPattern, PlaylistScanHooks(form_));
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
    if (!form_.MusicPlayer) {
        return Status::Stopped;
    }
    switch (form_.MusicPlayer->State()) {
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
    if (!form_.MusicPlayer || form_.MusicPlayer->FileName().isEmpty()) {
        return std::nullopt;
    }
    clsMusic &player = *form_.MusicPlayer;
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
    return form_.MusicPlayer ? toUs(form_.MusicPlayer->Position()) : 0;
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
