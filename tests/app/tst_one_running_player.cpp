// The lock that keeps a second copy of the player off the settings store when no session bus
// joins the two: what a start meets while another process holds it, lets it go, or where no
// lock can be made at all.
#include "app/one_running_player.h"
#include "support/fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

class OneRunningPlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A copy that keeps the lock: the start waits its moment, then tells the user which files
    // were not added (the first ten, and how many more) and ends with status 1.
    void lockHeldByARunningCopyIsToldAndEnds_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("namedAfterTheTen");
        QTest::newRow("no files") << 0 << QString();
        QTest::newRow("two files") << 2 << QString();
        QTest::newRow("twelve files") << 12 << QStringLiteral("\nand 2 more");
    }

    void lockHeldByARunningCopyIsToldAndEnds()
    {
        QFETCH(int, files);
        QFETCH(QString, namedAfterTheTen);
        QTemporaryDir config;
        const QString settings = config.filePath(QStringLiteral("Quennet.ini"));
        RunningPlayerLock running(settings);
        QVERIFY(running.take(0ms));
        QVERIFY(QFile::exists(config.filePath(QStringLiteral("Quennet.lock"))));

        QStringList paths;
        for (int i = 1; i <= files; ++i) {
            paths.append(QStringLiteral("/music/track %1.flac").arg(i));
        }
        FakeMessageBoxes boxes;
        RunningPlayerLock second(settings);
        QCOMPARE(EndWhereAnotherCopyRuns(second, paths, boxes, 100ms), std::optional<int>(1));
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().title, QStringLiteral("Brisvane"));
        QString expected =
            QStringLiteral("Brisvane Software is already running, and this start cannot reach it.");
        if (files > 0) {
            expected += QStringLiteral("\n\nThese were not added to its list:");
            for (const QString &path : paths.mid(0, 10)) {
                expected += QLatin1Char('\n') + path;
            }
            expected += namedAfterTheTen;
        }
        QCOMPARE(boxes.shown.first().text, expected);
    }

    // A copy that is ending lets the lock go once it has stored everything: a start in the
    // meantime waits for it and runs, without a box.
    void lockLetGoWhileWaitingIsTaken()
    {
        QTemporaryDir config;
        const QString settings = config.filePath(QStringLiteral("Quennet.ini"));
        RunningPlayerLock ending(settings);
        QVERIFY(ending.take(0ms));
        std::thread letGo([&ending] {
            std::this_thread::sleep_for(200ms);
            ending.release();
        });
        FakeMessageBoxes boxes;
        RunningPlayerLock next(settings);
        const std::optional<int> status =
            EndWhereAnotherCopyRuns(next, {QStringLiteral("/music/a.flac")}, boxes, 10s);
        letGo.join();
        QCOMPARE(status, std::nullopt);
        QCOMPARE(boxes.texts(), QStringList());
        // Now this start holds it.
        RunningPlayerLock third(settings);
        QVERIFY(!third.take(0ms));
    }

    // Where no lock file can be made, the store cannot be written either: the start runs.
    void noPlaceForALockRuns()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString settings = dir.filePath(QStringLiteral("config/Quennet.ini"));
        RunningPlayerLock first(settings);
        QVERIFY(first.take(0ms));
        FakeMessageBoxes boxes;
        RunningPlayerLock second(settings);
        QCOMPARE(EndWhereAnotherCopyRuns(second, {}, boxes, 100ms), std::nullopt);
        QCOMPARE(boxes.texts(), QStringList());
    }
};

QTEST_MAIN(OneRunningPlayerTest)
#include "tst_one_running_player.moc"
