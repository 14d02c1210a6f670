#include "app/form1.h"
#include "app/program_folder.h"
#include "app/settings_store.h"
#include "app/stored_playlist_prefetch.h"
#include "app/termination_signals.h"
#include "platform/clock_random.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char *argv[])
{
    // The settings are opened before the toolkit, so that the stored list can be read and
    // split on a thread of its own while the toolkit connects to the display.
    SettingsStore settings;
    StoredPlaylistPrefetch storedPlaylist(settings.listFileName());
    QApplication app(argc, argv);
    // Caught from the start, so that a list restored by the start-up is stored again on the way
    // out whatever asks the program to end.
    TerminationSignals terminationSignals;

    QtMessageBoxes messages;
    SystemClockRandom clock;
    DesktopUrlOpener opener;
    QtFileDialogs dialogs;
    const QString programFolder =
        ChooseProgramFolder(QCoreApplication::applicationDirPath(),
                            InstalledDataFolder(QCoreApplication::applicationDirPath()));
    Form1 form(
        {messages, clock, opener, dialogs, settings, programFolder, QString(), &storedPlaylist});

    QObject::connect(&terminationSignals, &TerminationSignals::received, &form,
                     [&form] { form.End(); });
    // The desktop session is ending: it may still be cancelled, so store without leaving.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &form,
        [&form](QSessionManager &) { form.StorePlaylistIfChanged(); }, Qt::DirectConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form,
                     [&form] { form.StorePlaylistIfChanged(); });

    form.Form_Load();
    if (form.Ended()) {
        // Asked to end while loading (a handler let the termination signal in): already stored.
        return 0;
    }
    // The window is shown by the deferred start-up step that Timer1 runs. Until it ticks the
    // program only waits, so the window's styling and its native side (with the icon) are
    // made meanwhile: showing it then only maps it.
    QTimer::singleShot(0, &form, [&form] {
        if (!form.isVisible() && !form.testAttribute(Qt::WA_WState_Created)) {
            form.ensurePolished();
            static_cast<void>(form.winId());
        }
    });
    return QApplication::exec();
}
