// The real program on an X server, as a user meets it: where its window opens, with and without
// a window manager. What is on the screen is asked of the X server.
#include "desktop/controls.h"
#include "support/program_run.h"
#include "support/x11_other_client.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray windowTitle = "Brisvane Software";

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

// The distance between two points, along the axis where they differ most.
int offBy(QPoint a, QPoint b)
{
    const QPoint d = a - b;
    return std::max(std::abs(d.x()), std::abs(d.y()));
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

    // Nothing else places the window: its client area is centred on the screen by the program.
    void opensCentredWithoutAWindowManager()
    {
        BareXServer server;
        QVERIFY2(!server.display().isEmpty(), "Xvfb could not be started");
        X11OtherClient x11(server.display().toLocal8Bit().constData());
        QVERIFY(x11.ok());
        QTemporaryDir config;
        QProcess program;
        StartProgram(program, config.path(), QStringLiteral("xcb"), server.display());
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
        StartProgram(program, config.path(), QStringLiteral("xcb"));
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
};

QTEST_MAIN(X11ProgramTest)
#include "tst_x11_program.moc"
