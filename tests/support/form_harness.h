#pragma once

#include "app/form1.h"
#include "app/settings_store.h"
#include "core/texts.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "support/fake_hot_keys.h"
#include "support/fake_media_player.h"
#include "support/fakes.h"

#include <QCursor>
#include <QHash>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// A main window wired to fakes, with its settings in a temporary folder and its program
// folder in another (empty unless the test puts files there).
class FormHarness {
public:
    // What the window's media player object plays with.
    enum class Media {
        // GStreamer pipelines ending in a fake sink that keeps real time, without a sound device.
        RealTimePipelines,
        // FakeMediaPlayer: nothing is built, the test moves the tracks on.
        Fake,
    };

    explicit FormHarness(Media media = Media::RealTimePipelines);
    FormHarness(const FormHarness &) = delete;
    FormHarness &operator=(const FormHarness &) = delete;

    [[nodiscard]] QString settingsPath() const;
    [[nodiscard]] QString programFolder() const { return programDir.path(); }
    // A fresh store on the same file, as a later run of the program would see it; without
    // readAhead it reads its list only when asked.
    [[nodiscard]] std::unique_ptr<SettingsStore> reopenSettings(bool readAhead = true) const;
    // The stored list's text as its file on disk holds it (empty when there is no file).
    [[nodiscard]] QString storedListText() const;
    // Builds the window (once); call after preparing settings and the program folder.
    Form1 &form();
    // The fake player made for the window (Media::Fake), made with the first file played;
    // null before. Owned by the window's media player object.
    [[nodiscard]] FakeMediaPlayer *fakePlayer() const { return fakePlayer_; }
    // The hot keys made for the window when its deferred start-up step ran; null before, and
    // null when the test put the desktop's own backend in hotKeys.
    [[nodiscard]] FakeHotKeys *fakeHotKeys() const { return fakeHotKeys_; }

    QTemporaryDir settingsDir;
    QTemporaryDir programDir;
    FakeMessageBoxes messages;
    // The boxes the window shows: the recorder, unless a test that looks at the screen puts
    // the real ones here before the window is built.
    MessageBoxes *messageBoxes = &messages;
    FakeClockRandom clock;
    FakeUrlOpener opener;
    FakeFileDialogs dialogs;
    std::unique_ptr<SettingsStore> settings;
    // The seconds each file lasts for the fake player (FakeMediaPlayer::defaultLength if not
    // given; 0: it cannot be rendered). Read when the fake is made.
    QHash<QString, double> trackLengths;
    // Makes the window's hot keys: a FakeHotKeys unless the test puts another factory here
    // before the window is built.
    HotKeysFactory hotKeys;
    // Keys that the fake hot keys refuse to register, as a desktop that does not grant them.
    QSet<QByteArray> refusedHotKeys;
    // What each file's stream tells of itself to the fake player (nothing if not given).
    QHash<QString, StreamTags> trackTags;
    // The display name the window is built with (the caption, the tray tip, the application
    // title). Read when the window is built.
    QString displayName = texts::displayName;
    // Where the window finds the mouse, in whole-screen pixels: the real pointer unless a test
    // puts its own here (also after the window is built).
    std::function<QPoint()> screenCursorPos;
    // The fake player takes the files handed over ahead (false: every track ends, and the
    // window's end-of-track check chooses the next). Read when the fake is made.
    bool fakeTakesNextFiles = true;

private:
    [[nodiscard]] MediaPlayerFactory mediaPlayers(Media media);

    FakeMediaPlayer *fakePlayer_ = nullptr;
    FakeHotKeys *fakeHotKeys_ = nullptr;
    MediaPlayerFactory mediaPlayers_;
    std::unique_ptr<Form1> form_;
};
