#pragma once

#include "playback/media_player.h"
#include "playback/track_choice.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ClockRandom;
class MessageBoxes;
class QTimer;
class TrackList;
class clsMusic;

// What the transport needs from outside itself.
struct TransportServices {
    // The boxes of the standard error report (the window's, counted, so that nothing else runs
    // inside one of them).
    MessageBoxes &messages;
    ClockRandom &clock;
    // Makes the engine behind the media player object.
    MediaPlayerFactory mediaPlayers;
};

// A command of the transport, whoever gives it: a button, a hot key, a portal shortcut or a
// request of the desktop's media controls.
enum class TransportCommand {
    StartStop,
    PauseResume,
    Previous,
    Next,
    // The desktop's media controls' own words, in terms of the toggles (see Transport::Play).
    Play,
    Pause,
    Stop,
    PlayPause,
};

// Start, stop, pause, the next and the previous track, and what follows the end of a track,
// over the media player object (which it makes and takes down) and the list it plays from. It
// carries the main window's error report: a box it shows reads as the window's handler's always
// has ("Form1", PlayTheFile, PushButton1_Click, ... and their statement numbers).
//
// The transport's state is held by the captions of the start/stop and the pause/resume buttons
// together with IsPlaying: the window shows the captions that the transport gives.
class Transport final : public QObject {
    Q_OBJECT
public:
    Transport(TransportServices services, TrackList &list, QObject *parent = nullptr);
    ~Transport() override;
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    // ---- The media player object ----
    // Makes the media player object (with the factory given, else the services' own), its
    // words wired to the transport once. Throws what the making throws.
    void MakePlayer(const MediaPlayerFactory &players = {});
    // Takes the media player object down (the media framework's teardown may take a while: the
    // way out bounds it); the transport plays nothing more. Its destructor does the same.
    void TearDownPlayer();
    // Gets the media player object ready for its first track: the media framework loaded and
    // the sound output opened, so that the first start is heard as soon as a later one. Meant
    // for a moment when nothing else waits (the window shown); plays nothing.
    void PrepareToPlay();
    // Null until made, and after TearDownPlayer.
    [[nodiscard]] clsMusic *MusicPlayer() const { return musicPlayer_.get(); }
    // The player's state: 1 playing, 2 paused, 0 stopped (also without a player).
    [[nodiscard]] int PlayerState() const;

    // The play order, asked whenever a choice is made (the window's option buttons).
    void setPlayOrder(std::function<PlayOrder()> order) { playOrder_ = std::move(order); }

    // ---- Commands ----
    // The one dispatch of a command to its handler below.
    void Run(TransportCommand command);
    // How a choice ended: a file was handed to the player (which may yet fail to play it), or
    // one of the three messages was shown instead.
    enum class TrackChoice { Started, NoFiles, NoPath, MissingFile };
    TrackChoice PlayTheFile(bool GoBack, bool NavButton);
    // The start/stop toggle ("Start Playing" / "Stop Playing").
    void StartStop();
    // The pause/resume toggle ("Pause" / "Resume").
    void PauseResume();
    void Previous();
    void Next();
    // What the desktop's media controls ask for, in terms of the toggles: start what is
    // stopped or resume what is paused; pause what plays; stop what plays or is paused; the
    // start/stop toggle when stopped, else the pause/resume toggle.
    void Play();
    void Pause();
    void Stop();
    void PlayPause();
    // A pick from the list (1-based): the entry itself plays, as the start/stop toggle starts.
    void PickFromList(int index);
    // Plays entry index (1-based) at once, as the next-track button plays a picked entry.
    void PlayEntry(int index);
    // The end-of-track check: a tick of the poll, and the player's word of the end of a stream.
    void tmrTimer_Timer();
    // The list, its selection or the play order changed: the track chosen ahead follows.
    void ListChanged();
    // The program ends: the poll stops, and nothing more is chosen.
    void Halt();

    // ---- The player's notices ----
    // The end of the stream was seen, or the file cannot be played.
    void MusicPlayer_EndOfStream();
    // The player has taken the file handed over to follow the current one.
    void MusicPlayer_NextTaken(const QString &path);
    // A file taken ahead is now heard: it is shown as PlayTheFile shows a track it starts,
    // unless it is no longer the track that the end of the last one would choose.
    void MusicPlayer_TrackStarted(const QString &path);
    // The file handed over failed the player's check: the track after it is chosen in its
    // place, as the end of the current track would choose it once the broken one had failed.
    void MusicPlayer_NextRefused(const QString &path);

    // ---- State ----
    [[nodiscard]] bool PickedFromList() const { return pickedFromList_; }
    void setPickedFromList(bool picked) { pickedFromList_ = picked; }
    [[nodiscard]] int PickedIndex() const { return pickedIndex_; }
    void setPickedIndex(int index) { pickedIndex_ = index; }
    [[nodiscard]] bool IsPlaying() const { return isPlaying_; }
    // Set by the player's own start at the very end of a stop (a state the user cannot reach
    // otherwise; tests put it here).
    void setIsPlaying(bool playing) { isPlaying_ = playing; }
    // The poll is switched on (from the first track on). Its ticks can only find an ended track
    // while the player runs, so the timer itself ticks only then: an idle player is not woken
    // ten times a second. The end of a stream is checked at once (MusicPlayer_EndOfStream).
    [[nodiscard]] bool PollEnabled() const { return pollEnabled_; }
    // The poll's timer (tmrTimer, 100 ms), ticking only while switched on and the player runs.
    [[nodiscard]] QTimer *PollTimer() const { return tmrTimer_; }
    [[nodiscard]] const QString &StartStopCaption() const { return startStopCaption_; }
    [[nodiscard]] const QString &PauseResumeCaption() const { return pauseResumeCaption_; }

Q_SIGNALS:
    // The player started or stopped running, or took a new file: what the desktop's media
    // controls show may have changed.
    void TransportChanged();
    // The start/stop or the pause/resume caption changed.
    void CaptionsChanged();

private:
    void setCaptions(const QString &startStop, const QString &pauseResume);
    [[nodiscard]] clsMusic &player();
    [[nodiscard]] PlayOrder playOrder() const;
    void SyncPollTimer(bool playerRunning);
    [[nodiscard]] int SelectedOrNone() const;
    [[nodiscard]] ChoiceRules RulesAhead(int count, bool afterTaken) const;

    // The choices made at the end of a track. A track that ended, or that could not be played,
    // is followed by the next choice; a choice that fails (a missing file) is followed by
    // another, until a track plays. Once every entry of the list has failed since a track last
    // played, or after a choice that cannot succeed (an empty list), the player stops as the
    // stop button stops it.
    struct EndOfTrackRun {
        // A choice started here is running: its message box may be open while the poll ticks.
        bool choosing = false;
        // The entries that gave no playable track, since one last started playing.
        FailedEntries failedEntries;
        // The next choice after a failed one waits in the event loop.
        bool retryQueued = false;
        // The run ended in a stop. The ended track still loaded no longer counts as ended (the
        // player's word of its end may still be on its way) until the user chooses again.
        bool stopped = false;
    };
    void ChooseAfterTheEnd(bool endedTrackFailed);
    void StopAfterFailedChoices();
    [[nodiscard]] bool EveryEntryFailed();

    // The choice made ahead of the end of a track: while a track plays, the entry that the end
    // of it would choose is chosen by the same rules and handed to the player, which plays it
    // on with no silence between; the list shows it once it is heard. Made again whenever the
    // list, its selection or the play order changes.
    struct AheadChoice {
        // The entry (1-based) and its path; 0: not known (then the end of the last track
        // chooses again when it is heard).
        int entry = 0;
        QString path;
        // The entries chosen on the way to this one, in order, whose files failed the
        // player's check: the end of the last track would have started each and seen it fail.
        std::vector<AheadChoice> passedOver;
    };
    struct ChoiceAhead {
        // A track started by a choice plays on (also paused): its end is chosen ahead.
        bool active = false;
        // Handed to the player, not yet taken.
        std::optional<AheadChoice> handed;
        // Taken by the player, to be heard in this order.
        std::deque<AheadChoice> taken;
        // The transport itself selects the track it shows: no new choice for that.
        bool showing = false;
    };
    void ChooseAhead();
    void ChooseAheadAgain();
    void DropChoiceAhead();
    [[nodiscard]] std::optional<AheadChoice> ChooseEntryAhead(int selected, bool afterTaken);
    // Would the choice moving on from the entry from (0: none) give this one? afterTaken: from
    // is a track taken ahead, whose own choice has used the pick.
    [[nodiscard]] bool StillTheChoice(const AheadChoice &choice, int from, bool afterTaken);
    [[nodiscard]] bool TakenStillChosen();
    void ShowTakenTrack(const AheadChoice &choice);

    TransportServices services_;
    TrackList &list_;
    std::function<PlayOrder()> playOrder_;
    std::unique_ptr<clsMusic> musicPlayer_;
    QTimer *tmrTimer_ = nullptr;
    QString startStopCaption_;
    QString pauseResumeCaption_;
    bool pickedFromList_ = false;
    int pickedIndex_ = 0;
    bool isPlaying_ = false;
    bool pollEnabled_ = false;
    bool halted_ = false;
    EndOfTrackRun endOfTrack_;
    ChoiceAhead ahead_;
    // PlayTheFile runs (its box may be open): a track heard meanwhile is left to its choice.
    int playTheFileRuns_ = 0;
};
