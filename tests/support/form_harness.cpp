#include "support/form_harness.h"

#include "media/gst_media_player.h"

FormHarness::FormHarness(Media media)
    : settings(
          std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("Quennet.conf"))))
    , mediaPlayers_(mediaPlayers(media))
{
}

MediaPlayerFactory FormHarness::mediaPlayers(Media media)
{
    if (media == Media::RealTimePipelines) {
        return GstMediaPlayers(QStringLiteral("fakesink sync=true"));
    }
    return [this](const PlayerSettings &playerSettings) -> std::unique_ptr<MediaPlayer> {
        auto fake = std::make_unique<FakeMediaPlayer>(playerSettings, trackLengths);
        fakePlayer_ = fake.get();
        return fake;
    };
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
                                                 programDir.path(), mediaPlayers_, storedPlaylist});
    }
    return *form_;
}
