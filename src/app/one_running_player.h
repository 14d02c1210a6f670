#pragma once

#include <QStringList>
#include <optional>

class Form1;
class MprisService;
class WindowMediaControls;

// One running player per session bus: owning the player's bus name is the lock. A start that
// finds the name held hands what it was given to the running copy and ends, before it has
// opened (or changed) anything of the user's settings.

// Claims the name. Held by the running copy: gives it the paths (none brings its window back)
// and answers the status to end with, 0 once the copy has taken them; 1 (said on standard
// error) when it did not answer, rather than a second copy running beside it. Claimed, or
// without a session bus (run alone, silently): none.
[[nodiscard]] std::optional<int> HandOverToTheRunningPlayer(MprisService &service,
                                                            const QStringList &paths);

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
