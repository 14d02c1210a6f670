// Start-up and shutdown of the main window, the pointer reset, and the stores of the list
// that keep it safe however the program ends.
#include "app/form1.h"
#include "core/texts.h"

#include "app/cursor_file.h"
#include "app/main_helpers.h"
#include "app/message_pump.h"
#include "app/settings_store.h"
#include "core/app_error.h"
#include "core/error_report.h"
#include "core/helpers.h"
#include "core/log.h"
#include "desktop/app_icon.h"
#include "desktop/controls.h"
#include "desktop/sys_tray.h"
#include "platform/file_probe.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "playlist/samples.h"
#include "playlist/stored_playlist.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <new>
#include <optional>

namespace {

// The services given, with their boxes shown through the window's own count of open boxes.
Services ShowingBoxesThrough(Services services, MessageBoxes &boxes)
{
    return Services{boxes,
                    services.clock,
                    services.opener,
                    services.dialogs,
                    services.settings,
                    std::move(services.programFolder),
                    std::move(services.mediaPlayers),
                    std::move(services.hotKeys),
                    std::move(services.displayName),
                    std::move(services.screenCursorPos)};
}

} // namespace

Form1::Form1(Services services, QWidget *parent)
    : QWidget(parent)
    , boxes_(services.messages)
    , services_(ShowingBoxesThrough(std::move(services), boxes_))
    , playlist_(std::make_unique<Playlist>(services_.settings, services_.messages))
{
    buildDesignSheet();
    MakeTransport();
    wireEvents();
}

// The list control shows the playlist's model: it lets go of it before the playlist goes.
Form1::~Form1()
{
    ListView1->ShowEntries(nullptr, nullptr);
}

void Form1::MakeTransport()
{
    transport_ = std::make_unique<Transport>(
        TransportServices{services_.messages, services_.clock, services_.mediaPlayers},
        *playlist_);
    transport_->setPlayOrder([this] {
        if (Option1->isChecked()) {
            return PlayOrder::Random;
        }
        return Option2->isChecked() ? PlayOrder::InOrder : PlayOrder::Neither;
    });
    tmrTimer = transport_->PollTimer();
    pump_ = std::make_unique<MessagePump>(boxes_, *transport_, [this] { return ended_; });
}

void Form1::Form_Load()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("Form_Load"));
    SettingsStore &settings = services().settings;

    report.at(102, [&] { ApplySkin(*this, ProgramFolder()); });
    report.at(104, [&] { setWindowTitle(services().displayName); });
    report.at(104, [&] { setWindowIcon(ApplicationIcon(ProgramFolder())); });
    report.at(104, [&] { SetAppTitle(services().displayName); });

    const QString cursorFile = ProgramFolder() + QStringLiteral("/HAND-M.CUR");
    bool hasCursorFile = false;
    report.at(106, [&] { hasCursorFile = PathExists(cursorFile); });
    if (hasCursorFile) {
        report.at(108, [&] { MouseIcon = LoadCursorFile(cursorFile); });
    }

    report.at(110, [&] { SeedRandom(services().clock, services().opener); });
    report.at(110, [&] {
        // A settings file that cannot be used is told by the step that reads the store first;
        // the sample record would not be stored in it either.
        if (const QString problem = settings.settingsFileProblem(); !problem.isEmpty()) {
            throw AppError(problem);
        }
        if (settings.read(keys::snapshot).isEmpty()) {
            RecordSampleFiles(settings, ProgramFolder());
        }
    });

    report.at(128, [&] { transport_->MakePlayer(); });

    report.at(130, [&] { ListView1->SetColumnHeader(QStringLiteral("FLAC File(s)")); });
    report.at(132, [&] {
        const QScreen *display = screen();
        const double dpi = display != nullptr ? display->logicalDotsPerInchY() : 96.0;
        ListView1->setColumnWidth(0, TwipsToPixels(6500, dpi));
    });

    // The store has read the list ahead where it could (a long list is split while the window
    // is being built); otherwise it reads it now, each entry decoded on its own.
    StoredPlaylistEntries read;
    if (!report.at(134, [&] { read = playlist().ReadStored(); })) {
        // The report said that this run's list is not stored over the file: the stores of the
        // session need not say it again.
        playlist().RefusalAlreadyTold();
    }
    // The file holds damage that the list left out, kept aside: the list goes to the store at
    // the next store, so that the damage is told once and not at every start.
    bool damageKeptAside = false;
    bool restore = false;
    report.at(136, [&] { restore = !read.entries.isEmpty() || read.overlongCount > 0; });
    if (restore) {
        PackedTexts pieces;
        report.at(138, [&] {
            pieces = std::move(read.entries);
            // Pieces longer than any path are damage: the first is reported, and the list as
            // it was is kept aside before a store can replace it.
            if (read.overlongCount > 0) {
                damageKeptAside = settings.keepDamagedListCopy();
                throw AppError(OverlongEntriesDescription(
                    read, damageKeptAside ? settings.listFileName() + QStringLiteral(".damaged")
                                          : QString()));
            }
        });
        report.reached(140);
        // The whole list in one step; should that fail, piece by piece, each failing piece
        // reported on its own and the rebuild going on with the next.
        bool addedAll = false;
        try {
            playlist().AddAll(pieces);
            addedAll = true;
        } catch (const AppError &) {
        } catch (const std::bad_alloc &) {
        }
        if (!addedAll) {
            for (qsizetype piece = 0; piece < pieces.size(); ++piece) {
                report.at(144, [&] { playlist().Add(pieces.at(piece)); });
            }
        }
        report.reached(146);
    }
    // What the store holds now matches the list: an unchanged list is not written again.
    if (damageKeptAside) {
        playlist().MarkStoreUnlikeAnyList();
    } else {
        playlist().MarkStored();
    }

    report.at(148, [&] {
        SetOptionValue(Option1,
                       StrictNumber(settings.read(keys::option1, QStringLiteral("1"))) == 1);
    });
    report.at(150, [&] {
        SetOptionValue(Option2,
                       StrictNumber(settings.read(keys::option2, QStringLiteral("0"))) == 1);
    });
    report.at(152, [&] {
        Slider1->setValue(RoundHalfEvenToInt(
            LeadingNumber(settings.read(keys::volumeLevel, QStringLiteral("50")))));
    });
    report.at(154, [&] { Frame3->setTitle(texts::volumeCaption(Slider1->value())); });
    report.at(156, [&] {
        clsMusic *player = transport_->MusicPlayer();
        if (player == nullptr) {
            throw AppError(errors::objectNotSet);
        }
        player->setVolume(VolumeFromSlider());
    });
    report.at(160, [&] { transport_->setPickedFromList(true); });
    report.at(162, [&] { cSysTray1->setTrayTip(services().displayName); });
    report.at(164, [&] { cSysTray1->setInTray(true); });
    // Started with the design-time interval 0, then given 10 ms before anything can tick.
    report.at(166, [&] { Timer1->start(); });
    report.at(168, [&] { Timer1->setInterval(10); });
}

void Form1::Form_QueryUnload()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("Form_QueryUnload"));

    report.at(100, [&] {
        clsMusic *player = transport_->MusicPlayer();
        if (player == nullptr) {
            throw AppError(errors::objectNotSet);
        }
        if (player->State() != 0) {
            player->StopPlaying();
        }
    });
    report.at(102, [&] { cSysTray1->setInTray(false); });
    report.at(104, [&] { Timer1->stop(); });
    report.at(106, [] { QCoreApplication::processEvents(); });
    report.at(108, [] { QCoreApplication::processEvents(); });

    // An unchanged list is not written again: the file keeps its own bytes (a hand-edited list
    // may hold bytes that are not UTF-8, which a rewrite would turn into U+FFFD).
    bool changed = true;
    report.at(110, [&] { changed = playlist().DiffersFromStore(); });
    report.reached(116);
    if (changed) {
        report.at(118, [&] { playlist().WriteToStore(); });
    }

    report.at(120, [] { QCoreApplication::processEvents(); });
    report.at(122, [] { QCoreApplication::processEvents(); });
    report.at(126, [&] { End(); });
}

void Form1::End()
{
    if (ended_) {
        return;
    }
    ended_ = true;
    Timer1->stop();
    transport_->Halt();
    services().settings.writeWaiting();
    playlist().StopStoringAfterChanges();
    playlist().StoreIfChanged();
    QCoreApplication::exit(0);
}

void Form1::Form_MouseMove()
{
    if (mousePointer_ != Pointer::Busy) {
        setMousePointer(Pointer::Default);
    }
}
