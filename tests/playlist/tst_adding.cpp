// Adding files through the open dialog, dropping files and folders, and clearing the list.
#include "playlist/adding.h"
#include "support/form_harness.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("fLaC");
}

QStringList listTexts(Form1 &form)
{
    return form.ListView1->Texts();
}

std::unique_ptr<QMimeData> uriList(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// Drags the data over the list, as the window system delivers it: true when the list takes it.
bool listTakesDrag(Form1 &form, const QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.ListView1->viewport(), &enter);
    return enter.isAccepted();
}

// Drops local files on the list and lets the drop's handler run to its end.
void dropOnList(Form1 &form, const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    const auto data = uriList(urls);
    QVERIFY(listTakesDrag(form, data.get()));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.ListView1->viewport(), &drop);
    // The handler runs once the drop is complete, from the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Names that make a selection of exactly `size` buffer characters from one folder.
QStringList selectionOfSize(const QString &folder, qsizetype size)
{
    // folder NUL (name NUL)... NUL: each name of n characters takes n + 1.
    QStringList chosen;
    qsizetype left = size - (folder.size() + 1) - 1;
    int i = 0;
    while (left > 0) {
        // The last name takes what is left (50 to 150 characters).
        const qsizetype length = left - 1 > 150 ? 100 : left - 1;
        QString name = QStringLiteral("%1-").arg(i++);
        name += QString(length - name.size(), QLatin1Char('x'));
        chosen.append(folder + QLatin1Char('/') + name);
        left -= length + 1;
    }
    return chosen;
}

} // namespace

class AddingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectionText_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("one file added unchanged") << QStringList{QStringLiteral("/music/a.flac")}
                                                  << QStringList{QStringLiteral("/music/a.flac")};
        QTest::newRow("one file with doubled separators unchanged")
            << QStringList{QStringLiteral("/music//a.flac")}
            << QStringList{QStringLiteral("/music//a.flac")};
        QTest::newRow("two files in the root fold the root's separator")
            << QStringList{QStringLiteral("/a.flac"), QStringLiteral("/b.flac")}
            << QStringList{QStringLiteral("/a.flac"), QStringLiteral("/b.flac")};
        QTest::newRow("two files in a folder")
            << QStringList{QStringLiteral("/music/b.flac"), QStringLiteral("/music/a.flac")}
            << QStringList{QStringLiteral("/music/b.flac"), QStringLiteral("/music/a.flac")};
        QTest::newRow("files of several folders")
            << QStringList{QStringLiteral("/one/a.flac"), QStringLiteral("/two/b.flac")}
            << QStringList{QStringLiteral("/one/a.flac"), QStringLiteral("/two/b.flac")};
    }

    void selectionText()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);
        QCOMPARE(PathsFromSelectionText(ExplorerSelectionText(chosen)), added);
    }

    void selectionSizeCountsTheExplorerText()
    {
        QCOMPARE(ExplorerSelectionSize({}), 0);
        // "/m/a.flac" and its NUL.
        QCOMPARE(ExplorerSelectionSize({QStringLiteral("/m/a.flac")}), 10);
        // "/m" NUL "a.flac" NUL "bb.flac" NUL NUL.
        QCOMPARE(ExplorerSelectionSize({QStringLiteral("/m/a.flac"), QStringLiteral("/m/bb.flac")}),
                 2 + 1 + 6 + 1 + 7 + 2);
        QCOMPARE(ExplorerSelectionSize(selectionOfSize(QStringLiteral("/music"), 30000)), 30000);
        QCOMPARE(ExplorerSelectionSize(selectionOfSize(QStringLiteral("/music"), 30001)), 30001);
    }

    void addButtonAddsTheChosenFiles()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        harness.dialogs.nextFiles = {QStringLiteral("/a.flac"), QStringLiteral("/b.flac")};
        form.PushButton5_Click();
        QCOMPARE(harness.dialogs.titles,
                 QStringList{
                     QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files")});
        QCOMPARE(harness.dialogs.filters, QStringList{QStringLiteral("FLAC Files (*.flac)")});
        QCOMPARE(listTexts(form),
                 (QStringList{QStringLiteral("/a.flac"), QStringLiteral("/b.flac")}));

        // A name typed into the dialog arrives as typed, existing or not; no duplicate check.
        harness.dialogs.nextFiles = {QStringLiteral("/nowhere/typed.flac")};
        form.PushButton5_Click();
        harness.dialogs.nextFiles = {QStringLiteral("/a.flac")};
        form.PushButton5_Click();
        QCOMPARE(listTexts(form).mid(2),
                 (QStringList{QStringLiteral("/nowhere/typed.flac"), QStringLiteral("/a.flac")}));
        QVERIFY(harness.messages.shown.isEmpty());
    }

    void cancelledDialogChangesNothing()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.playlist().Add(QStringLiteral("/kept.flac"));
        form.PushButton5_Click();
        QCOMPARE(listTexts(form), QStringList{QStringLiteral("/kept.flac")});
        QVERIFY(harness.messages.shown.isEmpty());
    }

    void selectionBeyondTheBufferIsRefusedWithTheTwoLineMessage_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("exactly 30000") << 30000 << true;
        QTest::newRow("30001") << 30001 << false;
        QTest::newRow("far beyond") << 90000 << false;
    }

    void selectionBeyondTheBufferIsRefusedWithTheTwoLineMessage()
    {
        QFETCH(int, size);
        QFETCH(bool, fits);
        FormHarness harness;
        Form1 &form = harness.form();
        harness.dialogs.nextFiles = selectionOfSize(QStringLiteral("/music"), size);
        form.PushButton5_Click();
        if (fits) {
            QVERIFY(harness.messages.shown.isEmpty());
            QCOMPARE(form.ListView1->ListItems().Count(), harness.dialogs.nextFiles.size());
            return;
        }
        QCOMPARE(form.ListView1->ListItems().Count(), 0);
        QCOMPARE(harness.messages.shown.size(), 1);
        const MessageRequest &box = harness.messages.shown.first();
        QCOMPARE(box.text, QStringLiteral("You've selected too many files to add.\r\rPlease try "
                                          "adding via the \"Add All\" button."));
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.icon, MessageIcon::None);
    }

    void dragOverAcceptsLocalFileListsOnly_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one local file")
            << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/m/a.mp3"))} << QString() << true;
        QTest::newRow("files and a folder")
            << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/m/a.flac")),
                           QUrl::fromLocalFile(QStringLiteral("/m/sub"))}
            << QString() << true;
        QTest::newRow("plain text") << QList<QUrl>{} << QStringLiteral("/m/a.flac") << false;
        QTest::newRow("web address")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.com/a.flac"))} << QString()
            << false;
        QTest::newRow("local and web")
            << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/m/a.flac")),
                           QUrl(QStringLiteral("https://example.com/b.flac"))}
            << QString() << false;
    }

    void dragOverAcceptsLocalFileListsOnly()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        FormHarness harness;
        QMimeData data;
        if (!urls.isEmpty()) {
            data.setUrls(urls);
        }
        if (!text.isEmpty()) {
            data.setText(text);
        }
        QCOMPARE(listTakesDrag(harness.form(), &data), accepted);
    }

    void droppedUrlThatIsNotUtf8IsLeftOut()
    {
        const auto data = uriList({QUrl::fromLocalFile(QStringLiteral("/m/good.flac")),
                                   QUrl(QStringLiteral("file:///m/bad%FF%FE.flac")),
                                   QUrl::fromLocalFile(QStringLiteral("/m/caf\u00e9.flac"))});
        QCOMPARE(
            LocalPathsFromMime(data.get()),
            (QStringList{QStringLiteral("/m/good.flac"), QStringLiteral("/m/caf\u00e9.flac")}));
    }

    // A dropped URL whose path cannot be a track of the list is left out, as the desktop's
    // controls and a second start leave it out; the others of the drop still arrive.
    void droppedUrlThatCannotBeATrackIsLeftOut_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("relative") << "file:t3.flac";
        QTest::newRow("NUL, then a way to another file") << "file:///m/t3.flac%00/../../../t6.flac";
        QTest::newRow("control character") << "file:///m/a%0Db.flac";
        QTest::newRow("longer than a path can be")
            << QStringLiteral("file:///m/") + QString(5000, QLatin1Char('a'));
        QTest::newRow("another machine") << "file://elsewhere/m/a.flac";
    }

    void droppedUrlThatCannotBeATrackIsLeftOut()
    {
        QFETCH(QString, url);
        const auto data = uriList(
            {QUrl(url, QUrl::StrictMode), QUrl::fromLocalFile(QStringLiteral("/m/good.flac"))});
        QCOMPARE(LocalPathsFromMime(data.get()), QStringList{QStringLiteral("/m/good.flac")});
    }

    // A path holding the stored list's separator would come back after a restart split in two.
    void droppedPathWithTheListSeparatorIsLeftOut()
    {
        const auto data =
            uriList({QUrl::fromLocalFile(QStringLiteral("/m/a||MySeparator12||b.flac")),
                     QUrl::fromLocalFile(QStringLiteral("/m/good.flac")),
                     QUrl::fromLocalFile(QStringLiteral("/m/x||MySeparator12||/"))});
        QCOMPARE(LocalPathsFromMime(data.get()), QStringList{QStringLiteral("/m/good.flac")});
    }

    void chosenNameWithTheListSeparatorIsLeftOut_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("one file") << QStringList{QStringLiteral("/m/a||MySeparator12||b.flac")}
                                  << QStringList();
        QTest::newRow("among others")
            << QStringList{QStringLiteral("/m/a.flac"), QStringLiteral("/m/||MySeparator12||.flac"),
                           QStringLiteral("/m/c.flac")}
            << QStringList{QStringLiteral("/m/a.flac"), QStringLiteral("/m/c.flac")};
        QTest::newRow("in the folder's name")
            << QStringList{QStringLiteral("/x||MySeparator12||y/a.flac"),
                           QStringLiteral("/x||MySeparator12||y/b.flac")}
            << QStringList();
    }

    void chosenNameWithTheListSeparatorIsLeftOut()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);
        FormHarness harness;
        Form1 &form = harness.form();
        harness.dialogs.nextFiles = chosen;
        form.PushButton5_Click();
        QCOMPARE(listTexts(form), added);
        QVERIFY(harness.messages.shown.isEmpty());
    }

    void dropAddsFilesUnchangedAndScansFoldersForEveryFile()
    {
        QTemporaryDir temp;
        const QString one = temp.filePath(QStringLiteral("one"));
        const QString two = temp.filePath(QStringLiteral("two"));
        QDir().mkpath(one + QStringLiteral("/deeper"));
        QDir().mkpath(two);
        touch(one + QStringLiteral("/song.mp3"));
        touch(one + QStringLiteral("/~skip.flac"));
        touch(one + QStringLiteral("/.hidden"));
        touch(one + QStringLiteral("/deeper/cover.jpg"));
        touch(two + QStringLiteral("/track.flac"));
        FormHarness harness;
        Form1 &form = harness.form();
        dropOnList(form, {QStringLiteral("/missing/loose.mp3"), one, two,
                          QStringLiteral("/missing/loose.mp3")});
        QCOMPARE(listTexts(form), (QStringList{QStringLiteral("/missing/loose.mp3"),
                                               one + QStringLiteral("/song.mp3"),
                                               one + QStringLiteral("/deeper/cover.jpg"),
                                               two + QStringLiteral("/track.flac"),
                                               QStringLiteral("/missing/loose.mp3")}));
        // A drop shows no busy pointer, so "Clear List" is not refused after it either.
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    }

    void dropEventOnTheListAddsThePaths()
    {
        QTemporaryDir temp;
        touch(temp.filePath(QStringLiteral("x.flac")));
        FormHarness harness;
        Form1 &form = harness.form();
        form.show();
        const auto data = uriList({QUrl::fromLocalFile(temp.filePath(QStringLiteral("x.flac")))});
        QWidget *viewport = form.ListView1->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QTRY_COMPARE_WITH_TIMEOUT(listTexts(form),
                                  QStringList{temp.filePath(QStringLiteral("x.flac"))}, 5000);

        QMimeData text;
        text.setText(QStringLiteral("just words"));
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton,
                                Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &refused);
        QVERIFY(!refused.isAccepted());
        QCOMPARE(refused.dropAction(), Qt::IgnoreAction);
    }

    void clearListEmptiesTheListUnlessTheFolderScanRuns()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.playlist().AddAll({QStringLiteral("/a.flac"), QStringLiteral("/b.flac")});
        form.transport().setPickedFromList(true);
        form.transport().setPickedIndex(2);
        form.setMousePointer(Form1::Pointer::Busy);
        form.PushButton11_Click();
        QCOMPARE(form.ListView1->ListItems().Count(), 2);
        form.setMousePointer(Form1::Pointer::Default);
        form.PushButton11_Click();
        QCOMPARE(form.ListView1->ListItems().Count(), 0);
        QVERIFY(form.transport().PickedFromList());
        QCOMPARE(form.transport().PickedIndex(), 2);
        QVERIFY(harness.messages.shown.isEmpty());
    }
};

QTEST_MAIN(AddingTest)
#include "tst_adding.moc"
