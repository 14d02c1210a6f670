#include "app/main_helpers.h"
#include "core/error_report.h"
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "desktop/sys_tray.h"
#include "playback/cls_music.h"
#include "playlist/stored_playlist.h"
#include "support/form_harness.h"
#include "support/full_disk.h"
#include "support/special_files.h"
#include "support/unprivileged_run.h"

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
#include <cstdio>
#include <unistd.h>

namespace {

const QString sep = storedPlaylistSeparator;
const QString helperFlag = QStringLiteral("--start-and-close-for-test");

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

// The window's pointer once the mouse has come over a push button (the hover-cursor rule).
QCursor pointerOverAButton(Form1 &form)
{
    const QPointF at(5, 5);
    QMouseEvent move(QEvent::MouseMove, at, form.PushButton1->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.PushButton1, &move);
    return form.cursor();
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray fileBytes(const QString &path);

// The stored list's text as a later run finds it in its file; "absent" when none is stored.
QString storedListText(const FormHarness &harness)
{
    const std::unique_ptr<SettingsStore> store = harness.reopenSettings(false);
    if (!store->containsList()) {
        return QStringLiteral("absent");
    }
    return QString::fromUtf8(fileBytes(store->listFileName()));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QString listProblem(const QString &path, const QString &problem)
{
    return QStringLiteral("The stored list \"%1\" %2. It is left as it is: the list starts empty, "
                          "and the list of this run is not stored over it.")
        .arg(path, problem);
}

QString settingsProblem(const QString &path, const QString &problem)
{
    return QStringLiteral("The settings file \"%1\" %2. It is left as it is: the settings start "
                          "from their defaults, and those of this run are not stored in it.")
        .arg(path, problem);
}

// A start-up and a close as the program makes them: the list read ahead, one entry added in
// between. Gives the texts of the boxes shown.
QStringList startAddAndClose(const QString &settingsPath)
{
    FormHarness harness;
    harness.settings = std::make_unique<SettingsStore>(settingsPath);
    Form1 &form = harness.form();
    form.Form_Load();
    form.playlist().Add(QStringLiteral("/m/added.flac"));
    form.Form_QueryUnload();
    return harness.messages.texts();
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
        QVERIFY(form.transport().MusicPlayer() != nullptr);
        QVERIFY(form.transport().PickedFromList());
        QCOMPARE(form.cSysTray1->TrayTip(), QStringLiteral("Brisvane Software"));
        QVERIFY(form.cSysTray1->InTray());
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 10);
        QCOMPARE(harness.clock.seeds, QList<float>{harness.clock.now});
        // No pointer file: the buttons keep the arrow.
        QCOMPARE(pointerOverAButton(form).shape(), Qt::ArrowCursor);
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
        harness.displayName = name;
        Form1 &form = harness.form();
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
        harness.settings->writeListText(QStringLiteral("/m/b.flac") + sep + QStringLiteral("  ") +
                                        sep + QStringLiteral(" /m/a x.flac ") + sep);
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
        // Loaded, not switched to: the buttons switch to it when the mouse comes over them.
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
        const QCursor hand = pointerOverAButton(form);
        QCOMPARE(hand.shape(), Qt::BitmapCursor);
        QCOMPARE(hand.hotSpot(), QPoint(9, 3));
        QCOMPARE(hand.pixmap().size(), QSize(32, 32));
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
        QCOMPARE(pointerOverAButton(form).shape(), Qt::ArrowCursor);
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
        QVERIFY(stored->containsList());
        QCOMPARE(storedListText(harness), QString());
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
        form.playlist().Add(QStringLiteral("/m/a.flac"));
        harness.messages.shown.clear();
        form.Form_QueryUnload();

        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(QStringLiteral("Path/File access error"),
                                        QStringLiteral("Form_QueryUnload"), 118)});
        QVERIFY(form.Ended());
    }

    // Closing with the settings folder on a full disk: the store is refused and reported as
    // every refused store is, and the list stored before stays on disk byte for byte.
    void closingOnAFullDiskKeepsTheStoredList()
    {
        FullDisk disk;
        if (!disk.mounted()) {
            QSKIP(qPrintable(disk.problem()));
        }
        const QString settingsPath = disk.filePath(QStringLiteral("Quennet.ini"));
        const QString listPath = disk.filePath(QStringLiteral("Quennet-Files.txt"));
        const QString stored =
            QStringLiteral("/m/a.flac") + sep + QStringLiteral("/m/b.flac") + sep;
        SettingsStore(settingsPath).writeListText(stored);
        FormHarness harness;
        harness.settings = std::make_unique<SettingsStore>(settingsPath);
        Form1 &form = harness.form();
        form.Form_Load();
        form.Timer1->stop(); // the message pump is not what this test is about
        QCOMPARE(form.ListView1->Texts().size(), 2);
        const QByteArray settingsBefore = fileBytes(settingsPath);
        QVERIFY(settingsBefore.contains("Option1=1"));

        QVERIFY(disk.fill());
        form.playlist().Add(QStringLiteral("/m/c.flac"));
        form.Form_QueryUnload();

        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(QStringLiteral("Path/File access error"),
                                        QStringLiteral("Form_QueryUnload"), 118)});
        QVERIFY(form.Ended());
        QCOMPARE(fileBytes(listPath), stored.toUtf8());
        QCOMPARE(fileBytes(settingsPath), settingsBefore);
    }

    // A change to the list reaches the store a few seconds later, without a close.
    void changedListIsStoredSoonAfter()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.Form_Load();
        // The deferred start-up step (the message pump) is not what this test waits for.
        form.Timer1->stop();
        form.playlist().Add(QStringLiteral("/m/a.flac"));
        form.playlist().Add(QStringLiteral("/m/b.flac"));
        QCOMPARE(harness.reopenSettings()->containsList(), false);
        QTRY_COMPARE_WITH_TIMEOUT(
            storedListText(harness),
            QStringLiteral("/m/a.flac") + sep + QStringLiteral("/m/b.flac") + sep, 10000);
        form.playlist().Clear();
        QTRY_COMPARE_WITH_TIMEOUT(storedListText(harness), QString(), 10000);
    }

    // Ending by any other way (a signal, the session) stores a changed list at once.
    void endStoresAChangedList()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.Form_Load();
        form.playlist().Add(QStringLiteral("/m/c.flac"));
        form.End();
        QVERIFY(form.Ended());
        QCOMPARE(storedListText(harness), QStringLiteral("/m/c.flac") + sep);
    }

    // Before the start-up has rebuilt the list, the store holds the list: ending then keeps it.
    void endBeforeLoadKeepsTheStoredList()
    {
        FormHarness harness;
        const QString stored = QStringLiteral("/m/a.flac") + sep;
        harness.settings->writeListText(stored);
        Form1 &form = harness.form();
        form.End();
        QCOMPARE(storedListText(harness), stored);
    }

    // Something other than a regular file where the list should be: the start says so once,
    // goes on with an empty list, and never writes over it.
    void listFileOfAnotherKindIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readAhead");
        for (const char *kind : {"FIFO", "device", "folder"}) {
            QTest::addRow("%s, read ahead", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, read by the start-up", kind) << QString::fromLatin1(kind) << false;
        }
    }

    void listFileOfAnotherKindIsReportedAndLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readAhead);
        FormHarness harness;
        QTemporaryDir nodes;
        const QString listPath = harness.settings->listFileName();
        const QString node = PutOtherNodeAt(listPath, kind, nodes.path(), "/dev/zero");
        if (node.isEmpty() && kind == QStringLiteral("device")) {
            QSKIP("device nodes cannot be made here; the system's own are not put at risk");
        }
        QVERIFY(!node.isEmpty());
        const NodeIdentity before = IdentityOf(node);
        const QString fifo = kind == QStringLiteral("FIFO") ? node : QString();
        harness.settings = harness.reopenSettings(readAhead);
        Form1 &form = harness.form();
        QVERIFY(FinishesWithin(5000, fifo, [&] { form.Form_Load(); }));

        const QString problem = listProblem(listPath, QStringLiteral("is not a regular file"));
        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(problem, QStringLiteral("Form_Load"), 134)});
        QCOMPARE(form.ListView1->ListItems().Count(), 0);
        QVERIFY(form.Timer1->isActive()); // the start went on

        // The user has been told that this run's list is not stored: the store after a change
        // does not say it again; the close, which would lose the change, does.
        form.playlist().Add(QStringLiteral("/m/a.flac"));
        form.playlist().StoreAfterChange();
        QCOMPARE(harness.messages.shown.size(), 1);
        form.Form_QueryUnload();
        QCOMPARE(harness.messages.texts().mid(1),
                 QStringList{reportText(problem, QStringLiteral("Form_QueryUnload"), 118)});
        QVERIFY(IdentityOf(node) == before);
    }

    // An unchanged list of this kind is not even tried at the close: nothing more is said.
    void unchangedListOfAnotherKindClosesInSilence()
    {
        FormHarness harness;
        QVERIFY(QDir().mkpath(harness.settings->listFileName()));
        harness.settings = harness.reopenSettings();
        Form1 &form = harness.form();
        form.Form_Load();
        QCOMPARE(harness.messages.shown.size(), 1);
        form.Form_QueryUnload();
        QCOMPARE(harness.messages.shown.size(), 1);
        QVERIFY(form.Ended());
    }

    void settingsFileOfAnotherKindIsReportedAtTheFirstRead()
    {
        FormHarness harness;
        QVERIFY(QDir().mkpath(harness.settingsPath()));
        harness.settings = harness.reopenSettings();
        Form1 &form = harness.form();
        form.Form_Load();
        const QString problem =
            settingsProblem(harness.settingsPath(), QStringLiteral("is not a regular file"));
        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(problem, QStringLiteral("Form_Load"), 110)});
        // The start goes on with the defaults.
        QVERIFY(form.Option1->isChecked());
        QCOMPARE(form.Slider1->value(), 50);
        QVERIFY(form.Timer1->isActive());
        QVERIFY(QFileInfo(harness.settingsPath()).isDir());
    }

    // A file the user may not read (the administrator may read anything, so that case runs as
    // an ordinary user): reported by the step that reads it, and never written over.
    void unreadableFileIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("settings") << QStringLiteral("settings");
    }

    void unreadableFileIsReportedAndLeftAlone()
    {
        QFETCH(QString, which);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString iniPath = config + QStringLiteral("/Quennet.ini");
        const QString listPath = config + QStringLiteral("/Quennet-Files.txt");
        putFile(iniPath, "[Brisvane%20Software]\nVolume%20Level=70\n");
        putFile(listPath, "/m/kept.flac||MySeparator12||");
        const QString unreadable = which == QStringLiteral("list") ? listPath : iniPath;
        const QByteArray before = fileBytes(unreadable);
        QStringList shown;
        if (::geteuid() == 0) {
            // The user's own files, as the user who runs the start-up sees them.
            for (const QString &path : {config, iniPath, listPath}) {
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            }
            QVERIFY(QFile::setPermissions(unreadable, {}));
            for (const QString &line :
                 RunTestProgramAsUnprivilegedUser(dir.path(), {helperFlag, iniPath})) {
                shown.append(QString(line)
                                 .replace(QStringLiteral("\\r"), QStringLiteral("\r"))
                                 .replace(QStringLiteral("\\n"), QStringLiteral("\n")));
            }
        } else {
            QVERIFY(QFile::setPermissions(unreadable, {}));
            shown = startAddAndClose(iniPath);
        }
        const QString problem = QStringLiteral("cannot be read (Permission denied)");
        if (which == QStringLiteral("list")) {
            QCOMPARE(shown, (QStringList{reportText(listProblem(listPath, problem),
                                                    QStringLiteral("Form_Load"), 134),
                                         reportText(listProblem(listPath, problem),
                                                    QStringLiteral("Form_QueryUnload"), 118)}));
        } else {
            QCOMPARE(shown, QStringList{reportText(settingsProblem(iniPath, problem),
                                                   QStringLiteral("Form_Load"), 110)});
        }
        QVERIFY(QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(fileBytes(unreadable), before);
    }

    // A store that fails while the program runs is told once, not at every change; after a
    // store that succeeds, a new refusal is told again.
    void refusedStoreDuringTheSessionIsReportedOnce()
    {
        FormHarness harness;
        const QString folder = harness.settingsDir.filePath(QStringLiteral("config"));
        putFile(folder, "a file where the folder should be");
        harness.settings = std::make_unique<SettingsStore>(folder + QStringLiteral("/Quennet.ini"));
        Form1 &form = harness.form();
        form.Form_Load();
        form.Timer1->stop(); // the message pump is not what this test is about
        // The sample record could not be stored either: that is the start-up's own report.
        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(QStringLiteral("Path/File access error"),
                                        QStringLiteral("Form_Load"), 110)});
        harness.messages.shown.clear();
        const QString refusal = reportText(QStringLiteral("Path/File access error"),
                                           QStringLiteral("StorePlaylistAfterChange"), 100);

        // The store a few seconds after a change.
        form.playlist().Add(QStringLiteral("/m/a.flac"));
        QTRY_COMPARE_WITH_TIMEOUT(harness.messages.texts(), QStringList{refusal}, 10000);
        form.playlist().Add(QStringLiteral("/m/b.flac"));
        form.playlist().StoreAfterChange();
        form.playlist().Add(QStringLiteral("/m/c.flac"));
        form.playlist().StoreAfterChange();
        QCOMPARE(harness.messages.texts(), QStringList{refusal});

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        form.playlist().Add(QStringLiteral("/m/d.flac"));
        form.playlist().StoreAfterChange();
        QCOMPARE(harness.messages.texts(), QStringList{refusal});
        QVERIFY(QDir(folder).removeRecursively());
        putFile(folder, "a file again");
        form.playlist().Add(QStringLiteral("/m/e.flac"));
        form.playlist().StoreAfterChange();
        QCOMPARE(harness.messages.texts(), (QStringList{refusal, refusal}));
    }

    // A list edited by hand may hold bytes that are not UTF-8. Unchanged, it is not written
    // again at the close, which would turn them into U+FFFD.
    void handEditedListSurvivesStartAndCloseByteForByte_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("read ahead, closed") << true << true;
        QTest::newRow("read by the start-up, closed") << false << true;
        QTest::newRow("read ahead, ended by a signal") << true << false;
    }

    void handEditedListSurvivesStartAndCloseByteForByte()
    {
        QFETCH(bool, readAhead);
        QFETCH(bool, byClosing);
        FormHarness harness;
        const QByteArray bytes = "/m/caf\xe9.flac||MySeparator12||/m/\xff\xfe/b.flac"
                                 "||MySeparator12||/m/plain.flac||MySeparator12||";
        putFile(harness.settings->listFileName(), bytes);
        harness.settings = harness.reopenSettings(readAhead);
        Form1 &form = harness.form();
        form.Form_Load();
        QCOMPARE(form.ListView1->ListItems().Count(), 3);
        if (byClosing) {
            form.Form_QueryUnload();
        } else {
            form.End();
        }
        QCOMPARE(harness.messages.texts(), QStringList());
        QCOMPARE(fileBytes(harness.settings->listFileName()), bytes);
    }

    // A damaged list: pieces longer than any path are left out and the first is reported; the
    // list as it was is kept aside before a store replaces it.
    void overlongEntriesAreLeftOutAndReported_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("read ahead") << true;
        QTest::newRow("read by the start-up") << false;
    }

    void overlongEntriesAreLeftOutAndReported()
    {
        QFETCH(bool, readAhead);
        FormHarness harness;
        const QString listPath = harness.settings->listFileName();
        const QByteArray bytes = "/m/a.flac" + sep.toUtf8() + QByteArray(2 << 20, 'x') +
                                 sep.toUtf8() + "/m/b.flac" + sep.toUtf8() +
                                 QByteArray(5000, '\xff') + sep.toUtf8();
        putFile(listPath, bytes);
        harness.settings = harness.reopenSettings(readAhead);
        Form1 &form = harness.form();
        form.Form_Load();
        QCOMPARE(form.ListView1->Texts(),
                 (QStringList{QStringLiteral("/m/a.flac"), QStringLiteral("/m/b.flac")}));
        const QString damaged = listPath + QStringLiteral(".damaged");
        QCOMPARE(harness.messages.texts(),
                 QStringList{reportText(
                     QStringLiteral("Entry 2 of the stored list is 2097152 bytes long, longer than "
                                    "any file's path (4096 bytes), and was left out, with 1 more "
                                    "like it. The list as it was is kept in \"%1\".")
                         .arg(damaged),
                     QStringLiteral("Form_Load"), 138)});
        QCOMPARE(fileBytes(damaged), bytes);

        // The list as it is shown goes to the store, so that the next start is clean; the
        // damaged list stays aside.
        form.Form_QueryUnload();
        QCOMPARE(fileBytes(listPath),
                 QByteArray("/m/a.flac||MySeparator12||/m/b.flac||MySeparator12||"));
        QCOMPARE(fileBytes(damaged), bytes);
        FormHarness next;
        next.settings = harness.reopenSettings();
        next.form().Form_Load();
        QCOMPARE(next.messages.texts(), QStringList());
        QCOMPARE(next.form().ListView1->ListItems().Count(), 2);
    }

    // An unchanged restored list is not written again: the stored text stays as it was.
    void unchangedListIsNotRewritten()
    {
        FormHarness harness;
        const QString stored = QStringLiteral("a") + sep + QStringLiteral("  ") + sep;
        harness.settings->writeListText(stored);
        Form1 &form = harness.form();
        form.Form_Load();
        form.End();
        QCOMPARE(storedListText(harness), stored);
    }
};

// Besides the suite, the program starts and closes a window on the given settings and prints
// the boxes it showed, one a line, when started with the helper flag: the suite runs it that way
// as an ordinary user.
int main(int argc, char **argv)
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == helperFlag) {
        QApplication app(argc, argv);
        for (QString text : startAddAndClose(QString::fromLocal8Bit(argv[2]))) {
            text.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
        }
        return 0;
    }
    QApplication app(argc, argv);
    FormStartupTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_form_startup.moc"
