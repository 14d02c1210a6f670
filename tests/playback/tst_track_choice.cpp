// The decisions of the track choice and the sound conversions, without a window.
#include "core/app_error.h"
#include "playback/sound_levels.h"
#include "playback/track_choice.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// The whole random choice as the window makes it: a first draw, then the redraws.
int chooseAtRandom(ClockRandom &random, int count, int lastPlayed)
{
    return DrawAgainWhileSame(random, count, DrawEntry(random, count), lastPlayed);
}
} // namespace

class TestTrackChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextInOrder_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("goBack");
        QTest::addColumn<int>("next");
        QTest::newRow("forward from the middle") << 2 << 5 << false << 3;
        QTest::newRow("forward from the last wraps") << 5 << 5 << false << 1;
        QTest::newRow("back from the middle") << 3 << 5 << true << 2;
        QTest::newRow("back from the first wraps") << 1 << 5 << true << 5;
        QTest::newRow("one entry forward") << 1 << 1 << false << 1;
        QTest::newRow("one entry back") << 1 << 1 << true << 1;
    }

    void nextInOrder()
    {
        QFETCH(int, selected);
        QFETCH(int, count);
        QFETCH(bool, goBack);
        QFETCH(int, next);
        QCOMPARE(NextInOrder(selected, count, goBack), next);
    }

    void drawEntry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("uniform");
        QTest::addColumn<int>("entry");
        QTest::newRow("lowest") << 4 << 0.0 << 1;
        QTest::newRow("just below a step") << 4 << 0.2499 << 1;
        QTest::newRow("on a step") << 4 << 0.25 << 2;
        QTest::newRow("highest") << 4 << 0.99999 << 4;
        QTest::newRow("one entry") << 1 << 0.7 << 1;
        QTest::newRow("no entries") << 0 << 0.7 << 1;
    }

    void drawEntry()
    {
        QFETCH(int, count);
        QFETCH(double, uniform);
        QFETCH(int, entry);
        FakeClockRandom random;
        random.uniforms.enqueue(uniform);
        QCOMPARE(DrawEntry(random, count), entry);
    }

    void drawAgainWhileTheSame_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lastPlayed");
        QTest::addColumn<QList<double>>("uniforms");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("drawsLeft");
        QTest::newRow("two entries, second played")
            << 2 << 2 << QList<double>{0.9, 0.6, 0.2} << 1 << 0;
        QTest::newRow("first draw differs") << 5 << 3 << QList<double>{0.1, 0.5} << 1 << 1;
        QTest::newRow("one entry: no redraw") << 1 << 1 << QList<double>{0.3, 0.6} << 1 << 1;
        QTest::newRow("nothing to avoid") << 3 << 0 << QList<double>{0.5, 0.1} << 2 << 1;
    }

    void drawAgainWhileTheSame()
    {
        QFETCH(int, count);
        QFETCH(int, lastPlayed);
        QFETCH(QList<double>, uniforms);
        QFETCH(int, entry);
        QFETCH(int, drawsLeft);
        FakeClockRandom random;
        for (double value : uniforms) {
            random.uniforms.enqueue(value);
        }
        QCOMPARE(chooseAtRandom(random, count, lastPlayed), entry);
        QCOMPARE(random.uniforms.size(), drawsLeft);
    }

    // Over many draws: never the entry played last, and every other entry about equally often.
    void randomChoiceOverManyDraws()
    {
        SystemClockRandom random;
        constexpr int count = 5;
        constexpr int draws = 20000;
        QList<int> seen(count + 1, 0);
        int last = 1;
        for (int i = 0; i < draws; ++i) {
            const int entry = chooseAtRandom(random, count, last);
            QVERIFY(entry >= 1 && entry <= count);
            QVERIFY(entry != last);
            ++seen[entry];
            last = entry;
        }
        for (int entry = 1; entry <= count; ++entry) {
            QVERIFY2(
                std::abs(seen[entry] - draws / count) < draws / count / 10,
                qPrintable(QStringLiteral("entry %1 drawn %2 times").arg(entry).arg(seen[entry])));
        }
    }

    void normalExistingFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("playable");
        QTest::newRow("regular file") << "regular" << true;
        QTest::newRow("hidden file") << "hidden" << false;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to a regular file") << "link" << true;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("empty text") << "" << false;
    }

    void normalExistingFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, playable);
        QTemporaryDir dir;
        const QString regular = dir.filePath(QStringLiteral("a.flac"));
        QFile(regular).open(QIODevice::WriteOnly);
        QString path;
        if (kind == QLatin1String("regular")) {
            path = regular;
        } else if (kind == QLatin1String("hidden")) {
            path = dir.filePath(QStringLiteral(".b.flac"));
            QFile(path).open(QIODevice::WriteOnly);
        } else if (kind == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("c.flac"));
        } else if (kind == QLatin1String("folder")) {
            path = dir.filePath(QStringLiteral("d.flac"));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("d.flac")));
        } else if (kind == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("e.flac"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("link")) {
            path = dir.filePath(QStringLiteral("f.flac"));
            QVERIFY(QFile::link(regular, path));
        } else if (kind == QLatin1String("dangling")) {
            path = dir.filePath(QStringLiteral("g.flac"));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        }
        QCOMPARE(IsNormalExistingFile(path), playable);
    }

    void volumeFromSlider_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("volume");
        QTest::newRow("0 is silence") << 0 << -10000;
        QTest::newRow("1") << 1 << -990;
        QTest::newRow("50") << 50 << -500;
        QTest::newRow("99") << 99 << -10;
        QTest::newRow("100 is full") << 100 << 0;
    }

    void volumeFromSlider()
    {
        QFETCH(int, value);
        QFETCH(int, volume);
        QCOMPARE(VolumeFromSliderValue(value), volume);
    }

    void volumeFromSliderOverflows()
    {
        QVERIFY_THROWS_EXCEPTION(AppError, (void)VolumeFromSliderValue(-300000000));
    }
};

QTEST_MAIN(TestTrackChoice)
#include "tst_track_choice.moc"
