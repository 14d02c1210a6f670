#include "app/list_scan_hooks.h"

#include "app/form1.h"

AddFolder::ScanHooks PlaylistScanHooks(Form1 &form)
{
    ListView *list = form.ListView1;
    return PlaylistScanHooks(
        form.services().messages, [list](const QStringList &paths) { list->AddAll(paths); },
        [&form] { return form.Ended(); });
}
