#pragma once

#include <QStringList>
#include <chrono>
#include <optional>

class Form1;
class MessageBoxes;
class MprisService;
class WindowMediaControls;

// One running player per user and settings store. Owning the player's bus name is the lock
// that a second start on the same session bus meets: it hands what it was given to the running
// copy and ends, before it has opened (or changed) anything of the user's settings. Beside it,
// the running copy holds a lock on a file beside its settings (RunningPlayerLock), which a
// start meets whatever the bus does: without a session bus, on another one, or on one that
// refuses the name. Such a start cannot hand its files over; it waits a moment for a copy that
// is ending, and otherwise tells the user in a box that the player is already running and that
// the files were not added, and ends. So two copies do not share the store, and neither stores
// over what the other stored.

// Claims the name. Held by the running copy: gives it the paths (none brings its window back)
// and answers the status to end with, 0 once the copy has taken them; 1 when it did not answer
// (said in a box and on standard error), rather than a second copy running beside it. Claimed,
// or without a session bus (run alone, silently): none.
[[nodiscard]] std::optional<int>
HandOverToTheRunningPlayer(MprisService &service, const QStringList &paths, MessageBoxes &boxes);

// The lock of the running player on its settings store: flock on "<name>.lock" beside the
// settings file "<name>.ini", held until released or until the process ends (also when it is
// killed). Where no lock file can be made or locked (a folder that cannot be written, a file
// system without locks), there is no lock: the store cannot be written there either.
class RunningPlayerLock {
public:
    explicit RunningPlayerLock(const QString &settingsFile);
    ~RunningPlayerLock();
    RunningPlayerLock(const RunningPlayerLock &) = delete;
    RunningPlayerLock &operator=(const RunningPlayerLock &) = delete;

    // Takes the lock, waiting at most `wait` for another process to let it go. True when this
    // process holds it, or when there is no lock to take.
    [[nodiscard]] bool take(std::chrono::milliseconds wait);
    // Lets it go: this process no longer writes the store.
    void release();

private:
    int fd_ = -1;
};

// How long a start waits for a copy that is ending (it lets the lock go once it has stored the
// list, before its slower teardown).
inline constexpr std::chrono::milliseconds waitForAnEndingCopy{3000};

// Takes the lock. Held by a running copy that does not let it go within `wait`: tells the user
// in a box (and on standard error) that the player is already running and that the paths were
// not added to its list, and answers the status to end with, 1. Taken: none.
[[nodiscard]] std::optional<int>
EndWhereAnotherCopyRuns(RunningPlayerLock &lock, const QStringList &paths, MessageBoxes &boxes,
                        std::chrono::milliseconds wait = waitForAnEndingCopy);

// Why a start could not hand its paths to the running copy.
enum class NotHandedOver { NoAnswer, CannotReach };
// The box's text: the player runs, why nothing was handed to it, and the paths that were not
// added (the first ten, and how many more).
[[nodiscard]] QString NotHandedOverText(NotHandedOver why, const QStringList &paths);

// The window answers the desktop's media controls while this lives: changes of what they show
// are told to the service, and calls that waited for the window are delivered now.
class MediaControlsAnswered {
public:
    MediaControlsAnswered(MprisService &service, WindowMediaControls &window);
    ~MediaControlsAnswered();
    MediaControlsAnswered(const MediaControlsAnswered &) = delete;
    MediaControlsAnswered &operator=(const MediaControlsAnswered &) = delete;

private:
    MprisService &service_;
};
