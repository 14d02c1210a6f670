#include "app/one_running_player.h"

#include "desktop/mpris_service.h"
#include "desktop/window_media_controls.h"

#include <cstdio>

std::optional<int> HandOverToTheRunningPlayer(MprisService &service, const QStringList &paths)
{
    if (service.claim() != MprisService::Claim::HeldByAnother) {
        return std::nullopt;
    }
    if (MprisService::handOver(QDBusConnection::sessionBus(), paths)) {
        return 0;
    }
    // The running copy may have ended between the claim and the hand-over: the name is free.
    if (service.claim() != MprisService::Claim::HeldByAnother) {
        return std::nullopt;
    }
    std::fputs("brisvane: the running player did not answer; nothing was handed to it.\n", stderr);
    return 1;
}

MediaControlsAnswered::MediaControlsAnswered(MprisService &service, WindowMediaControls &window)
    : service_(service)
{
    QObject::connect(&window, &WindowMediaControls::mayHaveChanged, &service,
                     &MprisService::propertiesMayHaveChanged);
    service_.setHost(&window);
}

MediaControlsAnswered::~MediaControlsAnswered()
{
    service_.setHost(nullptr);
}
