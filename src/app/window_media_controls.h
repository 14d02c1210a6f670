#pragma once

#include "desktop/media_controls.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class Form1;

// The main window as the desktop's media controls (MprisService) see it. Every action is what
// the matching button or hot key does, with the same messages: the transport actions are the
// transport's commands, queued in the window's pump with the hot keys, and so are the opening
// of files and the quit, so that a call that comes while a handler shows a box does not run a
// second handler inside the first (and those that come faster than they run are folded there:
// MessagePump::Post).
// Reads, the volume, the play order, a seek and raising the window take effect at once; a
// flood of volume changes or seeks is folded into the last one of each event-loop round.
class WindowMediaControls final : public QObject, public MediaControlsHost {
    Q_OBJECT
public:
    explicit WindowMediaControls(Form1 &form, QObject *parent = nullptr);

    void raiseWindow() override;
    void quit() override;
    void playPause() override;
    void play() override;
    void pause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void seekTo(qint64 positionUs) override;
    void open(const QStringList &paths) override;

    [[nodiscard]] Status status() override;
    [[nodiscard]] std::optional<Track> currentTrack() override;
    [[nodiscard]] qint64 positionUs() override;
    [[nodiscard]] int volumePercent() override;
    void setVolumePercent(int percent) override;
    [[nodiscard]] bool shuffle() override;
    void setShuffle(bool on) override;

Q_SIGNALS:
    // What the controls show may have changed: the transport, the entry, the volume slider or
    // the play order.
    void mayHaveChanged();

private:
    // A value set again and again (a desktop's flood of calls, each a change of the sound
    // pipeline): the first of an event-loop round is applied at once, the others of the round
    // fold into the last, which is applied once the round's other events have run.
    class FoldedValue {
    public:
        FoldedValue(QObject &context, std::function<void(qint64)> apply);
        void set(qint64 value);
        // The value that waits for the end of the round, if one does.
        [[nodiscard]] std::optional<qint64> waiting() const { return waiting_; }

    private:
        QObject &context_;
        std::function<void(qint64)> apply_;
        bool roundOpen_ = false;
        std::optional<qint64> waiting_;
    };

    // Files as a drop adds them, folders as "Add All FLAC File(s) In Folder" scans them; then
    // the first entry added plays, as "Next" plays a picked entry.
    void addAndPlay(const QStringList &paths);
    void addFolder(const QString &folder);

    Form1 &form_;
    FoldedValue volume_;
    FoldedValue seek_;
};
