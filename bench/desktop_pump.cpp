// The cost of one round of the main window's message pump, next to the toolkit's own event
// loop: both wake on the same 100 ms timer (the rate of the end-of-track poll) whose handler
// does nothing, for the given number of seconds, and the processor time of the process (user
// + system) is printed for each, scaled to 30 s. The difference is what the pump adds.
//
// Usage: desktop_pump [SECONDS]   (offscreen by default; QT_QPA_PLATFORM=xcb on a display)
#include "app/form1.h"
#include "app/program_hot_keys.h"
#include "app/settings_store.h"
#include "platform/clock_random.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

class SilentBoxes final : public MessageBoxes {
public:
    MessageAnswer show(const MessageRequest &) override { return MessageAnswer::Ok; }
};

class NoOpener final : public UrlOpener {
public:
    bool open(const QUrl &) override { return true; }
};

class NoDialogs final : public FileDialogs {
public:
    QStringList openFiles(QWidget *, const QString &, const QString &) override { return {}; }
    QString existingFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const double scale = 30.0 / seconds;

    // The same shown window for both runs.
    QTemporaryDir dir;
    SilentBoxes boxes;
    SystemClockRandom clock;
    NoOpener opener;
    NoDialogs dialogs;
    SettingsStore settings(dir.filePath(QStringLiteral("Quennet.ini")));
    Form1 form({boxes, clock, opener, dialogs, settings, dir.path(), {}, ProgramHotKeys()});
    form.show();

    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [] {});
    poll.start();

    // Let the first paint and the rest of start-up pass before anything is measured.
    QTimer::singleShot(2000, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();

    // The toolkit's loop.
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    double before = processCpuSeconds();
    QApplication::exec();
    const double plainLoop = processCpuSeconds() - before;

    // The pump, entered as the program enters it; End() leaves it as closing the window does.
    QTimer::singleShot(seconds * 1000, &form, [&form] { form.End(); });
    before = processCpuSeconds();
    form.Timer1_Timer();
    const double pump = processCpuSeconds() - before;

    std::printf("platform %s, 100 ms timer, %d s each, CPU scaled to 30 s\n",
                qPrintable(QGuiApplication::platformName()), seconds);
    std::printf("toolkit event loop   %8.4f s\n", plainLoop * scale);
    std::printf("message pump         %8.4f s\n", pump * scale);
    std::printf("pump per round       %8.1f us more than the loop\n",
                (pump - plainLoop) * 1e6 / (seconds * 10.0));
    return 0;
}
