// Runs the real program on the virtual desktop with a list file that a hostile or broken machine
// could leave: a link to a device, a link to a FIFO. Watched on the X server as the user sees
// it: the start-up's report is on the screen within seconds, then the window, which answers the
// window manager and closes at once; the device or FIFO is left as it was.
#include "support/program_run.h"
#include "support/special_files.h"
#include "support/x11_window_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class ListKind { ZeroDevice, NullDevice, Fifo };

const QString reportTitle = QStringLiteral("Application Error");
const QString windowTitle = QStringLiteral("Brisvane Software");

// How long the user may wait, at most, for each thing the program shows or does.
constexpr int shownWithinMs = 5000;
constexpr int closedWithinMs = 3000;

} // namespace

class X11ProgramTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "runs on a real X server (scripts/with-virtual-desktop.sh)");
    }

    void listFileOfAnotherKindNeitherHangsNorIsReplaced_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("link to a zero device") << int(ListKind::ZeroDevice);
        QTest::newRow("link to a null device") << int(ListKind::NullDevice);
        QTest::newRow("link to a FIFO") << int(ListKind::Fifo);
    }

    void listFileOfAnotherKindNeitherHangsNorIsReplaced()
    {
        QFETCH(int, kind);
        QTemporaryDir config;
        QTemporaryDir nodes;
        const QString listPath = config.filePath(QStringLiteral("Quennet-Files.txt"));
        QString target;
        switch (ListKind(kind)) {
        case ListKind::ZeroDevice:
        case ListKind::NullDevice:
            target = MakeOwnDeviceNode(
                nodes.path(), ListKind(kind) == ListKind::ZeroDevice ? "/dev/zero" : "/dev/null");
            if (target.isEmpty()) {
                QSKIP("device nodes cannot be made here; the system's own are not put at risk");
            }
            break;
        case ListKind::Fifo:
            target = nodes.filePath(QStringLiteral("fifo"));
            QVERIFY(MakeFifo(target));
            break;
        }
        QVERIFY(QFile::link(target, listPath));
        const NodeIdentity before = IdentityOf(target);

        X11WindowWatch watch;
        QVERIFY(watch.ok());
        QProcess program;
        ProgramRun run(config.path());
        run.platform = QStringLiteral("xcb");
        StartProgram(program, run);
        QVERIFY(program.waitForStarted(shownWithinMs));
        const qint64 pid = program.processId();

        // The start-up tells what is wrong with the list...
        std::uint32_t report = 0;
        QTRY_VERIFY_WITH_TIMEOUT((report = watch.shownWindow(pid, reportTitle)) != 0,
                                 shownWithinMs);
        watch.requestClose(report);
        // ...then the window is on the screen and its program answers.
        QElapsedTimer sinceReport;
        sinceReport.start();
        std::uint32_t window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = watch.shownWindow(pid, windowTitle)) != 0,
                                 shownWithinMs);
        QVERIFY(watch.answersPing(
            window, static_cast<int>(qMax<qint64>(shownWithinMs - sinceReport.elapsed(), 1))));

        watch.requestClose(window);
        QVERIFY(program.waitForFinished(closedWithinMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QCOMPARE(QFile::symLinkTarget(listPath), target);
        QVERIFY(IdentityOf(target) == before);
    }
};

QTEST_MAIN(X11ProgramTest)
#include "tst_x11_program.moc"
