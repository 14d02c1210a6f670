#include "app/app_title.h"
#include "app/error_report.h"
#include "app/main_helpers.h"
#include "app/stored_playlist.h"
#include "desktop/controls.h"
#include "desktop/sys_tray.h"
#include "playback/cls_music.h"
#include "support/form_harness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

const QString sep = storedPlaylistSeparator;

QString reportText(const QString &description, const QString &procedure, int line)
{
    return ErrorReport::text(
        description, QStringLiteral("in Brisvane2021/08/31.Form1.%1 ").arg(procedure), line);
}

void appendLe16(QByteArray &out, quint16 value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>(value >> 8));
}

void appendLe32(QByteArray &out, quint32 value)
{
    appendLe16(out, static_cast<quint16>(value & 0xffff));
    appendLe16(out, static_cast<quint16>(value >> 16));
}

// A one-image cursor file: a 32-bit image with its AND mask, the hot spot in the entry.
QByteArray cursorFile(int size, QPoint hotSpot)
{
    QByteArray image;
    appendLe32(image, 40);
    appendLe32(image, static_cast<quint32>(size));
    appendLe32(image, static_cast<quint32>(size * 2));
    appendLe16(image, 1);
    appendLe16(image, 32);
    for (int i = 0; i < 6; ++i) {
        appendLe32(image, 0);
    }
    for (int pixel = 0; pixel < size * size; ++pixel) {
        appendLe32(image, 0xff2050e0); // opaque blue
    }
    const int maskRowBytes = ((size + 31) / 32) * 4;
    image.append(QByteArray(maskRowBytes * size, '\0'));

    QByteArray file;
    appendLe16(file, 0);
    appendLe16(file, 2);
    appendLe16(file, 1);
    file.append(static_cast<char>(size));
    file.append(static_cast<char>(size));
    file.append('\0');
    file.append('\0');
    appendLe16(file, static_cast<quint16>(hotSpot.x()));
    appendLe16(file, static_cast<quint16>(hotSpot.y()));
    appendLe32(file, static_cast<quint32>(image.size()));
    appendLe32(file, 22);
    return file + image;
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class FormStartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setApplicationTitle(QStringLiteral("unset")); }

    void firstStartDefaults()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.Form_Load();

        QCOMPARE(harness.messages.texts(), QStringList());
        QCOMPARE(form.windowTitle(), QStringLiteral("Brisvane Software"));
        QCOMPARE(applicationTitle(), QStringLiteral("Brisvane"));
        QVERIFY(form.Option1->isChecked());
        QVERIFY(!form.Option2->isChecked());
        QCOMPARE(form.Slider1->value(), 50);
        QCOMPARE(form.Frame3->title(), QStringLiteral("Volume Level = 50"));
        QCOMPARE(form.ListView1->ListItems().Count(), 0);
        QCOMPARE(form.ListView1->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("FLAC File(s)"));
        QCOMPARE(form.ListView1->columnWidth(0),
                 TwipsToPixels(6500, form.screen()->logicalDotsPerInchY()));
        QVERIFY(form.MusicPlayer != nullptr);
        QVERIFY(form.PickedFromList);
        QCOMPARE(form.cSysTray1->TrayTip(), QStringLiteral("Brisvane Software"));
        QVERIFY(form.cSysTray1->InTray());
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 10);
        QVERIFY(!form.MouseIcon.has_value());
        QCOMPARE(harness.clock.seeds, QList<float>{harness.clock.now});
    }

    // The start position: what the window manager frames, or the client area where there is
    // no frame, centred on the free part of the screen.
    void startPositionIsCentred_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("client area, 1280 x 1024")
            << QRect(0, 0, 1280, 1024) << QSize(536, 466) << QPoint(372, 279);
        QTest::newRow("with a frame")
            << QRect(0, 0, 1280, 1024) << QSize(538, 491) << QPoint(371, 266);
        QTest::newRow("second screen, below a panel")
            << QRect(1280, 24, 1920, 1056) << QSize(536, 466) << QPoint(1972, 319);
        QTest::newRow("larger than the screen: the corner stays on it")
            << QRect(10, 20, 400, 300) << QSize(536, 466) << QPoint(10, 20);
    }

    void startPositionIsCentred()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QPoint, topLeft);
        QCOMPARE(CentredTopLeft(area, size), topLeft);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("reports");

        QTest::newRow("three words") << "Brisvane Music Software"
                                     << "Brisvane Music" << QStringList();
        QTest::newRow("no space") << "Brisvane"
                                  << "unset"
                                  << QStringList{reportText(
                                         QStringLiteral("Invalid procedure call or argument"),
                                         QStringLiteral("Form_Load"), 104)};
    }

    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QStringList, reports);
        FormHarness harness;
        Form1 &form = harness.form();
        form.DisplayName = name;
        form.Form_Load();

        QCOMPARE(harness.messages.texts(), reports);
        QCOMPARE(applicationTitle(), title);
        QCOMPARE(form.windowTitle(), name);
        // Start-up went on past the failing step.
        QCOMPARE(form.Frame3->title(), QStringLiteral("Volume Level = 50"));
        QVERIFY(form.Timer1->isActive());
    }

    void storedValues_data()
    {
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QStringList>("reports");

        QTest::newRow("play in order, 73") << "0"
                                           << "1"
                                           << "73" << false << true << 73 << QStringList();
        QTest::newRow("volume with letters") << "1"
                                             << "0"
                                             << "75abc" << true << false << 75 << QStringList();
        QTest::newRow("volume not a number") << "1"
                                             << "0"
                                             << "loud" << true << false << 0 << QStringList();
        QTest::newRow("volume rounds half to even")
            << "1"
            << "0"
            << "62.5" << true << false << 62 << QStringList();
        QTest::newRow("volume above the slider") << "1"
                                                 << "0"
                                                 << "250" << true << false << 100 << QStringList();
        QTest::newRow("Option1 not a number")
            << "yes"
            << "0"
            << "50" << false << false << 50
            << QStringList{
                   reportText(QStringLiteral("Type mismatch"), QStringLiteral("Form_Load"), 148)};
        // Selecting Option1 stores both buttons at once, so Option2 can only be read damaged
        // when Option1 is not selected.
        QTest::newRow("Option2 not a number")
            << "0"
            << "two"
            << "50" << false << false << 50
            << QStringList{
                   reportText(QStringLiteral("Type mismatch"), QStringLiteral("Form_Load"), 150)};
        QTest::newRow("volume overflows")
            << "1"
            << "0"
            << "1e12" << true << false << 0
            << QStringList{
                   reportText(QStringLiteral("Overflow"), QStringLiteral("Form_Load"), 152)};
    }

    void storedValues()
    {
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        QFETCH(QString, volume);
        QFETCH(bool, random);
        QFETCH(bool, inOrder);
        QFETCH(int, slider);
        QFETCH(QStringList, reports);
        FormHarness harness;
        harness.settings->write(keys::option1, option1);
        harness.settings->write(keys::option2, option2);
        harness.settings->write(keys::volumeLevel, volume);
        Form1 &form = harness.form();
        form.Form_Load();

        QCOMPARE(harness.messages.texts(), reports);
        QCOMPARE(form.Option1->isChecked(), random);
        QCOMPARE(form.Option2->isChecked(), inOrder);
        QCOMPARE(form.Slider1->value(), slider);
        QCOMPARE(form.Frame3->title(), QStringLiteral("Volume Level = %1").arg(slider));
        QVERIFY(form.Timer1->isActive());
    }

    void storedListComesBackInOrder()
    {
        FormHarness harness;
        harness.settings->write(keys::files, QStringLiteral("/m/b.flac") + sep +
                                                 QStringLiteral("  ") + sep +
                                                 QStringLiteral(" /m/a x.flac ") + sep);
        Form1 &form = harness.form();
        form.Form_Load();
        QCOMPARE(form.ListView1->Texts(),
                 (QStringList{QStringLiteral("/m/b.flac"), QStringLiteral(" /m/a x.flac ")}));
        QCOMPARE(form.ListView1->SelectedItem().Index(), 1);
        QCOMPARE(harness.messages.texts(), QStringList());
    }

    void homePageOnSeven()
    {
        FormHarness harness;
        harness.clock.uniforms.enqueue(0.065);
        harness.form().Form_Load();
        QCOMPARE(harness.opener.opened, QList<QUrl>{QUrl(homePageAddress)});
    }

    void handPointerKeepsItsHotSpot()
    {
        FormHarness harness;
        putFile(harness.programFolder() + QStringLiteral("/HAND-M.CUR"),
                cursorFile(32, QPoint(9, 3)));
        Form1 &form = harness.form();
        form.Form_Load();

        QCOMPARE(harness.messages.texts(), QStringList());
        QVERIFY(form.MouseIcon.has_value());
        QCOMPARE(form.MouseIcon->hotSpot(), QPoint(9, 3));
        QCOMPARE(form.MouseIcon->pixmap().size(), QSize(32, 32));
        // Loaded, not switched to: the buttons switch to it when the mouse comes over them.
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    }

    void damagedPointerFileIsReported()
    {
        FormHarness harness;
        putFile(harness.programFolder() + QStringLiteral("/HAND-M.CUR"), "not a cursor at all");
        Form1 &form = harness.form();
        form.Form_Load();
        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(QStringLiteral("Invalid picture"),
                                        QStringLiteral("Form_Load"), 108)});
        QVERIFY(!form.MouseIcon.has_value());
        QVERIFY(form.Timer1->isActive());
    }

    void skinFileGivesTheButtonFaceColour()
    {
        FormHarness harness;
        putFile(harness.programFolder() + QStringLiteral("/x/o.cjs"), "skin");
        Form1 &form = harness.form();
        form.Form_Load();
        const QColor face = QApplication::palette().color(QPalette::Button);
        QCOMPARE(form.palette().color(QPalette::Window), face);
        QCOMPARE(form.Frame1->palette().color(QPalette::Window), face);
        QCOMPARE(form.Option2->palette().color(QPalette::Window), face);
        QCOMPARE(form.Label2->palette().color(QPalette::Window), face);
        QCOMPARE(form.PushButton1->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void withoutSkinFileNothingChanges()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.Form_Load();
        QCOMPARE(form.Frame1->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void pointerReset_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("busy stays") << int(Form1::Pointer::Busy) << int(Form1::Pointer::Busy);
        QTest::newRow("hand goes") << int(Form1::Pointer::Custom) << int(Form1::Pointer::Default);
    }

    void pointerReset()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        FormHarness harness;
        Form1 &form = harness.form();
        for (QWidget *target :
             {static_cast<QWidget *>(&form), static_cast<QWidget *>(form.Frame1),
              static_cast<QWidget *>(form.Frame2), static_cast<QWidget *>(form.Frame3)}) {
            form.setMousePointer(static_cast<Form1::Pointer>(before));
            QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            QCOMPARE(int(form.MousePointer()), after);
        }
    }

    void closingStoresTheListAndEnds()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.Form_Load();
        form.Form_QueryUnload();

        QCOMPARE(harness.messages.texts(), QStringList());
        QVERIFY(!form.cSysTray1->InTray());
        QVERIFY(!form.Timer1->isActive());
        QVERIFY(form.Ended());
        const auto stored = harness.reopenSettings();
        QVERIFY(stored->contains(keys::files));
        QCOMPARE(stored->read(keys::files, QStringLiteral("absent")), QString());
    }

    void refusedListWriteIsReportedAndClosingGoesOn()
    {
        FormHarness harness;
        const QString blocker = harness.settingsDir.filePath(QStringLiteral("blocker"));
        putFile(blocker, "x");
        harness.settings =
            std::make_unique<SettingsStore>(blocker + QStringLiteral("/Quennet.conf"));
        Form1 &form = harness.form();
        form.Form_Load();
        form.ListView1->ListItems().Add(QStringLiteral("/m/a.flac"));
        harness.messages.shown.clear();
        form.Form_QueryUnload();

        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(QStringLiteral("Path/File access error"),
                                        QStringLiteral("Form_QueryUnload"), 118)});
        QVERIFY(form.Ended());
    }

    // A change to the list reaches the store a few seconds later, without a close.
    void changedListIsStoredSoonAfter()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.Form_Load();
        // The deferred start-up step (the message pump) is not what this test waits for.
        form.Timer1->stop();
        form.ListView1->ListItems().Add(QStringLiteral("/m/a.flac"));
        form.ListView1->ListItems().Add(QStringLiteral("/m/b.flac"));
        QCOMPARE(harness.reopenSettings()->contains(keys::files), false);
        QTRY_COMPARE_WITH_TIMEOUT(
            harness.reopenSettings()->read(keys::files),
            QStringLiteral("/m/a.flac") + sep + QStringLiteral("/m/b.flac") + sep, 10000);
        form.ListView1->ListItems().Clear();
        QTRY_COMPARE_WITH_TIMEOUT(harness.reopenSettings()->read(keys::files, QStringLiteral("x")),
                                  QString(), 10000);
    }

    // Ending by any other way (a signal, the session) stores a changed list at once.
    void endStoresAChangedList()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.Form_Load();
        form.ListView1->ListItems().Add(QStringLiteral("/m/c.flac"));
        form.End();
        QVERIFY(form.Ended());
        QCOMPARE(harness.reopenSettings()->read(keys::files), QStringLiteral("/m/c.flac") + sep);
    }

    // Before the start-up has rebuilt the list, the store holds the list: ending then keeps it.
    void endBeforeLoadKeepsTheStoredList()
    {
        FormHarness harness;
        const QString stored = QStringLiteral("/m/a.flac") + sep;
        harness.settings->write(keys::files, stored);
        Form1 &form = harness.form();
        form.End();
        QCOMPARE(harness.reopenSettings()->read(keys::files), stored);
    }

    // An unchanged restored list is not written again: the stored text stays as it was.
    void unchangedListIsNotRewritten()
    {
        FormHarness harness;
        const QString stored = QStringLiteral("a") + sep + QStringLiteral("  ") + sep;
        harness.settings->write(keys::files, stored);
        Form1 &form = harness.form();
        form.Form_Load();
        form.End();
        QCOMPARE(harness.reopenSettings()->read(keys::files), stored);
    }
};

QTEST_MAIN(FormStartupTest)
#include "tst_form_startup.moc"
