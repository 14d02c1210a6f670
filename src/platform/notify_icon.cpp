#include "platform/notify_icon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The toolkit's own class names of the XEmbed icon window and of its balloon.
constexpr const char *xembedIconClass = "QSystemTrayIconSys";
constexpr const char *balloonClass = "QBalloonTip";

int mouseMessage(QEvent::Type type, Qt::MouseButton button)
{
    const bool left = button == Qt::LeftButton;
    const bool right = button == Qt::RightButton;
    if (!left && !right) {
        return 0; // the middle button raises nothing
    }
    switch (type) {
    case QEvent::MouseButtonPress:
        return left ? tray_message::leftButtonDown : tray_message::rightButtonDown;
    case QEvent::MouseButtonRelease:
        return left ? tray_message::leftButtonUp : tray_message::rightButtonUp;
    case QEvent::MouseButtonDblClick:
        return left ? tray_message::leftButtonDoubleClick : tray_message::rightButtonDoubleClick;
    default:
        return 0;
    }
}

} // namespace

QtNotifyIcon::QtNotifyIcon(QObject *parent)
    : NotifyIcon(parent)
{
}

QtNotifyIcon::~QtNotifyIcon()
{
    remove();
}

QSystemTrayIcon &QtNotifyIcon::tray()
{
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
        connect(tray_.get(), &QSystemTrayIcon::messageClicked, this,
                [this] { Q_EMIT message(tray_message::balloonClicked); });
    }
    return *tray_;
}

void QtNotifyIcon::add(const QIcon &icon, const QString &tip)
{
    if (!icon.isNull()) {
        icon_ = icon;
    }
    if (!tip.isEmpty()) {
        tip_ = tip;
    }
    // The icon window and the balloon are the toolkit's; their events are read on the way
    // through the application, also when a tray that appears later makes a new icon window.
    if (!watching_) {
        qApp->installEventFilter(this);
        watching_ = true;
    }
    added_ = true;
    if (tray_) {
        showAddedIcon();
    } else if (anyWindowShown()) {
        QTimer::singleShot(0, this, [this] { showPendingIcon(); });
    } else {
        // Put in place once the program's window is on the screen (or after a while, should
        // none be shown).
        waitingForWindow_ = true;
        QTimer::singleShot(windowWaitLimitMs, this, [this] { showPendingIcon(); });
    }
}

bool QtNotifyIcon::anyWindowShown()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget *window) { return window->isVisible(); });
}

void QtNotifyIcon::showPendingIcon()
{
    waitingForWindow_ = false;
    if (added_ && (!tray_ || !tray_->isVisible())) {
        showAddedIcon();
    }
}

void QtNotifyIcon::showAddedIcon()
{
    QSystemTrayIcon &icon = tray();
    if (!icon_.isNull()) {
        icon.setIcon(icon_);
    }
    if (!tip_.isEmpty()) {
        icon.setToolTip(tip_);
    }
    icon.show();
}

void QtNotifyIcon::modifyIcon(const QIcon &icon)
{
    icon_ = icon;
    if (tray_) {
        tray_->setIcon(icon);
    }
}

void QtNotifyIcon::modifyTip(const QString &tip)
{
    tip_ = tip;
    if (tray_) {
        tray_->setToolTip(tip);
    }
}

void QtNotifyIcon::remove()
{
    if (watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    added_ = false;
    if (tray_) {
        tray_->hide();
    }
    xembed_.clear();
}

void QtNotifyIcon::modifyBalloon(const QString &title, const QString &text, int timeoutMs)
{
    // A balloon asked for before the event loop ran shows at the icon, which is put in place
    // first.
    if (added_ && (!tray_ || !tray_->isVisible())) {
        showAddedIcon();
    }
    tray().showMessage(title, text, QIcon(), timeoutMs);
}

bool QtNotifyIcon::docked() const
{
    return tray_ && tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QWidget *QtNotifyIcon::xembedWindow() const
{
    if (xembed_ != nullptr) {
        return xembed_;
    }
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->inherits(xembedIconClass) && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

bool QtNotifyIcon::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (watched->inherits(xembedIconClass)) {
            xembed_ = static_cast<QWidget *>(watched);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int code = type == QEvent::MouseMove ? tray_message::mouseMove
                                                       : mouseMessage(type, mouse->button());
            if (code != 0) {
                Q_EMIT message(code);
            }
        }
        break;
    case QEvent::Expose:
        // The desktop has put the window on the screen: its own work on it is done.
        if (waitingForWindow_ && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed()) {
            waitingForWindow_ = false;
            QTimer::singleShot(0, this, [this] { showPendingIcon(); });
        }
        break;
    case QEvent::Hide:
        if (watched->inherits(balloonClass)) {
            Q_EMIT message(tray_message::balloonHidden);
        }
        break;
    default:
        break;
    }
    return NotifyIcon::eventFilter(watched, event);
}

void QtNotifyIcon::onActivated(int reason)
{
    // On the XEmbed tray the press, release and double-click were reported from the icon
    // window already; the toolkit's activation that follows a press says nothing new.
    if (xembedWindow() != nullptr) {
        return;
    }
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        Q_EMIT message(tray_message::leftButtonUp);
        break;
    case QSystemTrayIcon::Context:
        Q_EMIT message(tray_message::rightButtonUp);
        break;
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT message(tray_message::leftButtonDoubleClick);
        break;
    default:
        break;
    }
}
