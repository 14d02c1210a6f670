#include "support/form_harness.h"

FormHarness::FormHarness(const QString &audioSink)
    : settings(
          std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("Quennet.conf"))))
    , audioSink_(audioSink)
{
}

QString FormHarness::settingsPath() const
{
    return settingsDir.filePath(QStringLiteral("Quennet.conf"));
}

std::unique_ptr<SettingsStore> FormHarness::reopenSettings() const
{
    return std::make_unique<SettingsStore>(settingsPath());
}

Form1 &FormHarness::form()
{
    if (!form_) {
        form_ = std::make_unique<Form1>(Services{*messageBoxes, clock, opener, dialogs, *settings,
                                                 programDir.path(), audioSink_, storedPlaylist});
    }
    return *form_;
}
