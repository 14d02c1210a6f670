// The choice of the next track and starting it.
#include "app/app_title.h"
#include "app/form1.h"
#include "core/app_error.h"
#include "core/error_report.h"
#include "platform/clock_random.h"
#include "playback/cls_music.h"
#include "playback/track_choice.h"

#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString noFilesAdded = QStringLiteral("No files added.");
const QString openOrSelectFirst = QStringLiteral("You must open or select a file first.");
const QString fileDoesNotExist = QStringLiteral("File selected does not exists.");

void reseedFromClock(ClockRandom &clock)
{
    clock.seed(clock.secondsSinceMidnight());
}

void selectEntry(Form1 &form, int index)
{
    form.ListView1->ListItems().Item(index).setSelected(true);
}

// The index of the selected entry; throws when none is selected.
int selectedIndex(Form1 &form)
{
    return form.ListView1->SelectedItem().Index();
}

// 0 when no entry is selected.
int selectedOrNone(Form1 &form)
{
    return form.ListView1->HasSelection() ? selectedIndex(form) : 0;
}

PlayOrder playOrderOf(const Form1 &form)
{
    if (form.Option1->isChecked()) {
        return PlayOrder::Random;
    }
    return form.Option2->isChecked() ? PlayOrder::InOrder : PlayOrder::Neither;
}

// The rules of the choice at the end of a track, made ahead. After a track taken ahead, its own
// choice has used the pick.
ChoiceRules rulesAhead(const Form1 &form, int count, bool afterTaken)
{
    return ChoiceRules{count, afterTaken ? 0 : form.PickedIndex,
                       afterTaken ? false : form.PickedFromList, playOrderOf(form), false};
}

// The choice's steps on the list itself, under PlayTheFile's report.
class ListChoice final : public ChoiceSteps {
public:
    ListChoice(Form1 &form, ErrorReport &report)
        : form_(form)
        , report_(report)
    {
    }
    bool at(int line, const std::function<void()> &step) override { return report_.at(line, step); }
    void reached(int line) override { report_.reached(line); }
    [[nodiscard]] int selectedIndex() override { return ::selectedIndex(form_); }
    void select(int index) override { selectEntry(form_, index); }

private:
    Form1 &form_;
    ErrorReport &report_;
};

} // namespace

Form1::TrackChoice Form1::PlayTheFile(bool GoBack, bool NavButton)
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
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PlayTheFile"));
    report.at(100, [&] { reseedFromClock(services().clock); });
    report.reached(102);
    const int count = ListView1->ListItems().Count();
    if (count == 0) {
        report.reached(178);
        ShowMessage(services().messages, noFilesAdded);
        return TrackChoice::NoFiles;
    }
    report.at(104, [&] {
        if (NavButton) {
            PickedFromList = false;
        }
    });

    ListChoice steps(*this, report);
    const ChoiceRules rules{count, PickedIndex, PickedFromList, playOrderOf(*this), GoBack};
    if (ChooseEntry(steps, services().clock, rules)) {
        report.at(110, [&] { PickedIndex = 0; });
    }

    report.at(136, [&] { PickedFromList = false; });
    QString path;
    report.at(138, [&] { path = ListView1->SelectedItem().Text(); });
    report.reached(140);
    if (isVisible()) {
        report.at(144, [&] { ScrollToItem(selectedIndex(*this)); });
    } else {
        report.at(142, [&] { ListView1->SelectedItem().EnsureVisible(); });
    }

    report.reached(146);
    if (path.isEmpty()) {
        report.reached(176);
        ShowMessage(services().messages, openOrSelectFirst);
        return TrackChoice::NoPath;
    }
    report.reached(148);
    if (!IsNormalExistingFile(path)) {
        report.reached(174);
        ShowMessage(services().messages, fileDoesNotExist);
        return TrackChoice::MissingFile;
    }

    auto player = [this]() -> clsMusic & {
        if (!MusicPlayer) {
            throw AppError(errors::objectNotSet);
        }
        return *MusicPlayer;
    };
    report.at(164, [&] { IsPlaying = true; });
    report.at(166, [&] { player().setFileName(path); });
    report.at(168, [&] { player().setPosition(0.0); });
    report.at(170, [&] { player().Play(); });
    report.at(172, [&] {
        PollEnabled = true;
        SyncPollTimer(player().State() == 1);
    });
    // A track plays: the choices that failed before it are over. (One that cannot be played
    // counts as ended, and the end-of-track check chooses again.)
    if (MusicPlayer && !MusicPlayer->PlaybackFailed()) {
        endOfTrack_.failedEntries.clear();
        // It plays: the track to follow it is chosen now.
        ahead_.active = true;
        ChooseAhead();
    }
    return TrackChoice::Started;
}

void Form1::ScrollToItem(int Index)
{
    ListView1->ScrollToTop(Index);
    ListView1->ListItems().Item(Index).setSelected(true);
    ListView1->setFocus();
}

void Form1::SetMusicPlayer(std::unique_ptr<clsMusic> player)
{
    MusicPlayer = std::move(player);
    if (!MusicPlayer) {
        return;
    }
    // The end of the stream runs the end-of-track check at once instead of waiting for the
    // next tick of the poll.
    MusicPlayer->setEndOfStreamHandler([this] { MusicPlayer_EndOfStream(); });
    MusicPlayer->setRunningHandler([this](bool running) { SyncPollTimer(running); });
    MusicPlayer->setNextTakenHandler([this](const QString &path) { MusicPlayer_NextTaken(path); });
    MusicPlayer->setTrackStartedHandler(
        [this](const QString &path) { MusicPlayer_TrackStarted(path); });
    MusicPlayer->setNextRefusedHandler(
        [this](const QString &path) { MusicPlayer_NextRefused(path); });
}

std::optional<Form1::AheadChoice> Form1::ChooseEntryAhead(int selected, bool afterTaken)
{
    // The same steps as PlayTheFile's, on a copy of the selection; the generator is reseeded
    // as its first statement does.
    ClockRandom &clock = services().clock;
    reseedFromClock(clock);
    const int count = ListView1->ListItems().Count();
    if (count == 0) {
        return std::nullopt;
    }
    const ChoiceRules rules = rulesAhead(*this, count, afterTaken);
    DryChoice steps(selected, count);
    ChooseEntry(steps, clock, rules);
    const int entry = steps.chosen();
    if (entry == 0) {
        return std::nullopt; // a step failed: the end runs the choice itself and reports it
    }
    const QString path = ListView1->ListItems().Item(entry).Text();
    // An empty or missing path is not handed over: the end shows its box as it always has.
    if (path.isEmpty() || !IsNormalExistingFile(path)) {
        return std::nullopt;
    }
    return AheadChoice{entry, path, {}};
}

void Form1::ChooseAhead()
{
    ahead_.handed.reset();
    if (!ahead_.active || !MusicPlayer) {
        return;
    }
    // The entry the choice moves on from: the last one taken ahead, else the selected one.
    std::optional<AheadChoice> choice;
    if (ahead_.taken.empty()) {
        choice = ChooseEntryAhead(selectedOrNone(*this), false);
    } else if (ahead_.taken.back().entry != 0) {
        choice = ChooseEntryAhead(ahead_.taken.back().entry, true);
    }
    ahead_.handed = choice;
    MusicPlayer->setNextFile(choice ? choice->path : QString());
}

void Form1::ChooseAheadAgain()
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
        if (MusicPlayer) {
            MusicPlayer->withdrawTaken();
        }
        return;
    }
    ChooseAhead();
}

bool Form1::TakenStillChosen()
{
    // Each taken file is still the one that the choice after the track before it gives.
    int from = selectedOrNone(*this);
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

void Form1::DropChoiceAhead()
{
    const bool handedOver = ahead_.handed.has_value();
    ahead_ = {};
    if (handedOver && MusicPlayer) {
        MusicPlayer->setNextFile({});
    }
}

void Form1::MusicPlayer_NextTaken(const QString &path)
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

void Form1::MusicPlayer_NextRefused(const QString &path)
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
    if (passed < ListView1->ListItems().Count()) {
        // The broken entry's own choice has used the pick, as it would have at the end.
        choice = ChooseEntryAhead(refused.entry, true);
    }
    if (choice) {
        choice->passedOver = std::move(refused.passedOver);
        choice->passedOver.push_back(AheadChoice{refused.entry, refused.path, {}});
    }
    ahead_.handed = choice;
    MusicPlayer->setNextFile(choice ? choice->path : QString());
}

bool Form1::StillTheChoice(const AheadChoice &choice, int from, bool afterTaken)
{
    const int count = ListView1->ListItems().Count();
    const auto stillListed = [&](const AheadChoice &entry) {
        return entry.entry >= 1 && entry.entry <= count &&
               ListView1->ListItems().Item(entry.entry).Text() == entry.path;
    };
    // The choice is replayed from the entry before it, through the entries passed over.
    ChoiceRules rules = rulesAhead(*this, count, afterTaken);
    for (const AheadChoice &passed : choice.passedOver) {
        if (!stillListed(passed) || !WouldChooseAgain(from, rules, passed.entry)) {
            return false;
        }
        from = passed.entry;
        rules = rulesAhead(*this, count, true);
    }
    return stillListed(choice) && IsNormalExistingFile(choice.path) &&
           WouldChooseAgain(from, rules, choice.entry);
}

void Form1::MusicPlayer_TrackStarted(const QString &path)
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
        !StillTheChoice(started, selectedOrNone(*this), false)) {
        DropChoiceAhead();
        ChooseAfterTheEnd(false);
        return;
    }
    ShowTakenTrack(started);
}

void Form1::ShowTakenTrack(const AheadChoice &choice)
{
    // What PlayTheFile does for a track it starts, under its statement numbers; the file is
    // already playing, with the settings as they are.
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PlayTheFile"));
    ahead_.showing = true;
    if (PickedIndex != 0) {
        report.at(110, [&] { PickedIndex = 0; });
    }
    report.at(136, [&] {
        PickedFromList = false;
        selectEntry(*this, choice.entry);
    });
    report.reached(140);
    if (isVisible()) {
        report.at(144, [&] { ScrollToItem(choice.entry); });
    } else {
        report.at(142, [&] { ListView1->SelectedItem().EnsureVisible(); });
    }
    ahead_.showing = false;
    report.at(164, [&] { IsPlaying = true; });
    report.at(172, [&] {
        PollEnabled = true;
        SyncPollTimer(MusicPlayer && MusicPlayer->State() == 1);
    });
    if (!MusicPlayer || MusicPlayer->PlaybackFailed()) {
        return; // its failure comes as its end, and the end-of-track check moves on
    }
    endOfTrack_.failedEntries.clear();
    // The track to follow it was chosen when it was taken; should nothing have been chosen
    // (the choice had failed then), the choice is made now.
    if (ahead_.taken.empty() && !ahead_.handed) {
        ChooseAhead();
    }
}
