#include "desktop/sys_tray.h"

#include "core/app_error.h"
#include "platform/notify_icon.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <map>

namespace {

// The control's own picture: a white Q on blue, the mark that the minimise balloon names. It is
// painted at the size asked for when something first draws it, which is once the icon is in
// the notification area, so that none of it is done while the program starts.
class OwnPictureEngine final : public QIconEngine {
public:
    [[nodiscard]] QIconEngine *clone() const override { return new OwnPictureEngine; }
    [[nodiscard]] QString key() const override { return QStringLiteral("brisvane-own-picture"); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawPixmap(rect, picture(rect.size()));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override { return picture(size); }

    [[nodiscard]] QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(32, 32)};
    }

private:
    QPixmap picture(QSize size)
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        QPixmap &pixmap = painted_[side];
        if (pixmap.isNull()) {
            pixmap = QPixmap(side, side);
            pixmap.fill(QColor(0x1f, 0x4f, 0xd8));
            QPainter painter(&pixmap);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setBold(true);
            font.setPixelSize(std::max(1, side * 13 / 16));
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Q"));
        }
        return pixmap;
    }

    std::map<int, QPixmap> painted_;
};

int utf8Length(char32_t codePoint)
{
    if (codePoint < 0x80) {
        return 1;
    }
    if (codePoint < 0x800) {
        return 2;
    }
    if (codePoint < 0x10000) {
        return 3;
    }
    return 4;
}

} // namespace

QString FitTextField(const QString &text, int fieldBytes)
{
    const int room = fieldBytes - 1; // the terminating NUL takes the last byte
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                          text.at(end + 1).isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                        : static_cast<char32_t>(text.at(end).unicode());
        const int bytes = utf8Length(codePoint);
        if (used + bytes > room) {
            break;
        }
        used += bytes;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

int BalloonTimeoutMs(int timeoutSeconds)
{
    if (timeoutSeconds <= 0) {
        return 0;
    }
    if (timeoutSeconds > std::numeric_limits<int>::max() / 1000) {
        throw AppError(errors::overflow);
    }
    return timeoutSeconds * 1000;
}

cSysTray::cSysTray(QObject *parent)
    : QObject(parent)
    , trayIcon_(new OwnPictureEngine) // the icon owns its engine
{
}

cSysTray::~cSysTray()
{
    if (inTray_) {
        setInTray(false);
    }
}

void cSysTray::useNotifyIcon(std::unique_ptr<NotifyIcon> icon)
{
    notifyIcon_ = std::move(icon);
    connect(notifyIcon_.get(), &NotifyIcon::message, this,
            [this](int trayMessage) { DispatchTrayMessage(trayMessage, iconId_); });
}

NotifyIcon &cSysTray::notifyIcon()
{
    if (!notifyIcon_) {
        useNotifyIcon(std::make_unique<QtNotifyIcon>());
    }
    return *notifyIcon_;
}

void cSysTray::setInTray(bool inTray)
{
    if (inTray == inTray_) {
        return;
    }
    if (inTray) {
        AddTrayIcon();
        iconAdded_ = true;
    } else if (iconAdded_) {
        DeleteTrayIcon();
        iconAdded_ = false;
    }
    inTray_ = inTray;
}

void cSysTray::AddTrayIcon()
{
    notifyIcon().add(trayIcon_, FitTextField(trayTip_, tray_field::tip));
}

void cSysTray::DeleteTrayIcon()
{
    notifyIcon().remove();
    // The icon's balloon goes with it, and so does the wait for it.
    balloonShowing_ = false;
}

void cSysTray::setTrayIcon(const QIcon &icon)
{
    if (icon.isNull()) {
        return;
    }
    if (iconAdded_) {
        notifyIcon().modifyIcon(icon);
    }
    trayIcon_ = icon;
}

void cSysTray::setTrayTip(const QString &tip)
{
    if (iconAdded_) {
        notifyIcon().modifyTip(FitTextField(tip, tray_field::tip));
    }
    trayTip_ = tip;
}

bool cSysTray::Docked() const
{
    return iconAdded_ && notifyIcon_ && notifyIcon_->docked();
}

void cSysTray::DispatchTrayMessage(int trayMessage, int Id)
{
    switch (trayMessage) {
    case tray_message::mouseMove:
        Q_EMIT MouseMove(Id);
        break;
    case tray_message::leftButtonDown:
        Q_EMIT MouseDown(1, Id);
        break;
    case tray_message::leftButtonUp:
        Q_EMIT MouseUp(1, Id);
        break;
    case tray_message::leftButtonDoubleClick:
        Q_EMIT MouseDblClick(1, Id);
        break;
    case tray_message::rightButtonDown:
        Q_EMIT MouseDown(2, Id);
        break;
    case tray_message::rightButtonUp:
        Q_EMIT MouseUp(2, Id);
        break;
    case tray_message::rightButtonDoubleClick:
        Q_EMIT MouseDblClick(2, Id);
        break;
    case tray_message::balloonHidden:
    case tray_message::balloonTimedOut:
    case tray_message::balloonClicked:
        balloonShowing_ = false;
        break;
    default:
        break;
    }
}

void cSysTray::ShowBalloon(const QString &text, const QString &title, int timeoutSeconds,
                           bool showOnce)
{
    if (showOnce && showOnceCount_ >= 1) {
        return;
    }
    const int timeoutMs = BalloonTimeoutMs(timeoutSeconds);
    notifyIcon().modifyBalloon(FitTextField(title, tray_field::balloonTitle),
                               FitTextField(text, tray_field::balloonText), timeoutMs);
    balloonShowing_ = true;
    if (showOnce) {
        ++showOnceCount_;
    }
    if (timeoutMs <= 0) {
        return;
    }
    // Sleeps between events instead of polling; the wake timer ends the sleep when the time is
    // up. The monotonic clock keeps the bound across midnight and clock changes.
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (balloonShowing_ && !deadline.hasExpired()) {
        if (!wake.isActive()) {
            // At least 1 ms: a timer may fire a little early, and the wait must not end early.
            wake.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (balloonShowing_) {
        notifyIcon().modifyBalloon(QString(), QString(), 0);
        balloonShowing_ = false;
    }
}
