#include "desktop/sys_tray.h"

// Placeholder until the notification-area icon lands: keeps the properties only.
cSysTray::cSysTray(QObject *parent)
    : QObject(parent)
{
}

cSysTray::~cSysTray() = default;

bool cSysTray::InTray() const { return inTray_; }
void cSysTray::setInTray(bool inTray) { inTray_ = inTray; }
QIcon cSysTray::TrayIcon() const { return trayIcon_; }
void cSysTray::setTrayIcon(const QIcon &icon) { trayIcon_ = icon; }
QString cSysTray::TrayTip() const { return trayTip_; }
void cSysTray::setTrayTip(const QString &tip) { trayTip_ = tip; }
void cSysTray::ShowBalloon(const QString &, const QString &, int, bool) {}
