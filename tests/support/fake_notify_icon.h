#pragma once

#include "platform/notify_icon.h"

#include <QList>
#include <QStringList>
#include <QTimer>

// Records what the tray control hands to the notification area, and plays the area's part:
// docked or not, and optionally closing each balloon by itself after closeBalloonAfterMs.
class FakeNotifyIcon final : public NotifyIcon {
    Q_OBJECT
public:
    struct Balloon {
        QString title;
        QString text;
        int timeoutMs;
    };

    void add(const QIcon &icon, const QString &tip) override
    {
        ++adds;
        addedIcon = icon;
        addedTips.append(tip);
        shown = true;
    }
    void modifyIcon(const QIcon &icon) override { modifiedIcons.append(icon); }
    void modifyTip(const QString &tip) override { modifiedTips.append(tip); }
    void remove() override
    {
        ++removes;
        shown = false;
    }
    void modifyBalloon(const QString &title, const QString &text, int timeoutMs) override
    {
        balloons.append({title, text, timeoutMs});
        if (closeBalloonAfterMs >= 0 && !(title.isEmpty() && text.isEmpty())) {
            QTimer::singleShot(closeBalloonAfterMs, this,
                               [this] { Q_EMIT message(tray_message::balloonHidden); });
        }
    }
    [[nodiscard]] bool docked() const override { return shown && trayExists; }

    // Sends a message as the notification area would.
    void send(int trayMessage) { Q_EMIT message(trayMessage); }

    bool trayExists = true;
    int closeBalloonAfterMs = -1;
    bool shown = false;
    int adds = 0;
    int removes = 0;
    QIcon addedIcon;
    QStringList addedTips;
    QStringList modifiedTips;
    QList<QIcon> modifiedIcons;
    QList<Balloon> balloons;
};
