#include "support/form_harness.h"

#include "media/gst_media_player.h"

#include <QFile>

FormHarness::FormHarness(Media media)
    : settings(
          std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("Quennet.conf"))))
    , hotKeys([this](HotKeys::Handler onHotKey) -> std::unique_ptr<HotKeys> {
        auto fake = std::make_unique<FakeHotKeys>(std::move(onHotKey));
        fake->refused = refusedHotKeys;
        fakeHotKeys_ = fake.get();
        return fake;
    })
    , mediaPlayers_(mediaPlayers(media))
{
}

MediaPlayerFactory FormHarness::mediaPlayers(Media media)
{
    if (media == Media::RealTimePipelines) {
        return GstMediaPlayers(QStringLiteral("fakesink sync=true"));
    }
    return [this](const PlayerSettings &playerSettings) -> std::unique_ptr<MediaPlayer> {
        auto fake = std::make_unique<FakeMediaPlayer>(playerSettings, trackLengths, trackTags,
                                                      fakeTakesNextFiles);
        fakePlayer_ = fake.get();
        return fake;
    };
}

QString FormHarness::settingsPath() const
{
    return settingsDir.filePath(QStringLiteral("Quennet.conf"));
}

std::unique_ptr<SettingsStore> FormHarness::reopenSettings(bool readAhead) const
{
    return std::make_unique<SettingsStore>(settingsPath(),
                                           readAhead ? SettingsStore::ListReading::Ahead
                                                     : SettingsStore::ListReading::WhenAsked);
}

QString FormHarness::storedListText() const
{
    QFile list(settings->listFileName());
    return list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
}

Form1 &FormHarness::form()
{
    if (!form_) {
        form_ = std::make_unique<Form1>(
            Services{*messageBoxes, clock, opener, dialogs, *settings, programDir.path(),
                     mediaPlayers_, hotKeys, displayName,
                     [this] { return screenCursorPos ? screenCursorPos() : QCursor::pos(); }});
    }
    return *form_;
}
