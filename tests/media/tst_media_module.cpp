// The media module as the program loads it: where it is looked for, a module that loads and
// plays, and one that is missing.
#include "media/media_module.h"
#include "playback/cls_music.h"
#include "support/flac_fixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class MediaModuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void candidates()
    {
        const QStringList found = MediaModuleCandidates(QStringLiteral("/opt/brisvane/bin"));
        QCOMPARE(found.size(), 2);
        // Beside the program first, as a build puts it.
        QCOMPARE(found.first(), QStringLiteral("/opt/brisvane/bin/libbrisvane-media.so"));
        // Then in the library folder of the same installation, never a folder of this build.
        const QString installed = found.last();
        QVERIFY2(installed.startsWith(QStringLiteral("/opt/brisvane/")), qPrintable(installed));
        QVERIFY2(installed.endsWith(QStringLiteral("/brisvane/libbrisvane-media.so")),
                 qPrintable(installed));
        QVERIFY(!installed.startsWith(QStringLiteral("/opt/brisvane/bin/")));
    }

    void loadedModulePlays()
    {
        QTemporaryDir dir;
        const QString track = dir.filePath(QStringLiteral("a.flac"));
        QVERIFY(flac_fixture::makeFlac(track, {.durationMs = 300}));
        clsMusic player(MediaModulePlayers({QStringLiteral(BRISVANE_MEDIA_MODULE)},
                                           QStringLiteral("fakesink sync=true")));
        player.setVolume(-700);
        player.setFileName(track);
        QVERIFY(player.HasAudio());
        QCOMPARE(player.Volume(), -700);
        bool ended = false;
        player.setEndOfStreamHandler([&] { ended = true; });
        player.Play();
        QCOMPARE(player.State(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
        QCOMPARE(player.Position(), player.duration());
    }

    // Nothing renders and nothing fails; the reason is logged once, not with every file.
    void missingModule()
    {
        QTemporaryDir dir;
        const QString track = dir.filePath(QStringLiteral("a.flac"));
        QVERIFY(flac_fixture::makeText(track));
        clsMusic player(MediaModulePlayers({dir.filePath(QStringLiteral("libbrisvane-media.so"))},
                                           QStringLiteral("fakesink sync=true")));
        QList<bool> running;
        player.setRunningHandler([&](bool isRunning) { running.append(isRunning); });
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("media module could not be loaded")));
        player.setFileName(track);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        player.setFileName(track);
        QCOMPARE(player.FileName(), track);
        QVERIFY(!player.HasAudio());
        player.Play();
        QCOMPARE(player.State(), 0);
        QCOMPARE(player.duration(), 0.0);
        QCOMPARE(running, (QList<bool>{false, false}));
    }
};

QTEST_MAIN(MediaModuleTest)
#include "tst_media_module.moc"
