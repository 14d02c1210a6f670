// Runs the real program on the virtual desktop with a list file that a hostile or broken machine
// could leave: a link to a device, a link to a FIFO, megabytes of random bytes. Watched on the X
// server as the user sees it: the start-up's report is on the screen within seconds, then the
// window, which answers the window manager and closes at once; a device or FIFO is left as it
// was, and a damaged file is kept aside whole.
#include "app/settings_store.h"
#include "support/program_run.h"
#include "support/special_files.h"
#include "support/x11_other_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class ListKind { ZeroDevice, NullDevice, Fifo, RandomBytes };

const QByteArray reportTitle = "Application Error";
const QByteArray windowTitle = "Brisvane Software";

// How long the user may wait, at most, for each thing the program shows or does.
constexpr int shownWithinMs = 5000;
constexpr int closedWithinMs = 3000;

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20240611); // the same bytes in every run
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                        static_cast<qsizetype>(bytes.size() / sizeof(quint32)));
    return bytes;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class X11ProgramTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "runs on a real X server (scripts/with-virtual-desktop.sh)");
    }

    void hostileListFileNeitherHangsNorIsLost_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("link to a zero device") << int(ListKind::ZeroDevice) << qsizetype(0);
        QTest::newRow("link to a null device") << int(ListKind::NullDevice) << qsizetype(0);
        QTest::newRow("link to a FIFO") << int(ListKind::Fifo) << qsizetype(0);
        QTest::newRow("5 MB of random bytes") << int(ListKind::RandomBytes) << qsizetype(5 << 20);
        QTest::newRow("200 MB of random bytes")
            << int(ListKind::RandomBytes) << qsizetype(200 << 20);
    }

    void hostileListFileNeitherHangsNorIsLost()
    {
        QFETCH(int, kind);
        QFETCH(qsizetype, size);
        QTemporaryDir config;
        QTemporaryDir nodes;
        const QString listPath = config.filePath(QStringLiteral("Quennet-Files.txt"));
        QString target;
        QByteArray bytes;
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
        case ListKind::RandomBytes:
            bytes = randomBytes(size);
            {
                QFile list(listPath);
                QVERIFY(list.open(QIODevice::WriteOnly));
                QCOMPARE(list.write(bytes), bytes.size());
            }
            break;
        }
        if (!target.isEmpty()) {
            QVERIFY(QFile::link(target, listPath));
        }
        const NodeIdentity before = IdentityOf(target);

        X11OtherClient watch;
        QVERIFY(watch.ok());
        QProcess program;
        StartProgram(program, X11ProgramRun(config.path()));
        QVERIFY(program.waitForStarted(shownWithinMs));
        const qint64 pid = program.processId();

        // The start-up tells what is wrong with the list...
        std::uint32_t report = 0;
        QTRY_VERIFY_WITH_TIMEOUT((report = watch.shownWindowOf(pid, reportTitle)) != 0,
                                 shownWithinMs);
        QVERIFY(watch.requestClose(report));
        // ...then the window is on the screen and its program answers.
        QElapsedTimer sinceReport;
        sinceReport.start();
        std::uint32_t window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = watch.shownWindowOf(pid, windowTitle)) != 0,
                                 shownWithinMs);
        QVERIFY(watch.answersPing(
            window, static_cast<int>(qMax<qint64>(shownWithinMs - sinceReport.elapsed(), 1))));

        QVERIFY(watch.requestClose(window));
        QVERIFY(program.waitForFinished(closedWithinMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        if (target.isEmpty()) {
            // The damage is kept aside byte for byte; the list that was shown (empty) is stored.
            QVERIFY(contentsOf(listPath + QStringLiteral(".damaged")) == bytes);
            QCOMPARE(contentsOf(listPath), QByteArray());
        } else {
            QCOMPARE(QFile::symLinkTarget(listPath), target);
            QVERIFY(IdentityOf(target) == before);
        }
    }

    // A long stored list is read on a thread of its own while the toolkit starts. The toolkit
    // takes the program's own thread for its main thread whichever of the two comes to it
    // first: taken the reader's, it warns that the application was made outside its main
    // thread, and the window's close then waits a second. Each run makes the application and
    // ends at once (an unknown option), while the reader is still at the list.
    void theToolkitsMainThreadIsTheProgramsWhileAListIsRead()
    {
        QTemporaryDir config;
        QStringList list;
        for (int entry = 0; entry < 30000; ++entry) {
            list.append(QStringLiteral("/home/listener/Music/Artist %1/Track %2.flac")
                            .arg(entry % 200)
                            .arg(entry));
        }
        SettingsStore(ProgramSettingsPath(config.path())).writeList(list);
        for (int run = 1; run <= 10; ++run) {
            ProgramRun start = X11ProgramRun(config.path());
            start.arguments = {QStringLiteral("--shuffle")};
            start.captureErrors = true;
            QProcess program;
            StartProgram(program, start);
            QVERIFY(program.waitForFinished(10000));
            QCOMPARE(program.exitCode(), 2);
            const QString said = QString::fromLocal8Bit(program.readAllStandardError());
            QVERIFY2(!said.contains(QStringLiteral("not created in the main() thread")),
                     qPrintable(QStringLiteral("run %1: %2").arg(run).arg(said)));
        }
    }
};

QTEST_MAIN(X11ProgramTest)
#include "tst_x11_program.moc"
