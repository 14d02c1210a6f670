// Minimise to the notification area and back.
#include "app/form1.h"

#include "core/texts.h"
#include "desktop/sys_tray.h"

namespace {

const QString minimizedBalloonText =
    QStringLiteral("has been minimized to the system tray.\r\n"
                   "Click on the blue 'Q' icon (Q for Quennet) to bring the software back.");
constexpr int minimizedBalloonSeconds = 5;

} // namespace

bool ShouldMinimizeToTray(bool minimized, bool inTrayFlag, bool trayDocked)
{
    // Without a notification area showing the icon there would be no way back to a hidden
    // window (and the unsaved list could only be lost): the window then minimises as usual.
    return minimized && !inTrayFlag && trayDocked;
}

void Form1::Form_Resize()
{
    if (!ShouldMinimizeToTray(isMinimized(), inTrayFlag_, cSysTray1->Docked())) {
        return;
    }
    // The state goes back to normal before the window is hidden, not after: on X11, leaving the
    // minimised state maps the window again, so a hidden window would come back on the screen
    // (its frame, with nothing drawn in it). Hidden afterwards, it is withdrawn and stays so
    // until the icon brings it back. The state change this causes is not a minimise and does
    // nothing.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
    inTrayFlag_ = true;
    cSysTray1->ShowBalloon(minimizedBalloonText, texts::displayName, minimizedBalloonSeconds, true);
}

void Form1::cSysTray1_MouseUp(int, int)
{
    // A window that minimised normally while no notification area existed comes back too.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    activateWindow();
    inTrayFlag_ = false;
}
