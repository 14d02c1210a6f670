#include "app/ways_out.h"

#include "app/form1.h"
#include "app/settings_store.h"
#include "app/termination_signals.h"
#include "playlist/playlist.h"

#include <QGuiApplication>
#include <QSessionManager>

void StoreTheListOnEveryWayOut(QGuiApplication &app, TerminationSignals &signals, Form1 &form)
{
    QObject::connect(&signals, &TerminationSignals::received, &form, [&form] { form.End(); });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &form,
        [&form](QSessionManager &) {
            form.services().settings.writeWaiting();
            form.playlist().StoreIfChanged();
        },
        Qt::DirectConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] {
        form.services().settings.writeWaiting();
        form.playlist().StoreIfChanged();
    });
}
