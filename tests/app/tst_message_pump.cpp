// The pump's one queue, without a window: hot keys and media-control requests reach the
// transport's one dispatch, one per round, a hot key first; requests that flood in are folded
// and bounded, none is taken while a box is open, and Quit is never dropped.
#include "app/hot_key_table.h"
#include "app/message_pump.h"
#include "playback/cls_music.h"
#include "support/fake_media_player.h"
#include "support/transport_harness.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString startCaption = QStringLiteral("Start Playing (Ctrl+Shift+X)");
const QString stopCaption = QStringLiteral("Stop Playing (Ctrl+Shift+X)");

// The identifiers the deferred start-up step would have registered: 501 to 505.
constexpr int firstHotKeyId = 501;
int hotKeyIdOf(const char *atomName)
{
    for (std::size_t i = 0; i < hotKeyTable.size(); ++i) {
        if (qstrcmp(hotKeyTable[i].atomName, atomName) == 0) {
            return firstHotKeyId + int(i);
        }
    }
    return 0;
}

struct Pump {
    explicit Pump(const QStringList &entries)
        : transport(entries, PlayOrder::InOrder)
        , pump(transport.boxes, transport.transport, [this] { return ended; })
    {
        for (std::size_t i = 0; i < hotKeyTable.size(); ++i) {
            pump.setHotKeyId(i, firstHotKeyId + int(i));
        }
    }

    // Runs the pump until it has taken everything that waits.
    void run()
    {
        QTimer idle;
        QObject::connect(&idle, &QTimer::timeout, [this] {
            if (pump.Idle()) {
                pump.Stop();
            }
        });
        idle.start(0);
        pump.Run();
    }
    // A request that only says that it ran.
    MessagePump::Request said(const QString &name, const QString &repeatsAs = {})
    {
        return {.repeatsAs = repeatsAs, .run = [this, name] { ran.append(name); }};
    }

    TransportHarness transport;
    MessagePump pump;
    bool ended = false;
    QStringList ran;
};

} // namespace

class TestMessagePump : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList tracks_;

private Q_SLOTS:
    void initTestCase()
    {
        for (int i = 1; i <= 3; ++i) {
            tracks_.append(dir_.filePath(QStringLiteral("t%1.flac").arg(i)));
            QVERIFY(MakeStandInTrack(tracks_.last()));
        }
    }

    // Ctrl+Shift+X and the media controls' Next are the transport's own commands: the first
    // entry starts, then the next one plays.
    void hotKeysAndRequestsReachTheSameCommands()
    {
        Pump p(tracks_);
        p.pump.PostHotKey(hotKeyIdOf("A00F4"));
        p.pump.Post({.repeatsAs = QStringLiteral("Next"), .command = TransportCommand::Next});
        p.run();
        QCOMPARE(p.transport.selected(), 2);
        QVERIFY(p.transport.transport.IsPlaying());
        QCOMPARE(p.transport.player().FileName(), tracks_[1]);
        QCOMPARE(p.transport.captions().first(), stopCaption);
        QCOMPARE(p.transport.messages.shown.size(), 0);
    }

    // A hot key takes the round before a request that waited longer; an identifier of none of
    // the five is dropped.
    void aHotKeyFirst()
    {
        Pump p(tracks_);
        p.pump.Post({.command = TransportCommand::StartStop});
        p.pump.PostHotKey(999);
        p.pump.PostHotKey(hotKeyIdOf("A00F1")); // Ctrl+Shift+B: the next track
        p.run();
        // Next started entry 2 first; the start/stop request then stopped it.
        QCOMPARE(p.transport.selected(), 2);
        QVERIFY(!p.transport.transport.IsPlaying());
        QCOMPARE(p.transport.captions().first(), startCaption);
    }

    void floodRules_data()
    {
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<QStringList>("ran");
        // Each posted request: its name, "=name" for a request that repeats as its name, "!"
        // for Quit.
        QTest::newRow("a repeat right behind a waiting one is folded")
            << QStringList{"=Next", "=Next", "=Previous", "=Next"}
            << QStringList{"Next", "Previous", "Next"};
        QTest::newRow("toggles each count")
            << QStringList{"PlayPause", "PlayPause"} << QStringList{"PlayPause", "PlayPause"};
        QTest::newRow("at most eight wait")
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        QTest::newRow("Quit goes ahead of what waits, and nothing follows it")
            << QStringList{"a", "b", "!", "c"} << QStringList{"Quit"};
    }

    void floodRules()
    {
        QFETCH(QStringList, posted);
        QFETCH(QStringList, ran);
        Pump p(tracks_);
        for (const QString &request : posted) {
            if (request == QLatin1String("!")) {
                p.pump.Post({.ends = true, .run = [&p] {
                                 p.ran.append(QStringLiteral("Quit"));
                                 p.ended = true;
                             }});
            } else if (request.startsWith(u'=')) {
                p.pump.Post(p.said(request.mid(1), request.mid(1)));
            } else {
                p.pump.Post(p.said(request));
            }
        }
        if (posted.contains(QStringLiteral("!"))) {
            p.pump.Run(); // Quit ends the pump itself
        } else {
            p.run();
        }
        QCOMPARE(p.ran, ran);
    }

    // A request that comes while a box is open is dropped (the box is the answer the user is
    // reading); a hot key is not: it waits for the box to close.
    void whileABoxIsOpen()
    {
        Pump p(tracks_);
        p.transport.messages.onShow = [&p](const MessageRequest &) {
            p.pump.Post(p.said(QStringLiteral("dropped")));
            p.pump.PostHotKey(hotKeyIdOf("A00F4"));
        };
        // Pause while idle asks to start first: its box is open while the others come.
        p.pump.Post({.command = TransportCommand::PauseResume});
        p.run();
        QCOMPARE(p.transport.messages.texts(),
                 QStringList{QStringLiteral("Please start playing first.")});
        QCOMPARE(p.ran, QStringList());
        // The hot key took its round after the box: it started the first entry.
        QVERIFY(p.transport.transport.IsPlaying());
        QCOMPARE(p.transport.selected(), 1);
    }

    // Quit, asked for while a box is open, is not dropped.
    void quitWhileABoxIsOpen()
    {
        Pump p(tracks_);
        p.transport.messages.onShow = [&p](const MessageRequest &) {
            p.pump.Post({.ends = true, .run = [&p] {
                             p.ran.append(QStringLiteral("Quit"));
                             p.ended = true;
                         }});
        };
        p.pump.Post({.command = TransportCommand::PauseResume});
        p.pump.Run();
        QCOMPARE(p.ran, QStringList{QStringLiteral("Quit")});
    }
};

QTEST_MAIN(TestMessagePump)
#include "tst_message_pump.moc"
