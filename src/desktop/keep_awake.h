#pragma once

#include "desktop/media_controls.h"

#include <QObject>

class SleepInhibitor;

// While a track plays, the desktop is asked not to suspend on idle; a pause, a stop and the
// end of the program let go. It follows the playing status that the media controls show, so
// it knows nothing of the window.
class KeepAwakeWhilePlaying : public QObject {
    Q_OBJECT
public:
    KeepAwakeWhilePlaying(MediaControlsHost &host, SleepInhibitor &inhibitor,
                          QObject *parent = nullptr);

    // The playing status may have changed: it is looked at a moment later (a tenth of a
    // second), so that a handler's passing states (a stop on the way to the next track) do not
    // count, and the desktop is not asked while a track starts.
    void statusMayHaveChanged();
    // The program ends: let go, whatever the status.
    void release();

private:
    MediaControlsHost &host_;
    SleepInhibitor &inhibitor_;
    bool checkQueued_ = false;
    bool released_ = false;
};
