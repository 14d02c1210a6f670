#pragma once

#include "core/message_boxes.h"
#include "playback/transport.h"
#include "support/fake_media_player.h"
#include "support/fake_track_list.h"
#include "support/fakes.h"

#include <QHash>
#include <QStringList>

// The transport as the program finds it after the start-up, without a window: the entries
// listed in a fake list, the play order chosen, the media player object made (on the fake
// player, or on the factory given) and the first entry picked from the list.
class TransportHarness {
public:
    TransportHarness(const QStringList &entries, PlayOrder order,
                     const MediaPlayerFactory &players = {});
    TransportHarness(const TransportHarness &) = delete;
    TransportHarness &operator=(const TransportHarness &) = delete;

    // The 1-based index of the selected entry, 0 for none.
    [[nodiscard]] int selected() const { return list.SelectedIndex(); }
    // The start/stop and the pause/resume captions.
    [[nodiscard]] QStringList captions() const;
    [[nodiscard]] clsMusic &player() const;
    // The engine under the player, made with the first file played; null before.
    [[nodiscard]] FakeMediaPlayer *fakePlayer() const { return fakePlayer_; }
    // The same, failing the test run when none has been made yet.
    [[nodiscard]] FakeMediaPlayer &fake() const;

    FakeMessageBoxes messages;
    // The boxes the transport shows, counted as the window counts its own.
    CountedMessageBoxes boxes{messages};
    FakeClockRandom clock;
    // The seconds each file lasts for the fake player (FakeMediaPlayer::defaultLength if not
    // given; 0: it cannot be rendered). Read when the fake is made.
    QHash<QString, double> trackLengths;
    QHash<QString, StreamTags> trackTags;
    // The fake player takes the files handed over ahead. Read when the fake is made.
    bool fakeTakesNextFiles = true;
    PlayOrder order;
    FakeTrackList list;
    Transport transport;

private:
    FakeMediaPlayer *fakePlayer_ = nullptr;
};
