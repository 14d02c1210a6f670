#pragma once

#include "app/services.h"
#include "core/message_boxes.h"
#include "core/texts.h"
#include "desktop/list_view.h"
#include "playback/track_choice.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGroupBox;
class QMimeData;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class clsMusic;
class cSysTray;
class HotKeys;
class Playlist;

// The main window and all its event handlers. The handlers are defined in the room of the
// subsystem they belong to:
//   app/form1_startup.cpp        Form_Load, Form_QueryUnload, pointer reset, End
//   app/form1_pump.cpp           Timer1_Timer, ProcessMessages (hot keys)
//   app/form1_design.cpp         the design sheet: controls, geometry, wiring of events
//   app/form1_tray.cpp           Form_Resize, cSysTray1_MouseUp
//   app/form1_list_mouse.cpp     ListView1 mouse handling (drag to reorder, click to play)
//   app/form1_adding.cpp         PushButton5_Click, drops, PushButton11_Click
//   app/form1_folder.cpp         PushButton2_Click
//   app/form1_samples.cpp        PushButton3_Click
//   playback/form1_play.cpp      PlayTheFile, ScrollToItem
//   playback/form1_transport.cpp PushButton1/4/6/7_Click, tmrTimer_Timer, button pointer
//   playback/form1_sound.cpp     VolumeFromSlider, Slider1_Change, sliders, options
// The list's entries and its selection (the current track) belong to the playlist
// (playlist/playlist.h); ListView1 shows them.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Services services, QWidget *parent = nullptr);
    ~Form1() override;

    // Loads the design's fonts, so that a start-up can do so while it waits for something else.
    static void LoadDesignFonts();

    // The window's mouse pointer (the hover-cursor rule, the busy pointer of the folder scan).
    enum class Pointer { Default, Custom, Busy };
    [[nodiscard]] Pointer MousePointer() const { return mousePointer_; }
    void setMousePointer(Pointer pointer);

    // ---- The design sheet (owned by the window through Qt's parent ownership) ----
    ListView *ListView1 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QPushButton *PushButton6 = nullptr;
    QPushButton *PushButton7 = nullptr;
    QPushButton *PushButton11 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QSlider *Slider1 = nullptr;
    QSlider *Volume = nullptr;
    QSlider *Balance = nullptr;
    QSlider *Speed = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    // The label array Label1, indices 2 to 4.
    [[nodiscard]] QLabel *Label1(int index) const;
    QTimer *Timer1 = nullptr;
    QTimer *tmrTimer = nullptr;
    cSysTray *cSysTray1 = nullptr;

    // ---- Start-up and shutdown ----
    void Form_Load();
    void Form_QueryUnload();
    // Stores what must be stored and leaves the event loop; no further handler runs.
    void End();
    [[nodiscard]] bool Ended() const { return ended_; }
    // The list: its entries, the selected entry (the current track), and its store.
    [[nodiscard]] Playlist &playlist() { return *playlist_; }
    // The display name: caption, tray tip text and the source of the application title.
    QString DisplayName = texts::displayName;

    // ---- Hot keys and the message pump ----
    void Timer1_Timer();
    void ProcessMessages();
    // Queues a hot-key message for the pump (called by the hot keys' backend).
    void PostHotKey(int id);
    // A request of the desktop's media controls (a media key, the shell's sound menu) for the
    // pump. Desktops send them as fast as keys repeat or a script calls, so they are folded
    // while they wait: see PostDesktopRequest.
    struct DesktopRequest {
        // What the request is. One that comes right behind a waiting one of the same name
        // adds nothing (a second Next while one waits is the same skip asked for again, a
        // second Play the same start). Empty: every one counts (a toggle, files to add).
        QString repeatsAs{};
        // Ends the program (Quit): it goes ahead of whatever waits, which it makes moot.
        bool ends = false;
        std::function<void()> run{};
    };
    static constexpr qsizetype maxWaitingDesktopRequests = 8;
    // Queues a request for the pump, as a hot-key message is queued: it runs between the pump's
    // rounds, never inside a handler that is showing a box. A request that comes while a box is
    // open is dropped, as a click on the window is then (the box is the answer the user is
    // reading), and so is one that finds maxWaitingDesktopRequests waiting; one that ends the
    // program is never dropped.
    void PostDesktopRequest(DesktopRequest request);
    // Makes the pump return after its current round (PumpStop).
    void StopPump() { pump_.PumpStop = true; }
    // The pump's state (app/form1_pump.cpp), written by the deferred step and the pump.
    struct PumpState {
        bool PumpStop = false;
        std::array<int, 5> HotKeyId{};
        // Messages waiting for the pump, taken one per round, a hot key first.
        QList<int> pendingHotKeys;
        QList<DesktopRequest> pendingDesktopRequests;
        // When requests dropped for a full queue were last told in the log.
        QElapsedTimer droppedRequestsTold;
    };
    [[nodiscard]] const PumpState &Pump() const { return pump_; }

    // ---- Track choice and transport ----
    // How a choice ended: a file was handed to the player (which may yet fail to play it), or
    // one of the three messages was shown instead.
    enum class TrackChoice { Started, NoFiles, NoPath, MissingFile };
    TrackChoice PlayTheFile(bool GoBack, bool NavButton);
    void ScrollToItem(int Index);
    void PushButton1_Click();
    void PushButton4_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void tmrTimer_Timer();
    // Runs the end-of-track check as soon as the player sees the end of the stream, or finds
    // that the file cannot be played.
    void MusicPlayer_EndOfStream();
    // The player has taken the file handed over to follow the current one.
    void MusicPlayer_NextTaken(const QString &path);
    // A file taken ahead is now heard: the window shows it as PlayTheFile shows a track it
    // starts, unless it is no longer the track that the end of the last one would choose.
    void MusicPlayer_TrackStarted(const QString &path);
    // The file handed over failed the player's check: the track after it is chosen in its
    // place, as the end of the current track would choose it once the broken one had failed.
    void MusicPlayer_NextRefused(const QString &path);
    // Makes player the window's media player object, its words wired to the window once.
    void SetMusicPlayer(std::unique_ptr<clsMusic> player);

    // ---- Sound settings and play order ----
    [[nodiscard]] int VolumeFromSlider() const;
    void Slider1_Change();
    // Stores the master volume that waits for the end of its store interval (Slider1_Change
    // stores it at most a few times a second); the ways out call it.
    void StoreWaitingVolumeLevel();
    void Volume_Scroll();
    void Balance_Scroll();
    void Speed_Scroll();
    void Option1_Click();
    void Option2_Click();

    // ---- Adding and clearing files ----
    void PushButton5_Click();
    void PushButton11_Click();
    void PushButton2_Click();
    void PushButton3_Click();

    // ---- Window and tray ----
    void Form_Resize();
    void cSysTray1_MouseUp(int Button, int Id);
    // Mouse moved over a push button: the custom hand pointer (the hover-cursor rule).
    void PushButton_MouseMove();
    // Mouse moved over the window background or a frame: back to the arrow unless busy.
    void Form_MouseMove();

    // ---- State shared by the handlers ----
    std::unique_ptr<clsMusic> MusicPlayer;
    bool PickedFromList = false;
    int PickedIndex = 0;
    bool IsPlaying = false;
    // tmrTimer is enabled (from the first track on). Its ticks can only find an ended track
    // while the player runs, so the timer itself ticks only then: an idle player is not woken
    // ten times a second. The end of a stream is checked at once (MusicPlayer_EndOfStream).
    bool PollEnabled = false;
    void SyncPollTimer(bool playerRunning);
    // The custom pointer loaded from HAND-M.CUR at start-up, if the file was there.
    std::optional<QCursor> MouseIcon;
    // The mouse position in whole-screen pixels (tests put their own here).
    std::function<QPoint()> ScreenCursorPos = [] { return QCursor::pos(); };

    // The list's own mouse handling (playlist/form1_list_mouse.cpp): written by its handlers.
    struct ListMouseState {
        bool DragActive = false;
        std::optional<int> DragItem;
        // The list's press arms the click of its release; a drag that moved an entry is not a
        // click.
        bool ListPressPending = false;
        bool DragMoved = false;
    };
    [[nodiscard]] const ListMouseState &ListMouse() const { return listMouse_; }
    // The window is hidden in the notification area (desktop/form1_tray.cpp).
    [[nodiscard]] bool InTrayFlag() const { return inTrayFlag_; }

    [[nodiscard]] Services &services() { return services_; }
    [[nodiscard]] const QString &ProgramFolder() const { return services_.programFolder; }

Q_SIGNALS:
    // The player started or stopped running, or took a new file: what the desktop's media
    // controls show may have changed.
    void TransportChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDesignSheet();
    // The start position: centred on the screen the window opens on, with the frame that the
    // window manager puts around it once that frame is known.
    void CentreOnScreen();
    bool centringAwaitsFrame_ = true;
    void wireEvents();
    void showPlaylist();
    // Press, move, release, drag-over and drop on the list's viewport (app/form1_list_mouse.cpp).
    bool ListView1_ViewportEvent(QEvent *event);
    // The list's own mouse handling, called from ListView1_ViewportEvent.
    void ListView1_MouseDown();
    void ListView1_ItemClick(const ListItem &item);
    void ListView1_MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, QPoint point);
    void ListView1_MouseUp();
    void ListView1_Click();
    // Files dragged over and dropped on the list (app/form1_adding.cpp).
    [[nodiscard]] bool ListView1_OLEDragOver(const QMimeData *data) const;
    void ListView1_OLEDragDrop(const QStringList &paths);

    // The boxes of services_, counted: a desktop request is not run inside a box.
    CountedMessageBoxes boxes_;
    Services services_;
    std::unique_ptr<Playlist> playlist_;
    ListMouseState listMouse_;
    bool inTrayFlag_ = false;
    Pointer mousePointer_ = Pointer::Default;
    std::array<QLabel *, 3> label1_{};
    bool ended_ = false;
    // The master volume's store: at once, or at the end of the interval when one was just made.
    QTimer *volumeStoreTimer_ = nullptr;
    bool volumeStoreWaits_ = false;
    void StoreVolumeLevelSoon();
    PumpState pump_;
    // The system-wide hot keys; made by the deferred start-up step.
    std::unique_ptr<HotKeys> hotKeys_;
    // The choices made at the end of a track (playback/form1_transport.cpp). A track that ended,
    // or that could not be played, is followed by the next choice; a choice that fails (a
    // missing file) is followed by another, until a track plays. Once every entry of the list
    // has failed since a track last played, or after a choice that cannot succeed (an empty
    // list), the player stops as the stop button stops it.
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
    EndOfTrackRun endOfTrack_;
    void ChooseAfterTheEnd(bool endedTrackFailed);

    // The choice made ahead of the end of a track (playback/form1_play.cpp): while a track
    // plays, the entry that the end of it would choose is chosen by the same rules and handed
    // to the player, which plays it on with no silence between; the window shows it once it
    // is heard. Made again whenever the list, its selection or the play order changes.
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
        // The window itself selects the track it shows: no new choice for that.
        bool showing = false;
    };
    ChoiceAhead ahead_;
    // PlayTheFile runs (its box may be open): a track heard meanwhile is left to its choice.
    int playTheFileRuns_ = 0;
    void ChooseAhead();
    void ChooseAheadAgain();
    void DropChoiceAhead();
    [[nodiscard]] std::optional<AheadChoice> ChooseEntryAhead(int selected, bool afterTaken);
    // Would the choice moving on from the entry from (0: none) give this one? afterTaken: from
    // is a track taken ahead, whose own choice has used the pick.
    [[nodiscard]] bool StillTheChoice(const AheadChoice &choice, int from, bool afterTaken);
    [[nodiscard]] bool TakenStillChosen();
    void ShowTakenTrack(const AheadChoice &choice);
    void StopAfterFailedChoices();
    [[nodiscard]] bool EveryEntryFailed();
    // The pump's steps (app/form1_pump.cpp).
    void WaitForMessage();
    [[nodiscard]] std::optional<int> TakeHotKeyMessage();
    void RunHotKeyHandler(int slot);
    void RunDesktopRequest();
    void ProcessPendingEvents();
};
