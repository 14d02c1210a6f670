// The real program on an X server, as a user meets it: where its window opens, with and without
// a window manager, and how fast it ends when it is closed while a folder scan runs. What is on
// the screen is asked of the X server; what is kept is read from the files on disk.
#include "app/settings_store.h"
#include "desktop/controls.h"
#include "playlist/add_folder.h"
#include "playlist/stored_playlist.h"
#include "support/fakes.h"
#include "support/program_run.h"
#include "support/x11_other_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray windowTitle = "Brisvane Software";
const QByteArray folderBrowserTitle = "Please select folder:";

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Waits (bounded) for a window with the title to be shown on the server; 0 when none came.
std::uint32_t waitForWindowOnScreen(const X11OtherClient &x11, const QByteArray &title)
{
    std::uint32_t window = 0;
    const bool shown = QTest::qWaitFor(
        [&] {
            window = x11.findWindowTitled(title);
            return window != 0 && x11.isViewable(window);
        },
        20000);
    return shown ? window : 0;
}

// Waits (bounded) until the window has stood still for a moment: the window manager has
// framed and placed it, and the program has centred it with its frame.
bool waitForWindowToSettle(const X11OtherClient &x11, std::uint32_t window)
{
    std::optional<QRect> last;
    QElapsedTimer still;
    return QTest::qWaitFor(
        [&] {
            const std::optional<QRect> now = x11.screenGeometry(window);
            if (!still.isValid() || now != last) {
                last = now;
                still.start();
            }
            return still.elapsed() >= 300;
        },
        10000);
}

// The distance between two points, along the axis where they differ most.
int offBy(QPoint a, QPoint b)
{
    const QPoint d = a - b;
    return std::max(std::abs(d.x()), std::abs(d.y()));
}

// A tree of albums, each with its discs, each disc with its tracks.
bool makeScanTree(const QString &root, int albums, int discs, int tracks)
{
    for (int i = 0; i < albums; ++i) {
        const QByteArray album = QFile::encodeName(root) + "/album " + QByteArray::number(i);
        if (::mkdir(album.constData(), 0755) != 0) {
            return false;
        }
        for (int j = 0; j < discs; ++j) {
            const QByteArray disc = album + "/disc " + QByteArray::number(j);
            if (::mkdir(disc.constData(), 0755) != 0) {
                return false;
            }
            for (int k = 0; k < tracks; ++k) {
                const QByteArray track = disc + "/track " + QByteArray::number(k) + ".flac";
                const int fd = ::open(track.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0) {
                    return false;
                }
                ::close(fd);
            }
        }
    }
    return true;
}

// A temporary folder removed with a plain walk of the file system, which for tens of thousands
// of entries is much faster than the toolkit's own removal.
class LargeTemporaryDir {
public:
    LargeTemporaryDir() { dir_.setAutoRemove(false); }
    ~LargeTemporaryDir()
    {
        ::nftw(
            QFile::encodeName(dir_.path()).constData(),
            [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    LargeTemporaryDir(const LargeTemporaryDir &) = delete;
    LargeTemporaryDir &operator=(const LargeTemporaryDir &) = delete;

    [[nodiscard]] QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// The whole scan of the folder button over the tree, in the order it adds the files.
QStringList fullScanOf(const QString &root)
{
    FakeMessageBoxes messages;
    QStringList added;
    AddFolder::ScanHooks hooks;
    hooks.messages = &messages;
    hooks.addEntries = [&added](const QStringList &paths) { added.append(paths); };
    AddFolder::ScanFolderTree(root, QStringLiteral("*.flac"), hooks);
    return added;
}

} // namespace

class X11ProgramWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "runs on a real X server (scripts/with-virtual-desktop.sh)");
    }

    // Nothing else places the window: its client area is centred on the screen by the program.
    void opensCentredWithoutAWindowManager()
    {
        BareXServer server;
        QVERIFY2(!server.display().isEmpty(), "Xvfb could not be started");
        X11OtherClient x11(server.display().toLocal8Bit().constData());
        QVERIFY(x11.ok());
        QTemporaryDir config;
        QProcess program;
        StartProgram(program, X11ProgramRun(config.path(), server.display()));
        QVERIFY(program.waitForStarted(10000));

        const std::uint32_t window = waitForWindowOnScreen(x11, windowTitle);
        QVERIFY2(window != 0, "the window was not shown");
        const std::optional<QRect> area = x11.screenGeometry(window);
        QVERIFY(area.has_value());
        QCOMPARE(x11.frameExtents(window), std::nullopt);
        const QRect screen(QPoint(0, 0), x11.screenSize());
        QVERIFY2(offBy(area->topLeft(), CentredTopLeft(screen, area->size())) <= 1,
                 qPrintable(QStringLiteral("client area at %1,%2, %3 x %4")
                                .arg(area->x())
                                .arg(area->y())
                                .arg(area->width())
                                .arg(area->height())));

        QVERIFY(x11.requestClose(window));
        QVERIFY(program.waitForFinished(3000));
        QCOMPARE(program.exitCode(), 0);
    }

    // With a window manager, the window and its frame together are centred.
    void opensWithItsFrameCentred()
    {
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QTemporaryDir config;
        QProcess program;
        StartProgram(program, X11ProgramRun(config.path()));
        QVERIFY(program.waitForStarted(10000));

        const std::uint32_t window = waitForWindowOnScreen(x11, windowTitle);
        QVERIFY2(window != 0, "the window was not shown");
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        std::optional<QRect> frame;
        const auto centred = [&] {
            frame = x11.frameGeometry(window);
            return frame && frame->size() != x11.screenGeometry(window)->size() &&
                   offBy(frame->topLeft(), CentredTopLeft(available, frame->size())) <= 1;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(centred(),
                                  qPrintable(QStringLiteral("frame at %1,%2, %3 x %4")
                                                 .arg(frame ? frame->x() : -1)
                                                 .arg(frame ? frame->y() : -1)
                                                 .arg(frame ? frame->width() : -1)
                                                 .arg(frame ? frame->height() : -1)),
                                  5000);

        QVERIFY(x11.requestClose(window));
        QVERIFY(program.waitForFinished(3000));
    }

    void closingDuringAFolderScanEndsAtOnce_data()
    {
        QTest::addColumn<bool>("byTheCloseButton");
        QTest::newRow("the window's close button") << true;
        QTest::newRow("SIGTERM") << false;
    }

    // The folder button scans a tree of 20,000 files; the program is closed while it runs. It
    // ends within a few seconds, and the list it stores holds what the scan had found by then.
    void closingDuringAFolderScanEndsAtOnce()
    {
        QFETCH(bool, byTheCloseButton);
        LargeTemporaryDir tree;
        QVERIFY(makeScanTree(tree.path(), 100, 4, 50));
        const QStringList fullScan = fullScanOf(tree.path());
        QCOMPARE(fullScan.size(), 20000);

        QTemporaryDir config;
        const QString settingsPath = ProgramSettingsPath(config.path());
        // The folder browser opens on the tree, so that accepting it chooses the tree.
        SettingsStore(settingsPath).write(keys::lastFolder, tree.path());
        X11OtherClient x11;
        QVERIFY(x11.ok());
        QProcess program;
        StartProgram(program, X11ProgramRun(config.path()));
        QVERIFY(program.waitForStarted(10000));
        const std::uint32_t window = waitForWindowOnScreen(x11, windowTitle);
        QVERIFY2(window != 0, "the window was not shown");
        QVERIFY(waitForWindowToSettle(x11, window));

        // "Add All FLAC File(s) In Folder", where the design sheet puts it.
        const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        const QPoint button(TwipsToPixels(4080 + 3840 / 2, dpi),
                            TwipsToPixels(2750 + 405 / 2, dpi));
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                 QString::number(button.x()), QString::number(button.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        const std::uint32_t browser = waitForWindowOnScreen(x11, folderBrowserTitle);
        QVERIFY2(browser != 0, "the folder browser was not shown");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        // The browser has gone: the scan runs.
        QTRY_VERIFY_WITH_TIMEOUT(!x11.isViewable(browser), 10000);

        QElapsedTimer sinceClose;
        sinceClose.start();
        if (byTheCloseButton) {
            QVERIFY(x11.requestClose(window));
        } else {
            QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        }
        QVERIFY2(program.waitForFinished(3000),
                 "the program was still running 3 s after it was closed");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const qint64 endedAfter = sinceClose.elapsed();

        const QStringList stored = SettingsStore(settingsPath).readList().entries.toStringList();
        qInfo("ended %lld ms after the close, with %lld of the %lld files stored", endedAfter,
              static_cast<long long>(stored.size()), static_cast<long long>(fullScan.size()));
        QVERIFY2(stored.size() < fullScan.size(), "the scan went on to its end after the close");
        QCOMPARE(stored, fullScan.mid(0, stored.size()));
    }
};

QTEST_MAIN(X11ProgramWindowTest)
#include "tst_x11_program_window.moc"
