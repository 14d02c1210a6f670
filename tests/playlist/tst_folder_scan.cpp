// The folder scan: breadth-first order, folder and file filters, link loops, odd names, pipes,
// refused folders, and the folder button around it.
#include "app/settings_store.h"
#include "playlist/add_folder.h"
#include "support/fakes.h"
#include "support/form_harness.h"
#include "support/unprivileged_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace AddFolder;

namespace {

const QString helperFlag = QStringLiteral("--scan-for-test");
// The same scan in one pass, as the folder button runs it.
const QString treeHelperFlag = QStringLiteral("--scan-tree-for-test");

void touch(const QString &path, const QByteArray &content = "fLaC")
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

void makeFolder(const QString &path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

void touchBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

// Removes a tree by its bytes: names that are not UTF-8 are out of reach of QDir.
void removeTree(const QString &root)
{
    ::nftw(
        QFile::encodeName(root).constData(),
        [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Sub-folders of a folder in the file system's own order (the order the scan meets them).
QStringList subFoldersInListingOrder(const QString &folder, const QStringList &among)
{
    QStringList order;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (among.contains(name)) {
            order.append(name);
        }
    }
    return order;
}

// Runs a scan with hooks that collect the added paths and let events run at every turn.
struct CollectingScan {
    FakeMessageBoxes messages;
    QStringList added;
    // The number of entries added when each turn of the message loop came.
    QList<qsizetype> addedAtTurns;

    ScanHooks hooks()
    {
        ScanHooks result;
        result.messages = &messages;
        result.letMessagesRun = [this] {
            addedAtTurns.append(added.size());
            QCoreApplication::processEvents();
        };
        result.addEntries = [this](const QStringList &paths) { added.append(paths); };
        return result;
    }

    void scan(const QString &folder, const QString &pattern = QStringLiteral("*.flac"))
    {
        ScanFolderTree(folder, pattern, hooks());
    }
};

// The folder part of each added path, in order, with repeats of one folder folded.
QStringList folderRuns(const QStringList &paths)
{
    QStringList runs;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).path();
        if (runs.isEmpty() || runs.last() != folder) {
            runs.append(folder);
        }
    }
    return runs;
}

// The paths the two steps add, one after the other: every folder of the tree, then the files of
// each.
QStringList addedByTheTwoSteps(const QString &folder)
{
    CollectingScan collect;
    FolderScan scan(collect.hooks());
    FolderList list{folder + QLatin1Char('/')};
    scan.GetSubDirectories2016(list, true);
    scan.AddFolderFiles(list, QStringLiteral("*.flac"));
    return collect.added;
}

// The added paths that a run of this program as an ordinary user printed.
QStringList filesPrinted(const QStringList &lines)
{
    QStringList files;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("file "))) {
            files.append(line.mid(5));
        }
    }
    return files;
}

QStringList namesIn(const QStringList &paths, const QString &folder)
{
    QStringList names;
    for (const QString &path : paths) {
        if (QFileInfo(path).path() == folder) {
            names.append(QFileInfo(path).fileName());
        }
    }
    names.sort();
    return names;
}

} // namespace

class FolderScanTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;
    QString a_;

private Q_SLOTS:
    // A holds B and C, B holds D; every folder holds FLAC files and some that are left out.
    void init()
    {
        QVERIFY(temp_.isValid());
        a_ = temp_.filePath(QStringLiteral("A"));
        makeFolder(a_ + QStringLiteral("/B/D"));
        makeFolder(a_ + QStringLiteral("/C"));
        touch(a_ + QStringLiteral("/a1.flac"));
        touch(a_ + QStringLiteral("/LOUD.FLAC"));
        touch(a_ + QStringLiteral("/~lock.flac"));
        touch(a_ + QStringLiteral("/notes.txt"));
        touch(a_ + QStringLiteral("/.hidden-writable.flac"));
        touch(a_ + QStringLiteral("/.hidden-readonly.flac"));
        QVERIFY(QFile::setPermissions(a_ + QStringLiteral("/.hidden-readonly.flac"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        touch(a_ + QStringLiteral("/B/b1.flac"));
        touch(a_ + QStringLiteral("/B/b2.flac"));
        touch(a_ + QStringLiteral("/C/c1.flac"));
        touch(a_ + QStringLiteral("/B/D/d1.flac"));
    }

    void cleanup() { removeTree(a_); }

    void addsFolderTreeBreadthFirstWithFileFilters()
    {
        CollectingScan scan;
        scan.scan(a_);

        const QStringList bc =
            subFoldersInListingOrder(a_, {QStringLiteral("B"), QStringLiteral("C")});
        QStringList expectedRuns{a_};
        for (const QString &name : bc) {
            expectedRuns.append(a_ + QLatin1Char('/') + name);
        }
        expectedRuns.append(a_ + QStringLiteral("/B/D"));
        QCOMPARE(folderRuns(scan.added), expectedRuns);

        QCOMPARE(namesIn(scan.added, a_),
                 (QStringList{QStringLiteral(".hidden-readonly.flac"), QStringLiteral("LOUD.FLAC"),
                              QStringLiteral("a1.flac")}));
        QCOMPARE(namesIn(scan.added, a_ + QStringLiteral("/B")),
                 (QStringList{QStringLiteral("b1.flac"), QStringLiteral("b2.flac")}));
        QCOMPARE(scan.added.size(), 7);
        QVERIFY(scan.messages.shown.isEmpty());
    }

    void getSubDirectoriesListsEveryLevelAfterTheOneAbove()
    {
        FakeMessageBoxes messages;
        FolderScan scan({&messages, {}, {}, {}});
        FolderList list{a_ + QLatin1Char('/')};
        scan.GetSubDirectories2016(list, true);
        QStringList expected{a_ + QLatin1Char('/')};
        for (const QString &name :
             subFoldersInListingOrder(a_, {QStringLiteral("B"), QStringLiteral("C")})) {
            expected.append(a_ + QLatin1Char('/') + name + QLatin1Char('/'));
        }
        expected.append(a_ + QStringLiteral("/B/D/"));
        QCOMPARE(list, expected);
    }

    void withoutRecursionOnlyOneLevelIsAdded()
    {
        FakeMessageBoxes messages;
        FolderScan scan({&messages, {}, {}, {}});
        FolderList list{a_ + QLatin1Char('/')};
        scan.GetSubDirectories2016(list, false);
        QCOMPARE(list.size(), 3);
        QVERIFY(!list.contains(a_ + QStringLiteral("/B/D/")));
    }

    void linkLoopAddsEveryFileOnce()
    {
        QVERIFY(QFile::link(a_, a_ + QStringLiteral("/B/D/back-to-top")));
        QVERIFY(QFile::link(QStringLiteral(".."), a_ + QStringLiteral("/C/up")));
        CollectingScan scan;
        scan.scan(a_);
        QCOMPARE(scan.added.size(), 7);
        QCOMPARE(QSet<QString>(scan.added.begin(), scan.added.end()).size(), 7);
    }

    void symlinkedFolderIsScannedOnceUnderItsLinkName()
    {
        QTemporaryDir elsewhere;
        makeFolder(elsewhere.filePath(QStringLiteral("E")));
        touch(elsewhere.filePath(QStringLiteral("E/e1.flac")));
        QVERIFY(
            QFile::link(elsewhere.filePath(QStringLiteral("E")), a_ + QStringLiteral("/C/linked")));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("E")),
                            a_ + QStringLiteral("/B/D/again")));
        CollectingScan scan;
        scan.scan(a_);
        QCOMPARE(scan.added.size(), 8);
        QVERIFY(scan.added.contains(a_ + QStringLiteral("/C/linked/e1.flac")));
    }

    void unusableFolderNamesAreSkippedWithTheirSubtree_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("control character") << QByteArray("bad\x01name");
        QTest::newRow("delete") << QByteArray("bad\x7fname");
        QTest::newRow("C1 control") << QByteArray("bad\xc2\x85name");
        QTest::newRow("question mark") << QByteArray("what?");
        QTest::newRow("not UTF-8") << QByteArray("bad\xff\xfename");
        QTest::newRow("the stored list's separator") << QByteArray("a||MySeparator12||b");
    }

    void unusableFolderNamesAreSkippedWithTheirSubtree()
    {
        QFETCH(QByteArray, name);
        const QByteArray folder = QFile::encodeName(a_) + '/' + name;
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        QVERIFY(::mkdir((folder + "/deeper").constData(), 0755) == 0);
        touchBytes(folder + "/inside.flac");
        touchBytes(folder + "/deeper/further.flac");
        CollectingScan scan;
        scan.scan(a_);
        QCOMPARE(scan.added.size(), 7);
        for (const QString &path : std::as_const(scan.added)) {
            QVERIFY2(!path.contains(QStringLiteral("inside")) &&
                         !path.contains(QStringLiteral("further")),
                     qPrintable(path));
        }
    }

    void fileNameThatIsNotUtf8IsLeftOutAndTheRestAdded()
    {
        touchBytes(QFile::encodeName(a_) + "/broken\xff\xfe.flac");
        touchBytes(QFile::encodeName(a_) + "/B/also\xc3(.flac");
        CollectingScan scan;
        scan.scan(a_);
        QCOMPARE(scan.added.size(), 7);
        for (const QString &path : std::as_const(scan.added)) {
            QVERIFY(!path.contains(QChar::ReplacementCharacter));
            QVERIFY(QFileInfo::exists(path));
        }
    }

    // Such a name would come back from the stored list as two bogus entries.
    void fileNameWithTheListSeparatorIsLeftOutAndTheRestAdded()
    {
        touch(a_ + QStringLiteral("/a||MySeparator12||b.flac"));
        touch(a_ + QStringLiteral("/B/||MySeparator12||.flac"));
        CollectingScan scan;
        scan.scan(a_);
        QCOMPARE(scan.added.size(), 7);
        for (const QString &path : std::as_const(scan.added)) {
            QVERIFY2(!path.contains(QStringLiteral("MySeparator12")), qPrintable(path));
        }
        QVERIFY(!ListFiles(a_, QStringLiteral("*.flac"))
                     .contains(QStringLiteral("a||MySeparator12||b.flac")));
    }

    void chosenFolderWithTheListSeparatorAddsNothing()
    {
        const QString chosen = temp_.filePath(QStringLiteral("x||MySeparator12||y"));
        makeFolder(chosen + QStringLiteral("/deeper"));
        touch(chosen + QStringLiteral("/top.flac"));
        touch(chosen + QStringLiteral("/deeper/below.flac"));
        CollectingScan scan;
        scan.scan(chosen);
        QCOMPARE(scan.added, QStringList());
        QVERIFY(scan.messages.shown.isEmpty());
        removeTree(chosen);
    }

    void pipesDevicesAndFoldersNamedLikeTracksNeverBlockOrArrive()
    {
        QVERIFY(::mkfifo(QFile::encodeName(a_ + QStringLiteral("/pipe.flac")).constData(), 0644) ==
                0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), a_ + QStringLiteral("/device.flac")));
        QVERIFY(QFile::link(QStringLiteral("nowhere.flac"), a_ + QStringLiteral("/dangling.flac")));
        makeFolder(a_ + QStringLiteral("/folder.flac"));
        CollectingScan scan;
        scan.scan(a_, QStringLiteral("*.*"));
        for (const QString &path : std::as_const(scan.added)) {
            QVERIFY2(QFileInfo(path).isFile() && !path.endsWith(QStringLiteral("device.flac")),
                     qPrintable(path));
            QVERIFY(!path.contains(QStringLiteral("pipe")));
        }
        // a1, LOUD, notes.txt, the read-only hidden file, b1, b2, c1, d1.
        QCOMPARE(scan.added.size(), 8);
    }

    void symlinkToAFileIsAdded()
    {
        QVERIFY(
            QFile::link(a_ + QStringLiteral("/a1.flac"), a_ + QStringLiteral("/C/shortcut.flac")));
        CollectingScan scan;
        scan.scan(a_);
        QVERIFY(scan.added.contains(a_ + QStringLiteral("/C/shortcut.flac")));
    }

    void refusedFolderDropsOutWithItsFilesAndTheScanGoesOn()
    {
        const QString refused = a_ + QStringLiteral("/B/R");
        makeFolder(refused + QStringLiteral("/inner"));
        touch(refused + QStringLiteral("/r1.flac"));
        touch(refused + QStringLiteral("/inner/r2.flac"));
        QVERIFY(
            QFile::setPermissions(refused, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QStringList added;
        FolderList folders;
        if (::geteuid() == 0) {
            // The administrator is never refused: run the scan as an ordinary user.
            const QStringList lines =
                RunTestProgramAsUnprivilegedUser(temp_.path(), {helperFlag, a_});
            for (const QString &line : lines) {
                if (line.startsWith(QStringLiteral("file "))) {
                    added.append(line.mid(5));
                } else if (line.startsWith(QStringLiteral("folder "))) {
                    folders.append(line.mid(7));
                }
            }
        } else {
            QVERIFY(QFile::setPermissions(refused, {}));
            FakeMessageBoxes messages;
            CollectingScan collect;
            FolderScan scan(collect.hooks());
            folders.append(a_ + QLatin1Char('/'));
            scan.GetSubDirectories2016(folders, true);
            scan.AddFolderFiles(folders, QStringLiteral("*.flac"));
            added = collect.added;
            QVERIFY(QFile::setPermissions(refused,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QCOMPARE(folders.size(), 4);
        QVERIFY(!folders.contains(refused + QLatin1Char('/')));
        QVERIFY(folders.contains(a_ + QStringLiteral("/B/D/")));
        QCOMPARE(added.size(), 7);
        QVERIFY(added.contains(a_ + QStringLiteral("/B/D/d1.flac")));
        QVERIFY(added.contains(a_ + QStringLiteral("/C/c1.flac")));
        for (const QString &path : std::as_const(added)) {
            QVERIFY(!path.contains(QStringLiteral("/R/")));
        }
    }

    // A folder that may be listed but not entered (read permission without search) names
    // files that cannot be opened: none of them is added, and the scan goes on.
    void filesOfAFolderThatCannotBeEnteredAreLeftOut()
    {
        const QString closed = a_ + QStringLiteral("/C/closed");
        makeFolder(closed);
        touch(closed + QStringLiteral("/x1.flac"));
        QStringList added;
        if (::geteuid() == 0) {
            // The administrator enters every folder: run the scan as an ordinary user.
            QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther));
            for (const QString &line :
                 RunTestProgramAsUnprivilegedUser(temp_.path(), {helperFlag, a_})) {
                if (line.startsWith(QStringLiteral("file "))) {
                    added.append(line.mid(5));
                }
            }
        } else {
            QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner));
            CollectingScan scan;
            scan.scan(a_);
            added = scan.added;
            QCOMPARE(ListFiles(closed, QStringLiteral("*.flac")), QStringList());
        }
        QVERIFY(
            QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY2(!added.contains(closed + QStringLiteral("/x1.flac")),
                 qPrintable(added.join(u' ')));
        QVERIFY(added.contains(a_ + QStringLiteral("/C/c1.flac")));
        QCOMPARE(added.size(), 7);
    }

    // The scan reads each folder once, for its sub-folders and its files together: the list it
    // gives is, entry for entry and in order, the one of the two steps (all folders, then the
    // files of each).
    void oneReadingOfEachFolderAddsWhatTheTwoStepsAdd_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::newRow("folders over three levels") << QString();
        QTest::newRow("a link loop and a folder linked twice") << QStringLiteral("links");
        QTest::newRow("a folder too long to enter, whose own files count")
            << QStringLiteral("long");
        QTest::newRow("many folders and files") << QStringLiteral("wide");
    }

    void oneReadingOfEachFolderAddsWhatTheTwoStepsAdd()
    {
        QFETCH(QString, tree);
        QTemporaryDir elsewhere;
        if (tree == QStringLiteral("links")) {
            QVERIFY(QFile::link(a_, a_ + QStringLiteral("/B/D/back-to-top")));
            makeFolder(elsewhere.filePath(QStringLiteral("E")));
            touch(elsewhere.filePath(QStringLiteral("E/e1.flac")));
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("E")),
                                a_ + QStringLiteral("/C/linked")));
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("E")),
                                a_ + QStringLiteral("/B/D/again")));
            QVERIFY(QFile::link(a_ + QStringLiteral("/a1.flac"), a_ + QStringLiteral("/C/s.flac")));
        } else if (tree == QStringLiteral("long")) {
            const QString longer = a_ + QStringLiteral("/B/") + QString(240, QLatin1Char('x'));
            QVERIFY(longer.size() + 1 >= longNameLimit);
            makeFolder(longer + QStringLiteral("/deeper"));
            touch(longer + QStringLiteral("/kept.flac"));
            touch(longer + QStringLiteral("/deeper/not-entered.flac"));
        } else if (tree == QStringLiteral("wide")) {
            for (int folder = 0; folder < 30; ++folder) {
                const QString path = a_ + QStringLiteral("/C/%1/inner").arg(folder);
                makeFolder(path);
                for (int file = 0; file < 5; ++file) {
                    touch(QStringLiteral("%1/%2.flac").arg(path).arg(file));
                    touch(QStringLiteral("%1/../%2.flac").arg(path).arg(file));
                }
            }
        }
        const QStringList expected = addedByTheTwoSteps(a_);
        if (tree == QStringLiteral("long")) {
            QVERIFY(expected.contains(a_ + QStringLiteral("/B/") + QString(240, QLatin1Char('x')) +
                                      QStringLiteral("/kept.flac")));
        }
        CollectingScan scan;
        scan.scan(a_);
        QCOMPARE(scan.added, expected);
        QVERIFY(scan.messages.shown.isEmpty());
    }

    // Past a refused folder and one that may be listed but not entered, the one pass still
    // gives what the two steps give.
    void oneReadingOfEachFolderAddsWhatTheTwoStepsAddPastRefusedFolders()
    {
        const QString refused = a_ + QStringLiteral("/B/R");
        const QString closed = a_ + QStringLiteral("/C/closed");
        makeFolder(refused + QStringLiteral("/inner"));
        makeFolder(closed);
        touch(refused + QStringLiteral("/r1.flac"));
        touch(refused + QStringLiteral("/inner/r2.flac"));
        touch(closed + QStringLiteral("/x1.flac"));
        QStringList twoSteps;
        QStringList onePass;
        if (::geteuid() == 0) {
            // The administrator is never refused: run the scans as an ordinary user.
            QVERIFY(QFile::setPermissions(refused,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther));
            twoSteps =
                filesPrinted(RunTestProgramAsUnprivilegedUser(temp_.path(), {helperFlag, a_}));
            onePass =
                filesPrinted(RunTestProgramAsUnprivilegedUser(temp_.path(), {treeHelperFlag, a_}));
        } else {
            QVERIFY(QFile::setPermissions(refused, {}));
            QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner));
            twoSteps = addedByTheTwoSteps(a_);
            CollectingScan scan;
            scan.scan(a_);
            onePass = scan.added;
        }
        for (const QString &folder : {refused, closed}) {
            QVERIFY(QFile::setPermissions(folder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QCOMPARE(onePass.size(), 7);
        QCOMPARE(onePass, twoSteps);
    }

    // The files of the chosen folder reach the list before its sub-folders are read: a folder
    // made at the turn that shows the first entries is still found.
    void theListFillsBeforeTheSubFoldersAreRead()
    {
        CollectingScan scan;
        ScanHooks hooks = scan.hooks();
        bool made = false;
        hooks.letMessagesRun = [&] {
            if (!made && !scan.added.isEmpty()) {
                made = true;
                makeFolder(a_ + QStringLiteral("/C/late"));
                touch(a_ + QStringLiteral("/C/late/l1.flac"));
            }
        };
        ScanFolderTree(a_, QStringLiteral("*.flac"), hooks);
        QVERIFY(made);
        QVERIFY2(scan.added.contains(a_ + QStringLiteral("/C/late/l1.flac")),
                 qPrintable(scan.added.join(u' ')));
    }

    // Every insert makes the list lay out all its rows again, so the found files are handed
    // over a few times a second (the first ones at once), not after every folder.
    void foundFilesReachTheListAFewTimesASecond()
    {
        for (int folder = 0; folder < 200; ++folder) {
            const QString path = a_ + QStringLiteral("/C/%1").arg(folder);
            makeFolder(path);
            touch(path + QStringLiteral("/track.flac"));
        }
        CollectingScan scan;
        ScanHooks hooks = scan.hooks();
        int handOvers = 0;
        hooks.addEntries = [&](const QStringList &paths) {
            ++handOvers;
            scan.added.append(paths);
        };
        QElapsedTimer clock;
        clock.start();
        ScanFolderTree(a_, QStringLiteral("*.flac"), hooks);
        const qint64 elapsedMs = clock.elapsed();
        QCOMPARE(scan.added.size(), 207);
        // One at once, one for every tenth of a second the scan took, and the rest at the end.
        QVERIFY2(
            handOvers <= 2 + elapsedMs / 100,
            qPrintable(QStringLiteral("%1 hand-overs in %2 ms").arg(handOvers).arg(elapsedMs)));
    }

    // The list keeps every added path for as long as it holds the entry: a path holds its
    // characters and no room for more.
    void addedPathsHoldNoRoomBeyondTheirText()
    {
        CollectingScan scan;
        scan.scan(a_);
        QCOMPARE(scan.added.size(), 7);
        for (const QString &path : std::as_const(scan.added)) {
            QVERIFY2(path.capacity() == path.size(),
                     qPrintable(QStringLiteral("%1: %2 characters, room for %3")
                                    .arg(path)
                                    .arg(path.size())
                                    .arg(path.capacity())));
        }
    }

    void eventsRunDuringTheScanAndTheListFillsFolderByFolder()
    {
        bool timerRan = false;
        qsizetype addedWhenTimerRan = -1;
        CollectingScan scan;
        QTimer::singleShot(0, this, [&] {
            timerRan = true;
            addedWhenTimerRan = scan.added.size();
        });
        scan.scan(a_);
        QVERIFY(timerRan);
        QCOMPARE(addedWhenTimerRan, 0);
        // The message loop ran between folders while the list was partly filled.
        bool partly = false;
        for (const qsizetype count : std::as_const(scan.addedAtTurns)) {
            partly = partly || (count > 0 && count < scan.added.size());
        }
        QVERIFY(partly);
    }

    // Asked to stop at a turn of the message loop, the scan adds nothing more and lets no more
    // messages run; what it added before is the start of the whole scan.
    void stopRequestEndsTheScanAtThatTurn_data()
    {
        QTest::addColumn<int>("stopAtTurn");
        QTest::newRow("first turn, while folders are listed") << 1;
        QTest::newRow("a middle turn") << -2;
        QTest::newRow("last turn") << -1;
    }

    void stopRequestEndsTheScanAtThatTurn()
    {
        QFETCH(int, stopAtTurn);
        CollectingScan whole;
        whole.scan(a_);
        const qsizetype turns = whole.addedAtTurns.size();
        QVERIFY(turns > 3);
        const qsizetype stopAt = stopAtTurn == -2 ? turns / 2 : stopAtTurn == -1 ? turns : 1;

        CollectingScan stopped;
        ScanHooks hooks = stopped.hooks();
        qsizetype addedAtStop = -1;
        hooks.stopRequested = [&] {
            if (stopped.addedAtTurns.size() < stopAt) {
                return false;
            }
            if (addedAtStop < 0) {
                addedAtStop = stopped.added.size();
            }
            return true;
        };
        ScanFolderTree(a_, QStringLiteral("*.flac"), hooks);
        QCOMPARE(stopped.addedAtTurns.size(), stopAt);
        QCOMPARE(stopped.added.size(), addedAtStop);
        QCOMPARE(stopped.added, whole.added.mid(0, addedAtStop));
    }

    // Closed while the folder button's scan runs, the window ends the program at the scan's
    // next turn: the scan stops there and the list keeps what it had.
    void closingDuringTheFolderButtonScanStopsIt()
    {
        FormHarness harness;
        harness.dialogs.nextFolder = a_;
        Form1 &form = harness.form();
        form.Form_Load();
        form.playlist().Add(QStringLiteral("/music/kept.flac"));
        QTimer::singleShot(0, &form, [&form] { form.close(); });
        form.PushButton2_Click();
        QVERIFY(form.Ended());
        QCOMPARE(form.ListView1->Texts(), QStringList{QStringLiteral("/music/kept.flac")});
        QCOMPARE(harness.storedListText(), QStringLiteral("/music/kept.flac||MySeparator12||"));
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    }

    void trailingSeparatorOnTheChosenFolderStillGivesSingleSeparators()
    {
        // A folder chosen with a trailing separator (as a drop may give it) still adds paths
        // with single separators.
        CollectingScan scan;
        scan.scan(a_ + QLatin1Char('/'));
        QCOMPARE(scan.added.size(), 7);
        for (const QString &path : std::as_const(scan.added)) {
            QVERIFY2(!path.contains(QStringLiteral("//")), qPrintable(path));
        }
    }

    void isExistingFile_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("expected");
        QTest::newRow("regular file") << QStringLiteral("a1.flac") << true;
        QTest::newRow("read-only hidden file") << QStringLiteral(".hidden-readonly.flac") << true;
        QTest::newRow("folder") << QStringLiteral("B") << false;
        QTest::newRow("missing") << QStringLiteral("missing.flac") << false;
        QTest::newRow("empty text") << QString() << false;
        QTest::newRow("fifo") << QStringLiteral("fifo") << false;
        QTest::newRow("device") << QStringLiteral("/dev/null") << false;
    }

    void isExistingFile()
    {
        QFETCH(QString, relative);
        QFETCH(bool, expected);
        QVERIFY(::mkfifo(QFile::encodeName(a_ + QStringLiteral("/fifo")).constData(), 0644) == 0);
        const QString path = relative.isEmpty() || relative.startsWith(QLatin1Char('/'))
                                 ? relative
                                 : a_ + QLatin1Char('/') + relative;
        QCOMPARE(IsExistingFile(path), expected);
    }

    void listFilesKeepsExistingMatchingFilesOnly()
    {
        QVERIFY(::mkfifo(QFile::encodeName(a_ + QStringLiteral("/pipe.flac")).constData(), 0644) ==
                0);
        QStringList names = ListFiles(a_, QStringLiteral("*.flac"));
        names.sort();
        QCOMPARE(names,
                 (QStringList{QStringLiteral(".hidden-readonly.flac"),
                              QStringLiteral(".hidden-writable.flac"), QStringLiteral("LOUD.FLAC"),
                              QStringLiteral("a1.flac"), QStringLiteral("~lock.flac")}));
        QVERIFY(ListFiles(a_ + QStringLiteral("/missing"), QStringLiteral("*.*")).isEmpty());
        QCOMPARE(ListFiles(a_ + QStringLiteral("/B/"), QStringLiteral("*.*")).size(), 2);
    }

    void hasUnusableChars_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unusable");
        QTest::newRow("plain") << QStringLiteral("Music") << false;
        QTest::newRow("accents") << QStringLiteral("Größe café") << false;
        QTest::newRow("CJK") << QStringLiteral("音楽") << false;
        QTest::newRow("emoji pair") << QStringLiteral("mix \U0001F3B5") << false;
        QTest::newRow("no-break space 160") << QStringLiteral("a\u00a0b") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << true;
        QTest::newRow("code 31") << QStringLiteral("a\x1f") << true;
        QTest::newRow("code 127") << QStringLiteral("a\x7f") << true;
        QTest::newRow("code 133") << QStringLiteral("a\u0085") << true;
        QTest::newRow("code 159") << QStringLiteral("a\u009f") << true;
        QTest::newRow("question mark") << QStringLiteral("why?") << true;
        QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800)) << true;
        QTest::newRow("empty") << QString() << false;
    }

    void hasUnusableChars()
    {
        QFETCH(QString, name);
        QFETCH(bool, unusable);
        QCOMPARE(HasUnusableChars(name), unusable);
    }

    void matchesFilePattern_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("flac") << QStringLiteral("a.flac") << QStringLiteral("*.flac") << true;
        QTest::newRow("capitals") << QStringLiteral("A.FLAC") << QStringLiteral("*.flac") << true;
        QTest::newRow("mixed case") << QStringLiteral("x.FlAc") << QStringLiteral("*.flac") << true;
        QTest::newRow("other extension")
            << QStringLiteral("a.mp3") << QStringLiteral("*.flac") << false;
        QTest::newRow("flac inside")
            << QStringLiteral("a.flac.txt") << QStringLiteral("*.flac") << false;
        QTest::newRow("no dot") << QStringLiteral("flac") << QStringLiteral("*.flac") << false;
        QTest::newRow("only extension")
            << QStringLiteral(".flac") << QStringLiteral("*.flac") << true;
        QTest::newRow("all, no dot") << QStringLiteral("README") << QStringLiteral("*.*") << true;
        QTest::newRow("all") << QStringLiteral("a.mp3") << QStringLiteral("*.*") << true;
        QTest::newRow("question") << QStringLiteral("ab.flac") << QStringLiteral("?b.flac") << true;
        QTest::newRow("question short")
            << QStringLiteral("b.flac") << QStringLiteral("?b.flac") << false;
    }

    void matchesFilePattern()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchesFilePattern(name, pattern), matches);
    }

    void folderButtonScansTheChosenFolderWithTheBusyPointer()
    {
        FormHarness harness;
        harness.settings->write(keys::lastFolder, QStringLiteral("/srv/earlier"));
        harness.dialogs.nextFolder = a_;
        Form1 &form = harness.form();
        std::optional<Form1::Pointer> pointerDuringScan;
        int countWhenClearPressed = -1;
        QTimer::singleShot(0, &form, [&] {
            pointerDuringScan = form.MousePointer();
            form.PushButton11_Click();
            countWhenClearPressed = form.ListView1->ListItems().Count();
        });
        form.PushButton2_Click();

        QCOMPARE(harness.dialogs.titles, QStringList{QStringLiteral("Please select folder:")});
        QCOMPARE(harness.dialogs.startFolders, QStringList{QStringLiteral("/srv/earlier")});
        QCOMPARE(harness.reopenSettings()->read(keys::lastFolder), a_);
        QCOMPARE(AddFolder::BrowseStartFolder(), QStringLiteral("/srv/earlier"));
        QCOMPARE(pointerDuringScan, Form1::Pointer::Busy);
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
        QCOMPARE(form.ListView1->ListItems().Count(), 7);
        QVERIFY(countWhenClearPressed >= 0);
        QCOMPARE(form.ListView1->ListItems().Item(1).Text().section(QLatin1Char('/'), 0, -2), a_);
        QVERIFY(harness.messages.shown.isEmpty());
    }

    void cancelledFolderBrowserChangesNothing()
    {
        FormHarness harness;
        harness.settings->write(keys::lastFolder, QStringLiteral("/srv/earlier"));
        Form1 &form = harness.form();
        form.PushButton2_Click();
        QCOMPARE(harness.dialogs.titles.size(), 1);
        QCOMPARE(harness.reopenSettings()->read(keys::lastFolder), QStringLiteral("/srv/earlier"));
        QCOMPARE(form.ListView1->ListItems().Count(), 0);
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    }
};

// Besides the suite, the program scans a folder and prints the added paths (and, in two steps,
// the folders) when started with a scan flag: the suite runs it that way as an ordinary user.
int main(int argc, char **argv)
{
    const QString flag = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (flag == helperFlag || flag == treeHelperFlag) {
        QCoreApplication app(argc, argv);
        FakeMessageBoxes messages;
        ScanHooks hooks;
        hooks.messages = &messages;
        hooks.addEntries = [](const QStringList &paths) {
            for (const QString &path : paths) {
                std::fputs(("file " + path + QLatin1Char('\n')).toUtf8().constData(), stdout);
            }
        };
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (flag == treeHelperFlag) {
            ScanFolderTree(folder, QStringLiteral("*.flac"), hooks);
            return messages.shown.isEmpty() ? 0 : 1;
        }
        FolderScan scan(hooks);
        FolderList list{folder + QLatin1Char('/')};
        scan.GetSubDirectories2016(list, true);
        for (const QString &listed : std::as_const(list)) {
            std::fputs(("folder " + listed + QLatin1Char('\n')).toUtf8().constData(), stdout);
        }
        scan.AddFolderFiles(list, QStringLiteral("*.flac"));
        return messages.shown.isEmpty() ? 0 : 1;
    }
    QApplication app(argc, argv);
    FolderScanTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_folder_scan.moc"
