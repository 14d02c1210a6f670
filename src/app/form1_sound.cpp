// The volume, balance and speed sliders and the play-order buttons. The player keeps the
// values last given to it and hands them to every new track.
#include "app/form1.h"
#include "app/settings_store.h"
#include "core/app_error.h"
#include "core/log.h"
#include "core/texts.h"
#include "playback/cls_music.h"
#include "playback/sound_levels.h"
#include "playback/transport.h"

#include <QGroupBox>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QSlider>

Q_LOGGING_CATEGORY(lcSound, "brisvane.sound")

namespace {

// These handlers have no error report of their own: a store that refuses the value is logged
// and the handler goes on, so the sound still follows the control.
void storeSetting(SettingsStore &settings, const QString &key, const QString &value)
{
    try {
        settings.write(key, value);
    } catch (const AppError &error) {
        Log::failure(lcSound()) << "could not store" << key << ":" << error.description();
    }
}

QString optionValue(const QRadioButton *button)
{
    return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

int Form1::VolumeFromSlider() const
{
    return VolumeFromSliderValue(Slider1->value());
}

void Form1::Slider1_Change()
{
    Frame3->setTitle(texts::volumeCaption(Slider1->value()));
    // A dragged slider, or a desktop that sets the volume thousands of times a second, would
    // rewrite the settings file with every step: the store writes it a few times a second.
    services().settings.writeSoon(keys::volumeLevel, QString::number(Slider1->value()));
    if (clsMusic *player = transport_->MusicPlayer()) {
        player->setVolume(VolumeFromSlider());
    }
}

void Form1::Volume_Scroll()
{
    if (clsMusic *player = transport_->MusicPlayer()) {
        player->setVolume(Volume->value() - Volume->maximum());
    }
}

void Form1::Balance_Scroll()
{
    if (clsMusic *player = transport_->MusicPlayer()) {
        player->setBalance(Balance->value());
    }
}

void Form1::Speed_Scroll()
{
    if (clsMusic *player = transport_->MusicPlayer()) {
        player->setSpeed(Speed->value() / 50.0);
    }
}

void Form1::Option1_Click()
{
    storeSetting(services().settings, keys::option1, optionValue(Option1));
    storeSetting(services().settings, keys::option2, optionValue(Option2));
}

void Form1::Option2_Click()
{
    Option1_Click();
}
