// The folder button's scan of a large tree: builds 10,000 FLAC files in 1,000 folders, times
// `find` walking and stat-ing the same tree, then times "Add All FLAC File(s) In Folder" on a
// shown main window until the list holds every file (on the clock and in processor time), with the
// list's repaints counted and the process's memory growth for those entries, and its peak memory
// once the list was stored.
//
// Usage: playlist_scan [ROUNDS [ARTISTS]]
//   ROUNDS   rounds (default 3; figures are medians of the rounds)
//   ARTISTS  artist folders of 100 albums of 10 tracks (default 10: 10,000 files; 100 gives
//            100,000 files in 10,000 album folders)
#include "app/form1.h"
#include "app/program_hot_keys.h"
#include "app/settings_store.h"
#include "platform/clock_random.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/url_opener.h"
#include "playlist/playlist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int albumsPerArtist = 100;
constexpr int tracksPerAlbum = 10;

class SilentBoxes final : public MessageBoxes {
public:
    MessageAnswer show(const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return MessageAnswer::No;
    }
};

class FixedClock final : public ClockRandom {
public:
    [[nodiscard]] float secondsSinceMidnight() override { return 0.0F; }
    void seed(float) override {}
    [[nodiscard]] double nextUniform() override { return 0.5; }
};

class NoOpener final : public UrlOpener {
public:
    bool open(const QUrl &) override { return true; }
};

class ChosenFolder final : public FileDialogs {
public:
    QStringList openFiles(QWidget *, const QString &, const QString &) override { return {}; }
    QString existingFolder(QWidget *, const QString &, const QString &) override { return folder; }
    QString folder;
};

// Counts the paints of the list while the scan runs.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Album folders of 10 tracks, 100 albums to an artist.
int buildTree(const QString &root, int artistCount)
{
    int files = 0;
    for (int artist = 1; artist <= artistCount; ++artist) {
        for (int album = 1; album <= albumsPerArtist; ++album) {
            const QString folder =
                QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(artist).arg(album);
            QDir().mkpath(folder);
            for (int track = 1; track <= tracksPerAlbum; ++track) {
                QFile file(QStringLiteral("%1/%2 - Track.flac")
                               .arg(folder)
                               .arg(track, 2, 10, QLatin1Char('0')));
                if (file.open(QIODevice::WriteOnly)) {
                    file.write("fLaC");
                    ++files;
                }
            }
        }
    }
    return files;
}

// A memory figure of this process from /proc/self/status (VmRSS: resident now; VmHWM: the
// most it was resident), in KiB.
long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// Processor time (user and system) of this process or of its ended children, in seconds. On a
// busy machine it varies less than the time on the clock: waiting for a processor is left out.
double processorSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double findSeconds(const QString &root, int &found)
{
    QProcess find;
    QElapsedTimer clock;
    clock.start();
    // %s makes find stat every file, as the scan examines every one.
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.flac"),
                                        QStringLiteral("-printf"), QStringLiteral("%s %p\\n")});
    // Its lines are counted as they come: held whole, find's output (some 7 MiB for 100,000
    // files) would stay in this process's memory and count in the player's peak below.
    found = 0;
    do {
        found += static_cast<int>(find.readAllStandardOutput().count('\n'));
    } while (find.waitForReadyRead(-1));
    find.waitForFinished(-1);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    found += static_cast<int>(find.readAllStandardOutput().count('\n'));
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const int artistCount = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 10;

    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("Music"));
    const int files = buildTree(tree, artistCount);

    SilentBoxes boxes;
    FixedClock clock;
    NoOpener opener;
    ChosenFolder dialogs;
    dialogs.folder = tree;
    SettingsStore settings(work.filePath(QStringLiteral("Quennet.conf")));
    Form1 form(
        Services{boxes, clock, opener, dialogs, settings, work.path(), {}, ProgramHotKeys()});
    form.show();
    PaintCounter counter;
    form.ListView1->viewport()->installEventFilter(&counter);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }

    std::vector<double> findTimes;
    std::vector<double> scanTimes;
    std::vector<double> findProcessorTimes;
    std::vector<double> scanProcessorTimes;
    double firstGrowthMiB = 0.0;
    int paints = 0;
    int found = 0;
    int listed = 0;
    for (int round = 0; round < rounds; ++round) {
        const double childrenBefore = processorSeconds(RUSAGE_CHILDREN);
        findTimes.push_back(findSeconds(tree, found));
        findProcessorTimes.push_back(processorSeconds(RUSAGE_CHILDREN) - childrenBefore);

        form.playlist().Clear();
        QCoreApplication::processEvents();
        const long before = statusKiB("VmRSS:");
        counter.paints = 0;
        const double selfBefore = processorSeconds(RUSAGE_SELF);
        QElapsedTimer scanClock;
        scanClock.start();
        form.PushButton2_Click();
        scanTimes.push_back(static_cast<double>(scanClock.nsecsElapsed()) / 1e9);
        scanProcessorTimes.push_back(processorSeconds(RUSAGE_SELF) - selfBefore);
        paints = counter.paints;
        listed = form.ListView1->ListItems().Count();
        // Later rounds refill memory the cleared list gave back: only the first fill counts.
        if (round == 0) {
            firstGrowthMiB = static_cast<double>(statusKiB("VmRSS:") - before) / 1024.0;
        }
    }

    // The list is stored two seconds after the last change, as the user's would be.
    QElapsedTimer storeWait;
    storeWait.start();
    while (storeWait.elapsed() < 2500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const double peakMiB = static_cast<double>(statusKiB("VmHWM:")) / 1024.0;

    const double scan = median(scanTimes);
    const double walk = median(findTimes);
    QTextStream out(stdout);
    out << "tree: " << files << " FLAC files in " << artistCount * albumsPerArtist
        << " album folders (" << artistCount << " artist folders)\n";
    out << "find (walk + stat): " << found << " files in " << QString::number(walk, 'f', 3)
        << " s\n";
    out << "folder button scan: " << listed << " entries in " << QString::number(scan, 'f', 3)
        << " s = " << QString::number(listed / scan, 'f', 0) << " files/s (goal >= 50000)\n";
    out << "scan / find time ratio: " << QString::number(scan / walk, 'f', 2) << "\n";
    const double scanProcessor = median(scanProcessorTimes);
    const double findProcessor = median(findProcessorTimes);
    out << "processor time: find " << QString::number(findProcessor, 'f', 3) << " s, scan "
        << QString::number(scanProcessor, 'f', 3) << " s, scan / find ratio "
        << QString::number(scanProcessor / findProcessor, 'f', 2) << "\n";
    out << "list repaints during the last scan: " << paints << "\n";
    out << "memory growth for the entries (first fill, resident): "
        << QString::number(firstGrowthMiB, 'f', 2) << " MiB (goal <= 10 MiB)\n";
    out << "peak memory of the whole run, the list stored: " << QString::number(peakMiB, 'f', 1)
        << " MiB\n";
    out << "rounds: " << rounds << " (medians)\n";
    return listed == files ? 0 : 1;
}
