#include "support/transport_harness.h"

#include "core/plain_messages.h"
#include "playback/cls_music.h"

TransportHarness::TransportHarness(const QStringList &entries, PlayOrder playOrder,
                                   const MediaPlayerFactory &players)
    : order(playOrder)
    , transport(
          TransportServices{boxes, clock,
                            [this](const PlayerSettings &settings) -> std::unique_ptr<MediaPlayer> {
                                auto made = std::make_unique<FakeMediaPlayer>(
                                    settings, trackLengths, trackTags, fakeTakesNextFiles);
                                fakePlayer_ = made.get();
                                return made;
                            }},
          list)
{
    setApplicationTitle(QStringLiteral("Brisvane"));
    transport.setPlayOrder([this] { return order; });
    list.onChange = [this] { transport.ListChanged(); };
    transport.MakePlayer(players);
    for (const QString &entry : entries) {
        list.Add(entry);
    }
    transport.setPickedFromList(true);
}

QStringList TransportHarness::captions() const
{
    return {transport.StartStopCaption(), transport.PauseResumeCaption()};
}

clsMusic &TransportHarness::player() const
{
    return *transport.MusicPlayer();
}

FakeMediaPlayer &TransportHarness::fake() const
{
    if (fakePlayer_ == nullptr) {
        qFatal("no file has been played yet");
    }
    return *fakePlayer_;
}
