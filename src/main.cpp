#include "app/form1.h"
#include "app/settings_store.h"
#include "platform/clock_random.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/url_opener.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QtMessageBoxes messages;
    SystemClockRandom clock;
    DesktopUrlOpener opener;
    QtFileDialogs dialogs;
    SettingsStore settings;
    Form1 form({messages, clock, opener, dialogs, settings, QCoreApplication::applicationDirPath(),
                QString()});
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
