// "Load Sample/Example Files".
#include "app/form1.h"
#include "app/settings_store.h"
#include "core/error_report.h"
#include "playlist/playlist.h"
#include "playlist/samples.h"

#include <QCoreApplication>

void Form1::PushButton3_Click()
{
    ErrorReport report(services().messages, modules::form1, QStringLiteral("PushButton3_Click"));
    report.at(100, [&] {
        LoadSampleFiles(playlist(), {services().settings.read(keys::snapshot), services().messages,
                                     services().opener, ProgramFolder(),
                                     [] { QCoreApplication::processEvents(); }});
    });
}
