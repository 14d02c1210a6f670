#include "playlist/playlist_scan.h"

#include "app/form1.h"

AddFolder::ScanHooks PlaylistScanHooks(Form1 &form)
{
    AddFolder::ScanHooks hooks;
    hooks.messages = &form.services().messages;
    hooks.letMessagesRun = AddFolder::ThrottledMessageLoop();
    ListView *list = form.ListView1;
    hooks.addEntries = [list](const QStringList &paths) { list->AddAll(paths); };
    // Closed while the scan lets messages run: the program ends at once, with what was found.
    hooks.stopRequested = [&form] { return form.Ended(); };
    return hooks;
}
