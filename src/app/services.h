#pragma once

#include "playback/media_player.h"

#include <QString>

class MessageBoxes;
class ClockRandom;
class UrlOpener;
class FileDialogs;
class SettingsStore;

// What the main window needs from outside itself. The program passes the real ones; tests pass
// fakes (tests/support) so that nothing is shown, launched or left behind.
struct Services {
    MessageBoxes &messages;
    ClockRandom &clock;
    UrlOpener &opener;
    FileDialogs &dialogs;
    SettingsStore &settings;
    // The program's folder: where HAND-M.CUR, drag.ico, x/o.cjs and Samples/ are looked for.
    QString programFolder;
    // Makes the engine behind the media player object: the GStreamer module for the program,
    // a fake or a player on a test sink for the tests.
    MediaPlayerFactory mediaPlayers;
};
