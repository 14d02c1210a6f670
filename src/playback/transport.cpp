// The transport: the start/stop and pause/resume toggles, the next and previous tracks, the
// choice of the next track and starting it, the end-of-track poll and the choice made ahead.
#include "playback/transport.h"

#include "core/app_error.h"
#include "core/error_report.h"
#include "core/plain_messages.h"
#include "core/texts.h"
#include "core/track_list.h"
#include "platform/clock_random.h"
#include "playback/cls_music.h"

#include <QScopeGuard>
#include <QTimer>

namespace {

using texts::pauseCaption;
using texts::resumeCaption;
using texts::startCaption;
using texts::stopCaption;
const QString noFilesAdded = QStringLiteral("No files added.");
const QString openOrSelectFirst = QStringLiteral("You must open or select a file first.");
const QString fileDoesNotExist = QStringLiteral("File selected does not exists.");
const QString stopFirst = QStringLiteral("Please stop playing first.");
const QString startFirst = QStringLiteral("Please start playing first.");
constexpr int pollIntervalMs = 100;

void reseedFromClock(ClockRandom &clock)
{
    clock.seed(clock.secondsSinceMidnight());
}

// The index of the selected entry; throws when none is selected.
int selectedIndex(const TrackList &list)
{
    const int selected = list.SelectedIndex();
    if (selected == 0) {
        throw AppError(errors::objectNotSet);
    }
    return selected;
}

// The choice's steps on the list itself, under PlayTheFile's report.
class ListChoice final : public ChoiceSteps {
public:
    ListChoice(TrackList &list, ErrorReport &report)
        : list_(list)
        , report_(report)
    {
    }
    bool at(int line, const std::function<void()> &step) override { return report_.at(line, step); }
    void reached(int line) override { report_.reached(line); }
    [[nodiscard]] int selectedIndex() override { return ::selectedIndex(list_); }
    void select(int index) override { list_.Select(index); }

private:
    TrackList &list_;
    ErrorReport &report_;
};

} // namespace

Transport::Transport(TransportServices services, TrackList &list, QObject *parent)
    : QObject(parent)
    , services_(std::move(services))
    , list_(list)
    , tmrTimer_(new QTimer(this))
    , startStopCaption_(startCaption)
    , pauseResumeCaption_(pauseCaption)
{
    tmrTimer_->setObjectName(QStringLiteral("tmrTimer"));
    tmrTimer_->setInterval(pollIntervalMs);
    connect(tmrTimer_, &QTimer::timeout, this, &Transport::tmrTimer_Timer);
}

// The player goes first: its words may still call back into the transport while it is taken
// down.
Transport::~Transport()
{
    TearDownPlayer();
}

void Transport::TearDownPlayer()
{
    Halt();
    ahead_ = {};
    musicPlayer_.reset();
}

void Transport::MakePlayer(const MediaPlayerFactory &players)
{
    musicPlayer_ = std::make_unique<clsMusic>(players ? players : services_.mediaPlayers);
    // The end of the stream runs the end-of-track check at once instead of waiting for the
    // next tick of the poll.
    musicPlayer_->setEndOfStreamHandler([this] { MusicPlayer_EndOfStream(); });
    musicPlayer_->setRunningHandler([this](bool running) { SyncPollTimer(running); });
    musicPlayer_->setNextTakenHandler([this](const QString &path) { MusicPlayer_NextTaken(path); });
    musicPlayer_->setTrackStartedHandler(
        [this](const QString &path) { MusicPlayer_TrackStarted(path); });
    musicPlayer_->setNextRefusedHandler(
        [this](const QString &path) { MusicPlayer_NextRefused(path); });
}

void Transport::PrepareToPlay()
{
    if (!musicPlayer_ || halted_) {
        return;
    }
    // Any track of the list is made of the parts that the first one needs: the current one,
    // else the first.
    int entry = SelectedOrNone();
    if (entry == 0 && list_.Count() > 0) {
        entry = 1;
    }
    musicPlayer_->Prepare(entry != 0 ? list_.Text(entry) : QString());
}

int Transport::PlayerState() const
{
    return musicPlayer_ ? musicPlayer_->State() : 0;
}

clsMusic &Transport::player()
{
    if (!musicPlayer_) {
        throw AppError(errors::objectNotSet);
    }
    return *musicPlayer_;
}

PlayOrder Transport::playOrder() const
{
    return playOrder_ ? playOrder_() : PlayOrder::Neither;
}

void Transport::setCaptions(const QString &startStop, const QString &pauseResume)
{
    if (startStopCaption_ == startStop && pauseResumeCaption_ == pauseResume) {
        return;
    }
    startStopCaption_ = startStop;
    pauseResumeCaption_ = pauseResume;
    Q_EMIT CaptionsChanged();
}

int Transport::SelectedOrNone() const
{
    return list_.SelectedIndex();
}

// ---- The choice of the next track ----

Transport::TrackChoice Transport::PlayTheFile(bool GoBack, bool NavButton)
{
    // A choice of the user's own begins afresh: choices that failed at the end of a track
    // before it no longer count.
    if (!endOfTrack_.choosing) {
        endOfTrack_ = {};
    }
    // This choice decides what plays: whatever was chosen ahead goes.
    DropChoiceAhead();
    ++playTheFileRuns_;
    const auto done = qScopeGuard([this] { --playTheFileRuns_; });
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("PlayTheFile"));
    report.at(100, [&] { reseedFromClock(services_.clock); });
    report.reached(102);
    const int count = list_.Count();
    if (count == 0) {
        report.reached(178);
        ShowMessage(services_.messages, noFilesAdded);
        return TrackChoice::NoFiles;
    }
    report.at(104, [&] {
        if (NavButton) {
            pickedFromList_ = false;
        }
    });

    ListChoice steps(list_, report);
    const ChoiceRules rules{count, pickedIndex_, pickedFromList_, playOrder(), GoBack};
    if (ChooseEntry(steps, services_.clock, rules)) {
        report.at(110, [&] { pickedIndex_ = 0; });
    }

    report.at(136, [&] { pickedFromList_ = false; });
    QString path;
    report.at(138, [&] { path = list_.SelectedText(); });
    report.reached(140);
    if (list_.Shown()) {
        report.at(144, [&] { list_.ScrollTo(selectedIndex(list_)); });
    } else {
        report.at(142, [&] { list_.EnsureSelectedVisible(); });
    }

    report.reached(146);
    if (path.isEmpty()) {
        report.reached(176);
        ShowMessage(services_.messages, openOrSelectFirst);
        return TrackChoice::NoPath;
    }
    report.reached(148);
    if (!IsNormalExistingFile(path)) {
        report.reached(174);
        ShowMessage(services_.messages, fileDoesNotExist);
        return TrackChoice::MissingFile;
    }

    report.at(164, [&] { isPlaying_ = true; });
    report.at(166, [&] { player().setFileName(path); });
    report.at(168, [&] { player().setPosition(0.0); });
    report.at(170, [&] { player().Play(); });
    report.at(172, [&] {
        pollEnabled_ = true;
        SyncPollTimer(player().State() == 1);
    });
    // A track plays: the choices that failed before it are over. (One that cannot be played
    // counts as ended, and the end-of-track check chooses again.)
    if (musicPlayer_ && !musicPlayer_->PlaybackFailed()) {
        endOfTrack_.failedEntries.clear();
        // It plays: the track to follow it is chosen now.
        ahead_.active = true;
        ChooseAhead();
    }
    return TrackChoice::Started;
}

// ---- The commands ----

void Transport::Run(TransportCommand command)
{
    switch (command) {
    case TransportCommand::StartStop:
        StartStop();
        return;
    case TransportCommand::PauseResume:
        PauseResume();
        return;
    case TransportCommand::Previous:
        Previous();
        return;
    case TransportCommand::Next:
        Next();
        return;
    case TransportCommand::Play:
        Play();
        return;
    case TransportCommand::Pause:
        Pause();
        return;
    case TransportCommand::Stop:
        Stop();
        return;
    case TransportCommand::PlayPause:
        PlayPause();
        return;
    }
}

void Transport::StartStop()
{
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("PushButton1_Click"));
    report.reached(100);
    if (startStopCaption_ != stopCaption) {
        report.reached(102);
        if (isPlaying_) {
            report.reached(110);
            ShowMessage(services_.messages, stopFirst);
            return;
        }
        report.at(104, [&] { setCaptions(stopCaption, pauseResumeCaption_); });
        report.at(106, [&] { setCaptions(startStopCaption_, pauseCaption); });
        report.at(108, [&] { PlayTheFile(false, false); });
        return;
    }
    report.at(112, [&] { setCaptions(startCaption, pauseResumeCaption_); });
    report.at(114, [&] { setCaptions(startStopCaption_, pauseCaption); });
    report.at(116, [&] { player().StopPlaying(); });
    report.at(118, [&] { isPlaying_ = false; });
    // Nothing follows a stopped track (the player has dropped what was handed over).
    DropChoiceAhead();
    // A choice waiting after a failed one at the end of a track is not made after a stop.
    endOfTrack_.retryQueued = false;
    endOfTrack_.failedEntries.clear();
}

void Transport::PauseResume()
{
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("PushButton4_Click"));
    report.reached(100);
    if (pauseResumeCaption_ == pauseCaption) {
        report.reached(102);
        if (!isPlaying_) {
            report.reached(104);
            ShowMessage(services_.messages, startFirst);
            return;
        }
        report.at(106, [&] { player().Pause(); });
        report.at(108, [&] { setCaptions(startStopCaption_, resumeCaption); });
        return;
    }
    report.at(110, [&] { setCaptions(startStopCaption_, pauseCaption); });
    report.at(112, [&] { player().Play(); });
}

void Transport::Previous()
{
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("PushButton6_Click"));
    report.at(100, [&] { PlayTheFile(true, true); });
    report.at(102, [&] { setCaptions(stopCaption, pauseResumeCaption_); });
    report.at(104, [&] { setCaptions(startStopCaption_, pauseCaption); });
}

void Transport::Next()
{
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("PushButton7_Click"));
    report.at(100, [&] { PlayTheFile(false, true); });
    report.at(102, [&] { setCaptions(stopCaption, pauseResumeCaption_); });
    report.at(104, [&] { setCaptions(startStopCaption_, pauseCaption); });
}

// The requests below go by what the player does, which is what the user hears: the captions
// can read "Stop Playing" over a start that ended in a message, and nothing plays then.

void Transport::Play()
{
    switch (PlayerState()) {
    case 1:
        break;
    case 2:
        PauseResume();
        break;
    default:
        StartStop();
        break;
    }
}

void Transport::Pause()
{
    if (PlayerState() == 1) {
        PauseResume();
    }
}

void Transport::Stop()
{
    // The start/stop toggle stops only what plays (or is paused).
    if (PlayerState() == 1 || PlayerState() == 2) {
        StartStop();
    }
}

void Transport::PlayPause()
{
    if (PlayerState() == 1 || PlayerState() == 2) {
        PauseResume();
    } else {
        StartStop();
    }
}

void Transport::PickFromList(int index)
{
    pickedFromList_ = true;
    pickedIndex_ = index;
    StartStop();
}

void Transport::PlayEntry(int index)
{
    pickedIndex_ = index;
    Next();
}

void Transport::Halt()
{
    halted_ = true;
    tmrTimer_->stop();
}

void Transport::ListChanged()
{
    ChooseAheadAgain();
}

// ---- The end of a track ----

void Transport::tmrTimer_Timer()
{
    // A choice started here may show a message box, and the poll keeps ticking while the box
    // is open: no second choice (and second box) is started meanwhile, nor while the next
    // choice after a failed one waits, nor after failed choices have stopped the player.
    if (!musicPlayer_ || halted_ || endOfTrack_.choosing || endOfTrack_.retryQueued ||
        endOfTrack_.stopped) {
        return;
    }
    // A file that could not be played counts as ended.
    const bool failed = musicPlayer_->PlaybackFailed();
    if (!failed) {
        // A track taken ahead follows the current one as soon as it ends: the end is no
        // longer the poll's to see (the raw position may touch the length on the way).
        if (!ahead_.taken.empty()) {
            return;
        }
        if (musicPlayer_->duration() == 0.0) {
            return; // nothing loaded, or its length cannot be read
        }
        if (musicPlayer_->duration() != musicPlayer_->Position()) {
            return;
        }
    }
    ChooseAfterTheEnd(failed);
}

bool Transport::EveryEntryFailed()
{
    // With neither play order chosen every choice gives the selected entry again: once it has
    // failed, so would every choice after it.
    if (playOrder() == PlayOrder::Neither) {
        return list_.SelectedIndex() != 0 &&
               endOfTrack_.failedEntries.contains(list_.SelectedText());
    }
    return endOfTrack_.failedEntries.coverList(list_.Count(),
                                               [&](int entry) { return list_.Text(entry); });
}

void Transport::ChooseAfterTheEnd(bool endedTrackFailed)
{
    if (endedTrackFailed && musicPlayer_) {
        endOfTrack_.failedEntries.add(musicPlayer_->FileName());
    }
    if (EveryEntryFailed()) {
        StopAfterFailedChoices(); // no entry of the list could be played
        return;
    }
    endOfTrack_.choosing = true;
    const TrackChoice choice = PlayTheFile(false, false);
    endOfTrack_.choosing = false;
    switch (choice) {
    case TrackChoice::Started:
        // Should the file fail to play, its failure comes back here as its end.
        return;
    case TrackChoice::MissingFile:
        // Its box has been shown once; the next choice moves on from it.
        if (list_.SelectedIndex() != 0) {
            endOfTrack_.failedEntries.add(list_.SelectedText());
        }
        if (EveryEntryFailed()) {
            StopAfterFailedChoices();
            return;
        }
        endOfTrack_.retryQueued = true;
        QTimer::singleShot(0, this, [this] {
            // A choice or a stop of the user's own meanwhile ends the run.
            if (!endOfTrack_.retryQueued || halted_) {
                return;
            }
            endOfTrack_.retryQueued = false;
            ChooseAfterTheEnd(false);
        });
        return;
    case TrackChoice::NoFiles:
    case TrackChoice::NoPath:
        // Choosing again would show the same box again: it has been shown once.
        StopAfterFailedChoices();
        return;
    }
}

void Transport::StopAfterFailedChoices()
{
    // As the stop button stops: nothing plays until the user starts again.
    setCaptions(startCaption, pauseCaption);
    if (musicPlayer_) {
        musicPlayer_->StopPlaying();
    }
    DropChoiceAhead();
    isPlaying_ = false;
    endOfTrack_.retryQueued = false;
    endOfTrack_.failedEntries.clear();
    endOfTrack_.stopped = true;
}

void Transport::SyncPollTimer(bool playerRunning)
{
    // Every change of the player's running state, and every new file, passes here.
    Q_EMIT TransportChanged();
    if (pollEnabled_ && playerRunning) {
        if (!tmrTimer_->isActive()) {
            tmrTimer_->start();
        }
    } else {
        tmrTimer_->stop();
    }
}

void Transport::MusicPlayer_EndOfStream()
{
    // The stream ended: nothing taken ahead follows it (a word of one may have crossed a new
    // file on its way).
    ahead_.taken.clear();
    // The same check as the poll's, run as soon as the end is seen.
    tmrTimer_Timer();
}

// ---- The choice made ahead ----

ChoiceRules Transport::RulesAhead(int count, bool afterTaken) const
{
    // After a track taken ahead, its own choice has used the pick.
    return ChoiceRules{count, afterTaken ? 0 : pickedIndex_, afterTaken ? false : pickedFromList_,
                       playOrder(), false};
}

std::optional<Transport::AheadChoice> Transport::ChooseEntryAhead(int selected, bool afterTaken)
{
    // The same steps as PlayTheFile's, on a copy of the selection; the generator is reseeded
    // as its first statement does.
    ClockRandom &clock = services_.clock;
    reseedFromClock(clock);
    const int count = list_.Count();
    if (count == 0) {
        return std::nullopt;
    }
    const ChoiceRules rules = RulesAhead(count, afterTaken);
    DryChoice steps(selected, count);
    ChooseEntry(steps, clock, rules);
    const int entry = steps.chosen();
    if (entry == 0) {
        return std::nullopt; // a step failed: the end runs the choice itself and reports it
    }
    const QString path = list_.Text(entry);
    // An empty or missing path is not handed over: the end shows its box as it always has.
    if (path.isEmpty() || !IsNormalExistingFile(path)) {
        return std::nullopt;
    }
    return AheadChoice{entry, path, {}};
}

void Transport::ChooseAhead()
{
    ahead_.handed.reset();
    if (!ahead_.active || !musicPlayer_) {
        return;
    }
    // The entry the choice moves on from: the last one taken ahead, else the selected one.
    std::optional<AheadChoice> choice;
    if (ahead_.taken.empty()) {
        choice = ChooseEntryAhead(SelectedOrNone(), false);
    } else if (ahead_.taken.back().entry != 0) {
        choice = ChooseEntryAhead(ahead_.taken.back().entry, true);
    }
    ahead_.handed = choice;
    musicPlayer_->setNextFile(choice ? choice->path : QString());
}

void Transport::ChooseAheadAgain()
{
    if (!ahead_.active || ahead_.showing) {
        return;
    }
    if (!ahead_.taken.empty() && !TakenStillChosen()) {
        // Taken and no longer the choice (the list, its selection or the play order changed,
        // or it crossed a choice made again): it is not to be heard. The player gives back
        // what it had taken and says so, and the choice is made again then.
        ahead_.taken.clear();
        ahead_.handed.reset();
        if (musicPlayer_) {
            musicPlayer_->withdrawTaken();
        }
        return;
    }
    ChooseAhead();
}

bool Transport::TakenStillChosen()
{
    // Each taken file is still the one that the choice after the track before it gives.
    int from = SelectedOrNone();
    bool afterTaken = false;
    for (const AheadChoice &taken : ahead_.taken) {
        if (!StillTheChoice(taken, from, afterTaken)) {
            return false;
        }
        from = taken.entry;
        afterTaken = true;
    }
    return true;
}

void Transport::DropChoiceAhead()
{
    const bool handedOver = ahead_.handed.has_value();
    ahead_ = {};
    if (handedOver && musicPlayer_) {
        musicPlayer_->setNextFile({});
    }
}

void Transport::MusicPlayer_NextTaken(const QString &path)
{
    if (!ahead_.active) {
        return;
    }
    if (path.isEmpty()) {
        // Given back: the current track is followed by a choice made again.
        ahead_.taken.clear();
        ChooseAhead();
        return;
    }
    // A file handed over before the last choice was made again (it crossed on its way) is
    // known by its path only: it is no longer the choice, and is withdrawn.
    if (ahead_.handed && ahead_.handed->path == path) {
        ahead_.taken.push_back(*ahead_.handed);
    } else {
        ahead_.taken.push_back(AheadChoice{0, path, {}});
    }
    ChooseAheadAgain();
}

void Transport::MusicPlayer_NextRefused(const QString &path)
{
    if (!ahead_.active || !ahead_.handed || ahead_.handed->path != path ||
        ahead_.handed->entry == 0) {
        return; // a file handed over before the last choice
    }
    AheadChoice refused = std::move(*ahead_.handed);
    ahead_.handed.reset();
    // After a whole pass of the list nothing more is chosen ahead: the end of the track runs
    // its own choices, and stops after a pass that plays nothing.
    const auto passed = static_cast<int>(refused.passedOver.size()) + 1;
    std::optional<AheadChoice> choice;
    if (passed < list_.Count()) {
        // The broken entry's own choice has used the pick, as it would have at the end.
        choice = ChooseEntryAhead(refused.entry, true);
    }
    if (choice) {
        choice->passedOver = std::move(refused.passedOver);
        choice->passedOver.push_back(AheadChoice{refused.entry, refused.path, {}});
    }
    ahead_.handed = choice;
    if (musicPlayer_) {
        musicPlayer_->setNextFile(choice ? choice->path : QString());
    }
}

bool Transport::StillTheChoice(const AheadChoice &choice, int from, bool afterTaken)
{
    const int count = list_.Count();
    const auto stillListed = [&](const AheadChoice &entry) {
        return entry.entry >= 1 && entry.entry <= count && list_.Text(entry.entry) == entry.path;
    };
    // The choice is replayed from the entry before it, through the entries passed over.
    ChoiceRules rules = RulesAhead(count, afterTaken);
    for (const AheadChoice &passed : choice.passedOver) {
        if (!stillListed(passed) || !WouldChooseAgain(from, rules, passed.entry)) {
            return false;
        }
        from = passed.entry;
        rules = RulesAhead(count, true);
    }
    return stillListed(choice) && IsNormalExistingFile(choice.path) &&
           WouldChooseAgain(from, rules, choice.entry);
}

void Transport::MusicPlayer_TrackStarted(const QString &path)
{
    // A choice running now (its box may be open) decides what plays.
    if (playTheFileRuns_ > 0 || endOfTrack_.choosing || endOfTrack_.retryQueued) {
        return;
    }
    AheadChoice started{0, path, {}};
    if (!ahead_.taken.empty()) {
        started = ahead_.taken.front();
        ahead_.taken.pop_front();
    }
    // Taken a moment before it was heard, it is still the track that the end of the last one
    // chooses, unless the list, its selection, the play order or the file changed meanwhile:
    // then the end of the last track is checked as it is without a choice made ahead.
    if (!ahead_.active || started.path != path ||
        !StillTheChoice(started, SelectedOrNone(), false)) {
        DropChoiceAhead();
        ChooseAfterTheEnd(false);
        return;
    }
    ShowTakenTrack(started);
}

void Transport::ShowTakenTrack(const AheadChoice &choice)
{
    // What PlayTheFile does for a track it starts, under its statement numbers; the file is
    // already playing, with the settings as they are.
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("PlayTheFile"));
    ahead_.showing = true;
    if (pickedIndex_ != 0) {
        report.at(110, [&] { pickedIndex_ = 0; });
    }
    report.at(136, [&] {
        pickedFromList_ = false;
        list_.Select(choice.entry);
    });
    report.reached(140);
    if (list_.Shown()) {
        report.at(144, [&] { list_.ScrollTo(choice.entry); });
    } else {
        report.at(142, [&] { list_.EnsureSelectedVisible(); });
    }
    ahead_.showing = false;
    report.at(164, [&] { isPlaying_ = true; });
    report.at(172, [&] {
        pollEnabled_ = true;
        SyncPollTimer(musicPlayer_ && musicPlayer_->State() == 1);
    });
    if (!musicPlayer_ || musicPlayer_->PlaybackFailed()) {
        return; // its failure comes as its end, and the end-of-track check moves on
    }
    endOfTrack_.failedEntries.clear();
    // The track to follow it was chosen when it was taken; should nothing have been chosen
    // (the choice had failed then), the choice is made now.
    if (ahead_.taken.empty() && !ahead_.handed) {
        ChooseAhead();
    }
}
