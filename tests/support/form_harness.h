#pragma once

#include "app/form1.h"
#include "app/settings_store.h"
#include "support/fakes.h"

#include <QTemporaryDir>
#include <memory>

// A main window wired to fakes, with its settings in a temporary folder and its program
// folder in another (empty unless the test puts files there).
class FormHarness {
public:
    // audioSink: "fakesink sync=true" plays in real time without a sound device.
    explicit FormHarness(const QString &audioSink = QStringLiteral("fakesink sync=true"));

    [[nodiscard]] QString settingsPath() const;
    [[nodiscard]] QString programFolder() const { return programDir.path(); }
    // A fresh store on the same file, as a later run of the program would see it.
    [[nodiscard]] std::unique_ptr<SettingsStore> reopenSettings() const;
    // Builds the window (once); call after preparing settings and the program folder.
    Form1 &form();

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
    // The stored list read ahead, as the program does; none: the start-up reads the store.
    StoredPlaylistPrefetch *storedPlaylist = nullptr;

private:
    QString audioSink_;
    std::unique_ptr<Form1> form_;
};
