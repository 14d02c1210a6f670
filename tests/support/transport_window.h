#pragma once

#include "app/form1.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "support/form_harness.h"

#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

// The main window as the transport finds it after the start-up: the entries listed, the play
// order chosen, the media player object made (from the factory given, else the harness's own),
// and the first entry picked from the list.
struct TransportWindow {
    TransportWindow(FormHarness::Media media, const QStringList &entries, bool inOrder,
                    const MediaPlayerFactory &players = {})
        : harness(media)
    {
        setApplicationTitle(QStringLiteral("Brisvane"));
        form.transport().MakePlayer(players);
        SetOptionValue(inOrder ? form.Option2 : form.Option1, true);
        for (const QString &entry : entries) {
            form.playlist().Add(entry);
        }
        form.transport().setPickedFromList(true);
    }

    // The 1-based index of the selected entry, 0 for none.
    [[nodiscard]] int selected() const
    {
        return form.ListView1->HasSelection() ? form.ListView1->SelectedItem().Index() : 0;
    }
    // The start/stop and the pause/resume buttons' captions.
    [[nodiscard]] QStringList captions() const
    {
        return {form.PushButton1->text(), form.PushButton4->text()};
    }
    [[nodiscard]] clsMusic &player() const { return *form.transport().MusicPlayer(); }

    FormHarness harness;
    Form1 &form = harness.form();
};
