// The choice of the next track and starting it.
#include "app/app_title.h"
#include "app/form1.h"
#include "core/app_error.h"
#include "core/error_report.h"
#include "platform/clock_random.h"
#include "playback/cls_music.h"
#include "playback/track_choice.h"

#include <QRadioButton>
#include <QTimer>

namespace {

const QString noFilesAdded = QStringLiteral("No files added.");
const QString openOrSelectFirst = QStringLiteral("You must open or select a file first.");
const QString fileDoesNotExist = QStringLiteral("File selected does not exists.");

void reseedFromClock(ClockRandom &clock)
{
    clock.seed(clock.secondsSinceMidnight());
}

int checkedScrollPixels(int index, int top, int rowHeight)
{
    int rows = 0;
    int pixels = 0;
    if (__builtin_sub_overflow(index, top, &rows) ||
        __builtin_mul_overflow(rows, rowHeight, &pixels)) {
        throw AppError(errors::overflow);
    }
    return pixels;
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

// "Play randomly". Each part is its own statement under 112: when no entry is selected, the
// read of the entry played last fails once, is reported, and the first draw stands.
void chooseAtRandom(Form1 &form, ErrorReport &report, int count)
{
    ClockRandom &clock = form.services().clock;
    int entry = 1;
    report.at(112, [&] {
        reseedFromClock(clock);
        entry = DrawEntry(clock, count);
    });
    if (count > 1) {
        report.at(112,
                  [&] { entry = DrawAgainWhileSame(clock, count, entry, selectedIndex(form)); });
    }
    report.at(112, [&] { selectEntry(form, entry); });
}

// "Play in order": a pick from the list plays itself, otherwise one step with wrap-around.
// When no entry is selected, the reads fail one after another and are reported.
void chooseInOrder(Form1 &form, ErrorReport &report, int count, bool goBack)
{
    report.reached(120);
    if (form.PickedFromList) {
        return;
    }
    report.reached(122);
    int selected = 0;
    if (goBack) {
        const bool known = report.at(124, [&] { selected = selectedIndex(form); });
        if (!known || selected != 1) {
            report.at(126, [&] { selectEntry(form, selectedIndex(form) - 1); });
        } else {
            report.at(128, [&] { selectEntry(form, NextInOrder(1, count, true)); });
        }
        return;
    }
    const bool known = report.at(130, [&] { selected = selectedIndex(form); });
    if (!known || selected < count) {
        report.at(132, [&] { selectEntry(form, selectedIndex(form) + 1); });
    } else {
        report.at(134, [&] { selectEntry(form, NextInOrder(count, count, false)); });
    }
}

} // namespace

Form1::TrackChoice Form1::PlayTheFile(bool GoBack, bool NavButton)
{
    // A choice of the user's own begins afresh: choices that failed at the end of a track
    // before it no longer count.
    if (!endOfTrack_.choosing) {
        endOfTrack_ = {};
    }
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

    report.reached(106);
    if (PickedIndex != 0) {
        report.at(108, [&] { selectEntry(*this, PickedIndex); });
        report.at(110, [&] { PickedIndex = 0; });
    } else if (report.reached(112); Option1->isChecked()) {
        chooseAtRandom(*this, report, count);
    } else if (report.reached(118); Option2->isChecked()) {
        chooseInOrder(*this, report, count, GoBack);
    }
    // Neither order selected: the selected entry plays again.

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
    report.at(166, [&] {
        // The end of the stream runs the end-of-track check at once instead of waiting for the
        // next tick of the poll.
        player().setEndOfStreamHandler([this] { MusicPlayer_EndOfStream(); });
        player().setRunningHandler([this](bool running) { SyncPollTimer(running); });
        player().setFileName(path);
    });
    report.at(168, [&] { player().setPosition(0.0); });
    report.at(170, [&] { player().Play(); });
    report.at(172, [&] {
        PollEnabled = true;
        SyncPollTimer(player().State() == 1);
    });
    // A track plays: the choices that failed before it are over. (One that cannot be played
    // counts as ended, and the end-of-track check chooses again.)
    if (MusicPlayer && !MusicPlayer->PlaybackFailed()) {
        endOfTrack_.failedChoices = 0;
    }
    return TrackChoice::Started;
}

void Form1::ScrollToItem(int Index)
{
    const int top = ListView1->TopIndex();
    const int rowHeight = ListView1->RowHeightPixels();
    ListView1->ScrollByPixels(checkedScrollPixels(Index, top, rowHeight));
    ListView1->ListItems().Item(Index).setSelected(true);
    ListView1->setFocus();
}
