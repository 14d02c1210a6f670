#include "desktop/keep_awake.h"

#include "platform/sleep_inhibitor.h"

#include <QTimer>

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
    QTimer::singleShot(0, this, [this] {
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
