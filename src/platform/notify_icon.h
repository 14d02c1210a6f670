#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QSystemTrayIcon;
class QWidget;

// The messages that the notification area sends about its icon: mouse activity (the
// window-message numbers of the mouse) and the end of a balloon.
namespace tray_message {
inline constexpr int mouseMove = 512;
inline constexpr int leftButtonDown = 513;
inline constexpr int leftButtonUp = 514;
inline constexpr int leftButtonDoubleClick = 515;
inline constexpr int rightButtonDown = 516;
inline constexpr int rightButtonUp = 517;
inline constexpr int rightButtonDoubleClick = 518;
inline constexpr int balloonHidden = 1027;
inline constexpr int balloonTimedOut = 1028;
inline constexpr int balloonClicked = 1029;
} // namespace tray_message

// One icon in the desktop's notification area: the operations that the tray control hands to
// the shell, and the messages that come back. Text arrives already cut to its field width.
class NotifyIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void add(const QIcon &icon, const QString &tip) = 0;
    virtual void modifyIcon(const QIcon &icon) = 0;
    virtual void modifyTip(const QString &tip) = 0;
    virtual void remove() = 0;
    // Shows a balloon at the icon; an empty title and text take the current balloon away.
    virtual void modifyBalloon(const QString &title, const QString &text, int timeoutMs) = 0;
    // True while a notification area shows the icon (it was added and a tray exists).
    [[nodiscard]] virtual bool docked() const = 0;

Q_SIGNALS:
    // One of the tray_message values.
    void message(int trayMessage);
};

// The toolkit's icon: StatusNotifierItem where the desktop offers it, else the XEmbed tray.
//
// On the XEmbed tray the icon is a small window of the toolkit, and its mouse press, release,
// double-click and move events are reported as they come. Elsewhere only an activation
// arrives: it counts as the release of the button (the context activation is the right one),
// and a double activation as a double-click. A balloon that is clicked reports balloonClicked;
// an XEmbed balloon that closes by itself reports balloonHidden.
//
// An icon added while the program starts is put in the notification area once a window of
// the program is on the screen, so that the main window is not kept waiting for the desktop's
// answer.
class QtNotifyIcon final : public NotifyIcon {
    Q_OBJECT
public:
    explicit QtNotifyIcon(QObject *parent = nullptr);
    ~QtNotifyIcon() override;

    void add(const QIcon &icon, const QString &tip) override;
    void modifyIcon(const QIcon &icon) override;
    void modifyTip(const QString &tip) override;
    void remove() override;
    void modifyBalloon(const QString &title, const QString &text, int timeoutMs) override;
    [[nodiscard]] bool docked() const override;

    // The XEmbed icon window, when the icon sits in an XEmbed tray (for tests that click it).
    [[nodiscard]] QWidget *xembedWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated(int reason);
    // The toolkit's icon, made on first need: making it asks the session bus for a
    // notification area, which a window that is being started should not wait for.
    QSystemTrayIcon &tray();
    void showAddedIcon();
    void showPendingIcon();
    [[nodiscard]] static bool anyWindowShown();
    static constexpr int windowWaitLimitMs = 1000;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QIcon icon_;
    QString tip_;
    bool added_ = false;
    bool waitingForWindow_ = false;
    QPointer<QWidget> xembed_;
    bool watching_ = false;
};
