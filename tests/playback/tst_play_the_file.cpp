// The choice of the next track and starting it, on the transport with a fake list and the
// fake media player: no window.
#include "playback/cls_music.h"
#include "playback/transport.h"
#include "support/fake_media_player.h"
#include "support/flac_fixture.h"
#include "support/transport_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

enum class Order { Random, InOrder, Neither };

PlayOrder playOrderOf(Order order)
{
    switch (order) {
    case Order::Random:
        return PlayOrder::Random;
    case Order::InOrder:
        return PlayOrder::InOrder;
    case Order::Neither:
        break;
    }
    return PlayOrder::Neither;
}

struct Window {
    Window(const QStringList &entries, Order order)
        : harness(entries, playOrderOf(order))
    {
        // Made as the list is filled, not as the start-up leaves it: nothing is picked.
        transport.setPickedFromList(false);
    }

    [[nodiscard]] int selected() const { return harness.selected(); }
    void select(int index) { harness.list.Select(index); }
    [[nodiscard]] QStringList messages() const { return harness.messages.texts(); }

    TransportHarness harness;
    Transport &transport = harness.transport;
};

const QString noFiles = QStringLiteral("No files added.");
const QString openOrSelect = QStringLiteral("You must open or select a file first.");
const QString doesNotExist = QStringLiteral("File selected does not exists.");

} // namespace

Q_DECLARE_METATYPE(Transport::TrackChoice)

class TestPlayTheFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList tracks_; // six existing files

    QStringList entries(int count) const { return tracks_.mid(0, count); }

private Q_SLOTS:
    void initTestCase()
    {
        for (int i = 1; i <= 6; ++i) {
            const QString path = dir_.filePath(QStringLiteral("track %1.flac").arg(i));
            QVERIFY(MakeStandInTrack(path));
            tracks_.append(path);
        }
    }

    // Every transport of this suite plays on the fake player: nothing builds a pipeline.
    void cleanupTestCase() { QVERIFY(!MediaFrameworkStarted()); }

    void choice_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("pickedFromList");
        QTest::addColumn<int>("pickedIndex");
        QTest::addColumn<bool>("goBack");
        QTest::addColumn<bool>("navButton");
        QTest::addColumn<QList<double>>("uniforms");
        QTest::addColumn<int>("played");

        const auto random = int(Order::Random);
        const auto inOrder = int(Order::InOrder);
        const auto neither = int(Order::Neither);
        const QList<double> none;
        // count, selected, order, picked, pickedIndex, goBack, nav, uniforms, played
        QTest::newRow("in order: next")
            << 4 << 2 << inOrder << false << 0 << false << true << none << 3;
        QTest::newRow("in order: next from the last wraps")
            << 4 << 4 << inOrder << false << 0 << false << true << none << 1;
        QTest::newRow("in order: previous")
            << 4 << 3 << inOrder << false << 0 << true << true << none << 2;
        QTest::newRow("in order: previous from the first wraps")
            << 4 << 1 << inOrder << false << 0 << true << true << none << 4;
        QTest::newRow("in order: end of track advances")
            << 4 << 2 << inOrder << false << 0 << false << false << none << 3;
        QTest::newRow("in order: first start plays the selected entry")
            << 4 << 2 << inOrder << true << 0 << false << false << none << 2;
        QTest::newRow("in order: next right after launch moves")
            << 4 << 2 << inOrder << true << 0 << false << true << none << 3;
        QTest::newRow("in order: previous right after launch moves")
            << 4 << 2 << inOrder << true << 0 << true << true << none << 1;
        QTest::newRow("in order: one entry")
            << 1 << 1 << inOrder << false << 0 << false << true << none << 1;
        QTest::newRow("random: one entry")
            << 1 << 1 << random << false << 0 << false << false << QList<double>{0.9} << 1;
        QTest::newRow("random: two entries, second selected")
            << 2 << 2 << random << false << 0 << false << false << QList<double>{0.7, 0.99, 0.4}
            << 1;
        QTest::newRow("random: draws again on the selected entry")
            << 5 << 3 << random << false << 0 << false << false << QList<double>{0.5, 0.9} << 5;
        QTest::newRow("random: previous draws too")
            << 5 << 3 << random << false << 0 << true << true << QList<double>{0.1} << 1;
        QTest::newRow("random: a pick wins")
            << 6 << 2 << random << false << 5 << false << false << none << 5;
        QTest::newRow("in order: a pick wins")
            << 6 << 2 << inOrder << false << 5 << false << true << none << 5;
        QTest::newRow("neither order: the selected entry again")
            << 4 << 3 << neither << false << 0 << false << true << none << 3;
    }

    void choice()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, order);
        QFETCH(bool, pickedFromList);
        QFETCH(int, pickedIndex);
        QFETCH(bool, goBack);
        QFETCH(bool, navButton);
        QFETCH(QList<double>, uniforms);
        QFETCH(int, played);

        Window w(entries(count), Order(order));
        w.select(selected);
        w.transport.setPickedFromList(pickedFromList);
        w.transport.setPickedIndex(pickedIndex);
        for (double value : uniforms) {
            w.harness.clock.uniforms.enqueue(value);
        }
        w.transport.PlayTheFile(goBack, navButton);

        QCOMPARE(w.messages(), QStringList());
        QCOMPARE(w.selected(), played);
        QVERIFY(w.harness.clock.uniforms.isEmpty());
        QCOMPARE(w.transport.MusicPlayer()->FileName(), tracks_.at(played - 1));
        QCOMPARE(w.transport.MusicPlayer()->State(), 1);
        QVERIFY(w.transport.IsPlaying());
        QVERIFY(!w.transport.PickedFromList());
        QCOMPARE(w.transport.PickedIndex(), 0);
        QVERIFY(w.transport.PollTimer()->isActive());
        QCOMPARE(w.transport.PollTimer()->interval(), 100);
        // Reseeded from the clock before the choice (and again for a random draw).
        QVERIFY(!w.harness.clock.seeds.isEmpty());
        QCOMPARE(w.harness.clock.seeds.first(), w.harness.clock.now);
    }

    // Many draws through the window: never the same entry twice in a row, every entry in turn.
    // The entries name missing files, so nothing is loaded and each draw is quick.
    void randomChoiceOverManyDraws()
    {
        QStringList missing;
        for (int i = 1; i <= 4; ++i) {
            missing.append(dir_.filePath(QStringLiteral("gone %1.flac").arg(i)));
        }
        Window w(missing, Order::Random);
        QList<int> seen(5, 0);
        int last = w.selected();
        constexpr int draws = 600;
        for (int i = 0; i < draws; ++i) {
            w.transport.PlayTheFile(false, false);
            const int now = w.selected();
            QVERIFY(now != last);
            ++seen[now];
            last = now;
        }
        for (int entry = 1; entry <= 4; ++entry) {
            QVERIFY2(seen[entry] > draws / 4 / 2 && seen[entry] < draws / 4 * 2,
                     qPrintable(QStringLiteral("entry %1: %2").arg(entry).arg(seen[entry])));
        }
        QCOMPARE(w.messages().size(), draws);
        QCOMPARE(w.messages().first(), doesNotExist);
    }

    // With the list on the screen, the chosen entry is scrolled to the top of it; otherwise it
    // is only made visible.
    void chosenEntryScrolledToTheTop()
    {
        QStringList many;
        for (int i = 1; i <= 60; ++i) {
            many.append(dir_.filePath(QStringLiteral("gone %1.flac").arg(i)));
        }
        Window w(many, Order::InOrder);
        w.harness.list.shown = true;
        w.select(19);
        w.transport.PlayTheFile(false, true);
        QCOMPARE(w.selected(), 20);
        QCOMPARE(w.harness.list.scrolledTo, QList<int>{20});
        QCOMPARE(w.messages(), QStringList{doesNotExist});

        w.harness.list.shown = false;
        w.transport.PlayTheFile(false, true);
        QCOMPARE(w.selected(), 21);
        QCOMPARE(w.harness.list.scrolledTo, QList<int>{20});
    }

    void emptyListChangesNothing()
    {
        Window w({}, Order::InOrder);
        QCOMPARE(w.transport.PlayTheFile(false, false), Transport::TrackChoice::NoFiles);
        QCOMPARE(w.messages(), QStringList{noFiles});
        const MessageRequest &box = w.harness.messages.shown.first();
        QCOMPARE(box.title, QStringLiteral("Brisvane"));
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QVERIFY(!w.transport.IsPlaying());
        QVERIFY(!w.transport.PollTimer()->isActive());
        QCOMPARE(w.transport.MusicPlayer()->FileName(), QString());
    }

    void failedChecks_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Transport::TrackChoice>("choice");
        QTest::newRow("empty path") << QString() << openOrSelect << Transport::TrackChoice::NoPath;
        QTest::newRow("missing file")
            << "missing.flac" << doesNotExist << Transport::TrackChoice::MissingFile;
        QTest::newRow("hidden file")
            << ".hidden.flac" << doesNotExist << Transport::TrackChoice::MissingFile;
        QTest::newRow("folder") << "folder.flac" << doesNotExist
                                << Transport::TrackChoice::MissingFile;
    }

    // The player keeps what it had; the entry stays selected and the next call moves on.
    void failedChecks()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(Transport::TrackChoice, choice);
        QTemporaryDir files;
        QVERIFY(MakeStandInTrack(files.filePath(QStringLiteral(".hidden.flac"))));
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("folder.flac")));
        const QString path = entry.isEmpty() ? entry : files.filePath(entry);
        Window w({tracks_[0], path, tracks_[2]}, Order::InOrder);
        w.transport.setPickedFromList(true); // as after start-up: the first start plays entry 1
        w.transport.PlayTheFile(false, false);
        QCOMPARE(w.transport.MusicPlayer()->FileName(), tracks_[0]);

        QCOMPARE(w.transport.PlayTheFile(false, false), choice);
        QCOMPARE(w.messages(), QStringList{message});
        QCOMPARE(w.selected(), 2);
        QCOMPARE(w.transport.MusicPlayer()->FileName(), tracks_[0]);
        QCOMPARE(w.transport.MusicPlayer()->State(), 1);

        w.transport.PlayTheFile(false, false);
        QCOMPARE(w.selected(), 3);
        QCOMPARE(w.transport.MusicPlayer()->FileName(), tracks_[2]);
    }

    void deletedFile()
    {
        QTemporaryDir files;
        const QString doomed = files.filePath(QStringLiteral("doomed.flac"));
        QVERIFY(MakeStandInTrack(doomed));
        Window w({doomed, tracks_[1]}, Order::InOrder);
        w.transport.setPickedFromList(true);
        QVERIFY(QFile::remove(doomed));
        w.transport.PlayTheFile(false, false);
        QCOMPARE(w.messages(), QStringList{doesNotExist});
        QCOMPARE(w.selected(), 1);
        QVERIFY(!w.transport.IsPlaying());
        QVERIFY(!w.transport.PollTimer()->isActive());
    }

    // A file that exists but cannot be played passes the checks and is started, without a
    // box; the player reports that it failed, which the end-of-track check counts as an end.
    void unrenderableFileIsStartedAndReportedAsFailed()
    {
        QTemporaryDir files;
        const QString text = files.filePath(QStringLiteral("words.flac"));
        QVERIFY(flac_fixture::makeText(text));
        Window w({text, tracks_[1]}, Order::InOrder);
        w.harness.trackLengths.insert(text, 0.0); // the player cannot render it
        w.transport.setPickedFromList(true);
        QCOMPARE(w.transport.PlayTheFile(false, false), Transport::TrackChoice::Started);
        QCOMPARE(w.messages(), QStringList());
        QVERIFY(w.transport.IsPlaying());
        QCOMPARE(w.selected(), 1);
        QVERIFY(!w.transport.MusicPlayer()->HasAudio());
        QVERIFY(w.transport.MusicPlayer()->PlaybackFailed());
        QCOMPARE(w.transport.MusicPlayer()->duration(), 0.0);
    }

    void pickThatNoLongerExists()
    {
        Window w(entries(3), Order::InOrder);
        w.select(2);
        w.transport.setPickedIndex(5);
        w.transport.PlayTheFile(false, false);
        QCOMPARE(w.harness.messages.shown.size(), 1);
        const MessageRequest &box = w.harness.messages.shown.first();
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QVERIFY(box.text.contains(
            QStringLiteral("in Brisvane2021/08/31.Form1.PlayTheFile at line 108")));
        QCOMPARE(w.transport.PickedIndex(), 0);
        QCOMPARE(w.selected(), 2);
        QCOMPARE(w.transport.MusicPlayer()->FileName(), tracks_[1]);
    }

    // Entries but none selected: the random choice reports the failing read once and plays
    // its first draw; the in-order choice reports its reads and ends with the plain message.
    void entriesButNoneSelected_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("reportedLines");
        QTest::addColumn<QStringList>("plainMessages");
        QTest::addColumn<int>("played");
        QTest::newRow("random") << int(Order::Random) << QList<int>{112} << QStringList() << 2;
        QTest::newRow("in order") << int(Order::InOrder) << QList<int>{130, 132, 138, 142}
                                  << QStringList{openOrSelect} << 0;
    }

    void entriesButNoneSelected()
    {
        QFETCH(int, order);
        QFETCH(QList<int>, reportedLines);
        QFETCH(QStringList, plainMessages);
        QFETCH(int, played);
        Window w(entries(3), Order(order));
        w.harness.list.ClearSelection();
        QCOMPARE(w.selected(), 0);
        w.harness.clock.uniforms.enqueue(0.5);
        w.transport.PlayTheFile(false, false);

        QList<int> lines;
        QStringList plain;
        for (const MessageRequest &box : w.harness.messages.shown) {
            if (box.title == QLatin1String("Application Error")) {
                const qsizetype at = box.text.indexOf(QStringLiteral("at line "));
                lines.append(box.text.mid(at + 8, 3).toInt());
            } else {
                plain.append(box.text);
            }
        }
        QCOMPARE(lines, reportedLines);
        QCOMPARE(plain, plainMessages);
        QCOMPARE(w.selected(), played);
        if (played != 0) {
            QCOMPARE(w.transport.MusicPlayer()->FileName(), tracks_.at(played - 1));
        }
    }
};

QTEST_MAIN(TestPlayTheFile)
#include "tst_play_the_file.moc"
