#pragma once

#include "app/services.h"
#include "core/message_boxes.h"
#include "core/texts.h"
#include "desktop/list_view.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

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
class MessagePump;
class Playlist;
class Transport;

// The main window and all its event handlers. The handlers are defined in the room of the
// subsystem they belong to:
//   app/form1_startup.cpp        Form_Load, Form_QueryUnload, pointer reset, End
//   app/form1_pump.cpp           Timer1_Timer: the hot keys registered, the pump entered
//   app/form1_design.cpp         the design sheet: controls, geometry, wiring of events
//   app/form1_tray.cpp           Form_Resize, cSysTray1_MouseUp
//   app/form1_transport.cpp      PushButton1/4/6/7_Click (forwards to the transport), button
//                                pointer; the transport itself is playback/transport.cpp
//   app/form1_sound.cpp          VolumeFromSlider, Slider1_Change, sliders, options
//   app/form1_list_mouse.cpp     ListView1 mouse handling (drag to reorder, click to play)
//   app/form1_adding.cpp         PushButton5_Click, drops, PushButton11_Click
//   app/form1_folder.cpp         PushButton2_Click
//   app/form1_samples.cpp        PushButton3_Click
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
    // The end-of-track poll: the transport's own timer, which the transport switches.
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

    // ---- Hot keys and the message pump ----
    void Timer1_Timer();
    // The pump (app/message_pump.h): one queue for the hot keys, the portal's shortcuts and the
    // desktop's media-control requests.
    [[nodiscard]] MessagePump &pump() { return *pump_; }

    // ---- Transport ----
    // The transport: start, stop, pause, next, previous and the end of a track, over the media
    // player object that it owns. The buttons forward to it.
    [[nodiscard]] Transport &transport() { return *transport_; }
    void PushButton1_Click();
    void PushButton4_Click();
    void PushButton6_Click();
    void PushButton7_Click();

    // ---- Adding and clearing files ----
    void PushButton5_Click();
    void PushButton11_Click();
    void PushButton2_Click();
    void PushButton3_Click();

    // ---- State shared by the handlers ----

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

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- Sound settings and play order (app/form1_sound.cpp), wired to their controls ----
    [[nodiscard]] int VolumeFromSlider() const;
    void Slider1_Change();
    void Volume_Scroll();
    void Balance_Scroll();
    void Speed_Scroll();
    void Option1_Click();
    void Option2_Click();

    // ---- Window and tray (app/form1_tray.cpp), wired to the window's and the icon's events ----
    void Form_Resize();
    void cSysTray1_MouseUp(int Button, int Id);
    // Mouse moved over a push button: the custom hand pointer (the hover-cursor rule).
    void PushButton_MouseMove();
    // Mouse moved over the window background or a frame: back to the arrow unless busy.
    void Form_MouseMove();

    // The custom pointer loaded from HAND-M.CUR at start-up, if the file was there.
    std::optional<QCursor> MouseIcon;
    [[nodiscard]] const QString &ProgramFolder() const { return services_.programFolder; }
    // The mouse position in whole-screen pixels.
    [[nodiscard]] QPoint ScreenCursorPos() const { return services_.screenCursorPos(); }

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
    // The system-wide hot keys; made by the deferred start-up step.
    std::unique_ptr<HotKeys> hotKeys_;
    // The transport (playback/transport.h), which plays from the playlist: it goes first, its
    // player with it, while the list is still there.
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<MessagePump> pump_;
    void MakeTransport();
    void ShowTransportCaptions();
};
