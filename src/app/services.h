#pragma once

#include "core/texts.h"
#include "platform/hot_keys.h"
#include "playback/media_player.h"

#include <QCursor>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class MessageBoxes;
class ClockRandom;
class UrlOpener;
class FileDialogs;
class SettingsStore;

// Makes the system-wide hot keys, calling onHotKey with the identifier of a key pressed.
using HotKeysFactory = std::function<std::unique_ptr<HotKeys>(HotKeys::Handler onHotKey)>;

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
    // Makes the hot keys when the deferred start-up step registers them: the desktop's own
    // backend for the program (key grabs or the shortcuts portal), a fake for most tests.
    HotKeysFactory hotKeys;
    // The display name: the window's caption, the tray tip text and the source of the
    // application title.
    QString displayName = texts::displayName;
    // The mouse position in whole-screen pixels (tests give their own).
    std::function<QPoint()> screenCursorPos = [] { return QCursor::pos(); };
};
