#include "app/command_line.h"
#include "app/display_connection.h"
#include "app/form1.h"
#include "app/one_running_player.h"
#include "app/program_folder.h"
#include "app/program_hot_keys.h"
#include "app/settings_store.h"
#include "app/stored_playlist_prefetch.h"
#include "app/teardown_deadline.h"
#include "app/termination_signals.h"
#include "app/ways_out.h"
#include "app/window_media_controls.h"
#include "desktop/keep_awake.h"
#include "desktop/mpris_service.h"
#include "media/media_module.h"
#include "platform/clock_random.h"
#include "platform/desktop_hot_keys.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/sleep_inhibitor.h"
#include "platform/url_opener.h"
#include "playback/transport.h"

#include <QApplication>
#include <QDBusConnection>
#include <chrono>
#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = AnswerInformationRequest(ArgumentsOf(argc, argv))) {
        return *status;
    }
    // In a Wayland session the window goes to XWayland where there is one: only there can it
    // tell that it was minimised, and so hide in the notification area.
    ApplyPreferredPlatform();
    // The stored list is read from here on, beside the toolkit's own start: a long list takes
    // longer to read than anything else before the window. It is only read; the store takes it
    // over once it opens, and a start that ends before (a running copy takes its paths) drops it.
    auto listReadAhead =
        std::make_unique<StoredPlaylistPrefetch>(SettingsStore::userListFileName());
    // Without a display the program says so and ends here.
    DisplayConnectionWatch display;
    QApplication app(argc, argv);
    display.connected();
    // The toolkit has taken its own options (-platform, …) out of the arguments.
    if (const std::optional<int> status = RefuseUnknownOption(ArgumentsOf(argc, argv))) {
        return *status;
    }
    const CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    TellNamesLeftOut(line);
    const QStringList paths = AbsolutePaths(line.paths);

    // One running player: a copy already running takes the paths, and this start ends before
    // it opens the settings that the running copy owns. A copy that no bus joins to this start
    // holds the store's lock.
    QtMessageBoxes messages;
    MprisService mediaControls(QDBusConnection::sessionBus());
    if (const std::optional<int> status =
            HandOverToTheRunningPlayer(mediaControls, paths, messages)) {
        return *status;
    }
    RunningPlayerLock storeLock(SettingsStore::userFileName());
    if (const std::optional<int> status = EndWhereAnotherCopyRuns(storeLock, paths, messages)) {
        return *status;
    }

    // The store takes over its list, still being read while the window is being built.
    SettingsStore settings(std::move(listReadAhead));
    // Caught from the start, so that a list restored by the start-up is stored again on the way
    // out whatever asks the program to end.
    TerminationSignals terminationSignals;
    Form1::LoadDesignFonts();

    SystemClockRandom clock;
    DesktopUrlOpener opener;
    QtFileDialogs dialogs;
    // The player's module is loaded with the first file played; the desktop's default sink.
    MediaPlayerFactory mediaPlayers = MediaModulePlayers(
        MediaModuleCandidates(QCoreApplication::applicationDirPath()), QString());
    // Armed once the event loop has ended; outlives the window and its player.
    std::optional<TeardownDeadline> teardownDeadline;
    Form1 form({messages, clock, opener, dialogs, settings, ProgramFolderOfExecutable(),
                std::move(mediaPlayers), ProgramHotKeys()});
    StoreTheListOnEveryWayOut(app, terminationSignals, form);

    form.Form_Load();
    if (form.Ended()) {
        // Asked to end while loading (a handler let the termination signal in): already stored.
        mediaControls.release();
        return 0;
    }
    WindowMediaControls windowControls(form);
    // Added after the stored list, by the pump once it runs; then what a second start handed
    // over meanwhile.
    if (!paths.isEmpty()) {
        windowControls.open(paths);
    }
    const MediaControlsAnswered answered(mediaControls, windowControls);
    // The desktop does not suspend on idle while a track plays.
    SleepInhibitor sleepInhibitor(QDBusConnection::sessionBus());
    KeepAwakeWhilePlaying keepAwake(windowControls, sleepInhibitor);
    QObject::connect(&windowControls, &WindowMediaControls::mayHaveChanged, &keepAwake,
                     &KeepAwakeWhilePlaying::statusMayHaveChanged);
    // As the start-up window, it is shown as soon as its load handler has returned; Timer1's
    // first tick, 10 ms later, registers the hot keys and enters the pump.
    form.show();
    const int status = QApplication::exec();
    keepAwake.release();
    // The list is stored. The name and the store's lock go first, before the window and the
    // player are taken down: a start from now on finds no running player, whatever the rest of
    // the way out.
    mediaControls.release();
    storeLock.release();
    teardownDeadline.emplace(status, std::chrono::milliseconds(2000));
    // The transport takes its player down first, under the deadline; what the window then
    // takes down cannot block.
    form.transport().TearDownPlayer();
    return status;
}
