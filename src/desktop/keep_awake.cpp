#include "desktop/keep_awake.h"

#include "platform/sleep_inhibitor.h"

#include <QTimer>

namespace {

// A status that changes as a track starts is looked at once its sound is under way: asking the
// desktop (on the session bus, and on the system bus where no portal answers) does not run
// beside the pipeline's start.
constexpr int lookAfterMs = 100;

} // namespace

KeepAwakeWhilePlaying::KeepAwakeWhilePlaying(MediaControlsHost &host, SleepInhibitor &inhibitor,
                                             QObject *parent)
    : QObject(parent)
    , host_(host)
    , inhibitor_(inhibitor)
{
}

void KeepAwakeWhilePlaying::statusMayHaveChanged()
{
    if (checkQueued_ || released_) {
        return;
    }
    checkQueued_ = true;
    QTimer::singleShot(lookAfterMs, this, [this] {
        checkQueued_ = false;
        if (!released_) {
            inhibitor_.setInhibited(host_.status() == MediaControlsHost::Status::Playing);
        }
    });
}

void KeepAwakeWhilePlaying::release()
{
    released_ = true;
    inhibitor_.releaseAtExit();
}
