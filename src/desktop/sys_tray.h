#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class NotifyIcon;

// The widths, in bytes with the terminating NUL, of the text fields handed to the notification
// area: the tip, the balloon text and the balloon title.
namespace tray_field {
inline constexpr int tip = 128;
inline constexpr int balloonText = 256;
inline constexpr int balloonTitle = 64;
} // namespace tray_field

// The text as it fits a field of fieldBytes bytes with its terminating NUL: at most
// fieldBytes - 1 bytes of UTF-8, cut between characters, never inside one.
[[nodiscard]] QString FitTextField(const QString &text, int fieldBytes);

// The balloon time-out in milliseconds for a time-out in seconds (0 when not positive).
// Throws AppError (overflow) when the product does not fit 32 bits.
[[nodiscard]] int BalloonTimeoutMs(int timeoutSeconds);

// The host's rule: a minimised window goes to the notification area when it is not there
// already and a notification area shows the icon.
[[nodiscard]] bool ShouldMinimizeToTray(bool minimized, bool inTrayFlag, bool trayDocked);

// cSysTray: one icon in the notification area on behalf of its host window, mouse activity
// on it raised as events, and balloon tips. The companion part mSysTray is the NotifyIcon
// that carries the calls to the desktop and brings its messages back to DispatchTrayMessage.
class cSysTray : public QObject {
    Q_OBJECT
public:
    explicit cSysTray(QObject *parent = nullptr);
    ~cSysTray() override;

    // Whether the icon is in the notification area. Setting true twice adds it once; setting
    // false when nothing was added only stores the value.
    [[nodiscard]] bool InTray() const { return inTray_; }
    void setInTray(bool inTray);
    // The icon shown; a null icon is ignored.
    [[nodiscard]] QIcon TrayIcon() const { return trayIcon_; }
    void setTrayIcon(const QIcon &icon);
    // The tip shown while the pointer rests on the icon; kept whole, handed over cut to the
    // tip field. Set before the icon is added, it is only stored until then.
    [[nodiscard]] QString TrayTip() const { return trayTip_; }
    void setTrayTip(const QString &tip);

    // Shows a balloon at the icon and processes events until it is clicked or closes, or the
    // time-out (seconds; 0 or less: no wait) has passed; then takes it away if it still shows.
    // With showOnce, only the first such balloon of this control's life is shown.
    void ShowBalloon(const QString &text, const QString &title, int timeoutSeconds, bool showOnce);

    // A notification area shows the icon now: minimising can hide the window behind it.
    [[nodiscard]] bool Docked() const;
    [[nodiscard]] bool BalloonShowing() const { return balloonShowing_; }
    [[nodiscard]] int ShowOnceCount() const { return showOnceCount_; }

    // Replaces the desktop's notification area (tests pass a recorder). Call before InTray.
    void useNotifyIcon(std::unique_ptr<NotifyIcon> icon);
    // The one in use, created on first need.
    [[nodiscard]] NotifyIcon &notifyIcon();

    // A message from the notification area: raises the matching event, or ends a balloon.
    void DispatchTrayMessage(int trayMessage, int Id);

Q_SIGNALS:
    void MouseMove(int Id);
    void MouseDown(int Button, int Id);
    void MouseUp(int Button, int Id);
    void MouseDblClick(int Button, int Id);

private:
    void AddTrayIcon();
    void DeleteTrayIcon();

    bool inTray_ = false;
    int iconId_ = 0;
    QString trayTip_ = QStringLiteral("Telnet Server");
    QIcon trayIcon_;
    bool iconAdded_ = false;
    bool balloonShowing_ = false;
    int showOnceCount_ = 0;
    std::unique_ptr<NotifyIcon> notifyIcon_;
};
