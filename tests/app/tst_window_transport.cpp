// The transport as the window shows it, on a main window wired to fakes, the media player
// included: the list scrolled to the chosen entry, the pointer over the transport buttons, and
// what the sound controls give the player it plays on.
#include "app/form1.h"
#include "app/settings_store.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "playback/cls_music.h"
#include "playback/sound_levels.h"
#include "playback/transport.h"
#include "support/fake_media_player.h"
#include "support/form_harness.h"
#include "support/transport_window.h"

#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

namespace {

struct Window : TransportWindow {
    explicit Window(const QStringList &entries, bool inOrder = true)
        : TransportWindow(FormHarness::Media::Fake, entries, inOrder)
    {
    }
};

} // namespace

class TestWindowTransport : public QObject {
    Q_OBJECT

private:
    StandInTracks standIns_;
    const QStringList &tracks_ = standIns_.tracks;
    const QString &longTrack_ = standIns_.longTrack;

private Q_SLOTS:
    void initTestCase() { QVERIFY(standIns_.make()); }

    // Every window of this suite plays on the fake player: nothing builds a pipeline.
    void cleanupTestCase() { QVERIFY(!MediaFrameworkStarted()); }

    // With the window shown, the chosen entry becomes the top row of the list.
    void chosenEntryScrolledToTheTop()
    {
        QStringList many;
        for (int i = 1; i <= 60; ++i) {
            many.append(standIns_.dir.filePath(QStringLiteral("gone %1.flac").arg(i)));
        }
        Window w(many);
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        w.form.ListView1->ListItems().Item(19).setSelected(true);
        w.form.transport().PlayTheFile(false, true);
        QCOMPARE(w.selected(), 20);
        QVERIFY(w.form.ListView1->hasFocus());
        // What the list draws: the selection's highlight fills its top row and no other.
        const QImage drawn = w.form.ListView1->viewport()->grab().toImage();
        const int row = w.form.ListView1->RowHeightPixels();
        const QColor highlight =
            w.form.ListView1->palette().color(QPalette::Active, QPalette::Highlight);
        // The style shades the highlight by a level or two.
        const auto highlighted = [&](int y) {
            const QColor c = drawn.pixelColor(2, y);
            return qAbs(c.red() - highlight.red()) + qAbs(c.green() - highlight.green()) +
                       qAbs(c.blue() - highlight.blue()) <=
                   12;
        };
        QVERIFY(highlighted(row / 2));
        QVERIFY(!highlighted(row + row / 2));
        QCOMPARE(w.harness.messages.texts(),
                 QStringList{QStringLiteral("File selected does not exists.")});
    }

    void handPointerOverButtons_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("default") << int(Form1::Pointer::Default) << int(Form1::Pointer::Custom);
        QTest::newRow("custom") << int(Form1::Pointer::Custom) << int(Form1::Pointer::Custom);
        QTest::newRow("busy stays") << int(Form1::Pointer::Busy) << int(Form1::Pointer::Busy);
    }

    void handPointerOverButtons()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        Window w({});
        w.form.setMousePointer(Form1::Pointer(before));
        const QPointF at(5, 5);
        QMouseEvent move(QEvent::MouseMove, at, w.form.PushButton1->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.form.PushButton1, &move);
        QCOMPARE(int(w.form.MousePointer()), after);
    }

    void masterVolume_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("volume");
        QTest::newRow("0") << 0 << -10000;
        QTest::newRow("1") << 1 << -990;
        QTest::newRow("37") << 37 << -630;
        QTest::newRow("100") << 100 << 0;
    }

    void masterVolume()
    {
        QFETCH(int, value);
        QFETCH(int, volume);
        Window w({tracks_[0]});
        w.form.PushButton1_Click();
        w.form.Slider1->setValue(value == 0 ? 1 : 0); // make sure the value changes
        w.form.Slider1->setValue(value);
        QCOMPARE(w.form.Frame3->title(), QStringLiteral("Volume Level = %1").arg(value));
        // Stored within the store's interval (the volume is written a few times a second at
        // most, and the change before this one was just written).
        QTRY_COMPARE_WITH_TIMEOUT(w.harness.reopenSettings()->read(QStringLiteral("Volume Level")),
                                  QString::number(value), 5000);
        QCOMPARE(VolumeFromSliderValue(w.form.Slider1->value()), volume);
        QCOMPARE(w.player().Volume(), volume);
    }

    void settingsSliders_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("volume 0") << "Volume" << 0 << -10000.0;
        QTest::newRow("volume 5000") << "Volume" << 5000 << -5000.0;
        QTest::newRow("volume 10000") << "Volume" << 10000 << 0.0;
        QTest::newRow("balance left") << "Balance" << -10000 << -10000.0;
        QTest::newRow("balance right") << "Balance" << 10000 << 10000.0;
        QTest::newRow("speed 0") << "Speed" << 0 << 0.1;
        QTest::newRow("speed 5") << "Speed" << 5 << 0.1;
        QTest::newRow("speed 75") << "Speed" << 75 << 1.5;
    }

    void settingsSliders()
    {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(double, expected);
        Window w({longTrack_});
        w.form.PushButton1_Click();
        QSlider *control = slider == QLatin1String("Volume")    ? w.form.Volume
                           : slider == QLatin1String("Balance") ? w.form.Balance
                                                                : w.form.Speed;
        // A value next to the wanted one first, so that the last step is a change.
        control->setValue(value == control->minimum() ? value + 1 : value - 1);
        control->setValue(value);
        if (slider == QLatin1String("Volume")) {
            QCOMPARE(w.player().Volume(), int(expected));
        } else if (slider == QLatin1String("Balance")) {
            QCOMPARE(w.player().Balance(), int(expected));
        } else {
            QCOMPARE(w.player().Speed(), expected);
        }
        QCOMPARE(w.harness.messages.shown.size(), 0);
    }

    // A new track gets the volume of whichever volume control moved last, and the balance
    // and speed; controls moved while nothing is loaded count too.
    void newTrackReceivesTheControls()
    {
        Window w({tracks_[0], tracks_[1], tracks_[2]});
        w.form.Slider1->setValue(30);
        w.form.Balance->setValue(-4000);
        w.form.Speed->setValue(75);
        QCOMPARE(w.harness.messages.shown.size(), 0);
        w.form.PushButton1_Click();
        QCOMPARE(w.player().Volume(), -700);
        QCOMPARE(w.player().Balance(), -4000);
        QCOMPARE(w.player().Speed(), 1.5);

        w.form.Volume->setValue(2500);
        w.form.PushButton7_Click();
        QCOMPARE(w.player().FileName(), tracks_[1]);
        QCOMPARE(w.player().Volume(), -7500);

        w.form.Slider1->setValue(80);
        w.form.PushButton7_Click();
        QCOMPARE(w.player().FileName(), tracks_[2]);
        QCOMPARE(w.player().Volume(), -200);
    }

    void playOrderIsStored_data()
    {
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::newRow("play in order") << true << "0"
                                       << "1";
        QTest::newRow("play randomly") << false << "1"
                                       << "0";
    }

    void playOrderIsStored()
    {
        QFETCH(bool, inOrder);
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        Window w({}, !inOrder);
        SetOptionValue(inOrder ? w.form.Option2 : w.form.Option1, true);
        const auto stored = w.harness.reopenSettings();
        QCOMPARE(stored->read(QStringLiteral("Option1")), option1);
        QCOMPARE(stored->read(QStringLiteral("Option2")), option2);
    }
};

QTEST_MAIN(TestWindowTransport)
#include "tst_window_transport.moc"
