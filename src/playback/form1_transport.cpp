// The transport buttons and the end-of-track poll. The transport state is held by the captions
// of the start/stop and pause/resume buttons together with IsPlaying.
#include "app/form1.h"
#include "core/error_report.h"
#include "core/plain_messages.h"
#include "core/texts.h"
#include "playback/cls_music.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

using texts::pauseCaption;
using texts::resumeCaption;
using texts::startCaption;
using texts::stopCaption;
const QString stopFirst = QStringLiteral("Please stop playing first.");
const QString startFirst = QStringLiteral("Please start playing first.");

clsMusic &player(Form1 &form)
{
    if (!form.MusicPlayer) {
        throw AppError(errors::objectNotSet);
    }
    return *form.MusicPlayer;
}

} // namespace

void Form1::PushButton1_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton1_Click"));
    report.reached(100);
    if (PushButton1->text() != stopCaption) {
        report.reached(102);
        if (IsPlaying) {
            report.reached(110);
            ShowMessage(services().messages, stopFirst);
            return;
        }
        report.at(104, [&] { PushButton1->setText(stopCaption); });
        report.at(106, [&] { PushButton4->setText(pauseCaption); });
        report.at(108, [&] { PlayTheFile(false, false); });
        return;
    }
    report.at(112, [&] { PushButton1->setText(startCaption); });
    report.at(114, [&] { PushButton4->setText(pauseCaption); });
    report.at(116, [&] { player(*this).StopPlaying(); });
    report.at(118, [&] { IsPlaying = false; });
    // Nothing follows a stopped track (the player has dropped what was handed over).
    DropChoiceAhead();
    // A choice waiting after a failed one at the end of a track is not made after a stop.
    endOfTrack_.retryQueued = false;
    endOfTrack_.failedEntries.clear();
}

void Form1::PushButton4_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton4_Click"));
    report.reached(100);
    if (PushButton4->text() == pauseCaption) {
        report.reached(102);
        if (!IsPlaying) {
            report.reached(104);
            ShowMessage(services().messages, startFirst);
            return;
        }
        report.at(106, [&] { player(*this).Pause(); });
        report.at(108, [&] { PushButton4->setText(resumeCaption); });
        return;
    }
    report.at(110, [&] { PushButton4->setText(pauseCaption); });
    report.at(112, [&] { player(*this).Play(); });
}

void Form1::PushButton6_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton6_Click"));
    report.at(100, [&] { PlayTheFile(true, true); });
    report.at(102, [&] { PushButton1->setText(stopCaption); });
    report.at(104, [&] { PushButton4->setText(pauseCaption); });
}

void Form1::PushButton7_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton7_Click"));
    report.at(100, [&] { PlayTheFile(false, true); });
    report.at(102, [&] { PushButton1->setText(stopCaption); });
    report.at(104, [&] { PushButton4->setText(pauseCaption); });
}

void Form1::tmrTimer_Timer()
{
    // A choice started here may show a message box, and the poll keeps ticking while the box
    // is open: no second choice (and second box) is started meanwhile, nor while the next
    // choice after a failed one waits, nor after failed choices have stopped the player.
    if (!MusicPlayer || ended_ || endOfTrack_.choosing || endOfTrack_.retryQueued ||
        endOfTrack_.stopped) {
        return;
    }
    // A file that could not be played counts as ended.
    const bool failed = MusicPlayer->PlaybackFailed();
    if (!failed) {
        // A track taken ahead follows the current one as soon as it ends: the end is no
        // longer the poll's to see (the raw position may touch the length on the way).
        if (!ahead_.taken.empty()) {
            return;
        }
        if (MusicPlayer->duration() == 0.0) {
            return; // nothing loaded, or its length cannot be read
        }
        if (MusicPlayer->duration() != MusicPlayer->Position()) {
            return;
        }
    }
    ChooseAfterTheEnd(failed);
}

bool Form1::EveryEntryFailed()
{
    // With neither play order chosen every choice gives the selected entry again: once it has
    // failed, so would every choice after it.
    if (!Option1->isChecked() && !Option2->isChecked()) {
        return ListView1->HasSelection() &&
               endOfTrack_.failedEntries.contains(ListView1->SelectedItem().Text());
    }
    const ListItemsCollection items = ListView1->ListItems();
    return endOfTrack_.failedEntries.coverList(items.Count(),
                                               [&](int entry) { return items.Item(entry).Text(); });
}

void Form1::ChooseAfterTheEnd(bool endedTrackFailed)
{
    if (endedTrackFailed && MusicPlayer) {
        endOfTrack_.failedEntries.add(MusicPlayer->FileName());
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
        if (ListView1->HasSelection()) {
            endOfTrack_.failedEntries.add(ListView1->SelectedItem().Text());
        }
        if (EveryEntryFailed()) {
            StopAfterFailedChoices();
            return;
        }
        endOfTrack_.retryQueued = true;
        QTimer::singleShot(0, this, [this] {
            // A choice or a stop of the user's own meanwhile ends the run.
            if (!endOfTrack_.retryQueued || ended_) {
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

void Form1::StopAfterFailedChoices()
{
    // As the stop button stops: nothing plays until the user starts again.
    PushButton1->setText(startCaption);
    PushButton4->setText(pauseCaption);
    if (MusicPlayer) {
        MusicPlayer->StopPlaying();
    }
    DropChoiceAhead();
    IsPlaying = false;
    endOfTrack_.retryQueued = false;
    endOfTrack_.failedEntries.clear();
    endOfTrack_.stopped = true;
}

void Form1::SyncPollTimer(bool playerRunning)
{
    // Every change of the player's running state, and every new file, passes here.
    Q_EMIT TransportChanged();
    if (PollEnabled && playerRunning) {
        if (!tmrTimer->isActive()) {
            tmrTimer->start();
        }
    } else {
        tmrTimer->stop();
    }
}

void Form1::MusicPlayer_EndOfStream()
{
    // The stream ended: nothing taken ahead follows it (a word of one may have crossed a new
    // file on its way).
    ahead_.taken.clear();
    // The same check as the poll's, run as soon as the end is seen.
    tmrTimer_Timer();
}

void Form1::PushButton_MouseMove()
{
    if (MousePointer() != Pointer::Busy) {
        setMousePointer(Pointer::Custom);
    }
}
