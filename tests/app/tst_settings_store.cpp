#include "app/settings_store.h"
#include "core/app_error.h"
#include "support/full_disk.h"
#include "support/special_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings path that cannot be written, even by root: its folder is a regular file.
// unblock() makes it an ordinary, writable folder again.
struct BlockedSettingsFolder {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("config"));

    BlockedSettingsFolder() { writeFile(folder, "a file where the folder should be"); }
    [[nodiscard]] QString path(const QString &name = QStringLiteral("Quennet.conf")) const
    {
        return folder + QLatin1Char('/') + name;
    }
    void unblock() const
    {
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
    }
};

QString problemText(const QString &which, const QString &path, const QString &problem)
{
    if (which == QStringLiteral("list")) {
        return QStringLiteral("The stored list \"%1\" %2. It is left as it is: the list starts "
                              "empty, and the list of this run is not stored over it.")
            .arg(path, problem);
    }
    return QStringLiteral("The settings file \"%1\" %2. It is left as it is: the settings start "
                          "from their defaults, and those of this run are not stored in it.")
        .arg(path, problem);
}

QString descriptionOf(const std::function<void()> &refused)
{
    try {
        refused();
    } catch (const AppError &error) {
        return error.description();
    }
    return QStringLiteral("(not refused)");
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentKeysGiveTheDefault()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("Quennet.conf")));
        QCOMPARE(store.read(keys::option1, QStringLiteral("1")), QStringLiteral("1"));
        QCOMPARE(store.read(keys::lastFolder), QString());
        QVERIFY(!store.containsList());
    }

    void roundTripReadByAFreshStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.conf"));
        const QString files =
            QStringLiteral("/m/a, b.flac||MySeparator12||@odd=;#[x]||MySeparator12||");
        {
            SettingsStore store(path);
            store.writeListText(files);
            store.write(keys::option1, QStringLiteral("0"));
            store.write(keys::option2, QStringLiteral("1"));
            store.write(keys::volumeLevel, QStringLiteral("73"));
            store.write(keys::lastFolder, QStringLiteral("/home/ü/Music"));
            store.write(keys::snapshot, QStringLiteral("\x01\x7f scrambled \"text\""));
            store.writeListText(QString()); // empty text: the key exists afterwards
            store.writeListText(files);
        }
        SettingsStore fresh(path);
        QCOMPARE(fresh.readList().entries, SplitStoredPlaylist(files));
        QCOMPARE(readFile(fresh.listFileName()), files.toUtf8());
        QCOMPARE(fresh.read(keys::option1), QStringLiteral("0"));
        QCOMPARE(fresh.read(keys::option2), QStringLiteral("1"));
        QCOMPARE(fresh.read(keys::volumeLevel), QStringLiteral("73"));
        QCOMPARE(fresh.read(keys::lastFolder), QStringLiteral("/home/ü/Music"));
        QCOMPARE(fresh.read(keys::snapshot), QStringLiteral("\x01\x7f scrambled \"text\""));
        // Written under the section, as the file on disk shows.
        QVERIFY(readFile(path).contains("[Brisvane%20Software]"));
    }

    void emptyTextIsStoredAsAKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.conf"));
        SettingsStore(path).writeListText(QString());
        SettingsStore fresh(path);
        QVERIFY(fresh.containsList());
        QCOMPARE(fresh.readList().entries, QStringList());
        QCOMPARE(readFile(fresh.listFileName()), QByteArray());
    }

    // As root a read-only folder does not refuse anything: a path below a regular file does.
    void refusedWriteThrowsEveryTime()
    {
        const BlockedSettingsFolder blocked;
        SettingsStore store(blocked.path());
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY_THROWS_EXCEPTION(AppError,
                                     store.write(keys::volumeLevel, QStringLiteral("40")));
        }
        // Reads still answer: with the value of this run, which waits for a write that succeeds.
        QCOMPARE(store.read(keys::volumeLevel, QStringLiteral("50")), QStringLiteral("40"));
        QVERIFY(!QFileInfo::exists(blocked.path()));
    }

    // One refusal does not taint later writes once the disk takes them again, and the refused
    // value goes to disk with the first write that succeeds.
    void writeAfterARefusalSucceeds()
    {
        const BlockedSettingsFolder blocked;
        const QString path = blocked.path();
        SettingsStore store(path);
        QVERIFY_THROWS_EXCEPTION(AppError, store.write(keys::option1, QStringLiteral("0")));

        blocked.unblock();
        store.write(keys::option2, QStringLiteral("1"));
        SettingsStore fresh(path);
        QCOMPARE(fresh.read(keys::option2), QStringLiteral("1"));
        QCOMPARE(fresh.read(keys::option1), QStringLiteral("0"));
    }

    // Storing the value the file holds already leaves the file alone; a new value rewrites it.
    void unchangedWriteLeavesTheFileAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.ini"));
        SettingsStore(path).write(keys::volumeLevel, QStringLiteral("50"));
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
        const auto stampFile = [&] {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        };
        stampFile();

        SettingsStore store(path);
        store.write(keys::volumeLevel, QStringLiteral("50"));
        QCOMPARE(QFileInfo(path).lastModified().toUTC(), longAgo);

        store.write(keys::volumeLevel, QStringLiteral("51"));
        QVERIFY(QFileInfo(path).lastModified().toUTC() != longAgo);
        QCOMPARE(SettingsStore(path).read(keys::volumeLevel), QStringLiteral("51"));
    }

    // A value the disk refused is written again when asked, also when it is the same value.
    void sameValueAfterARefusalIsWrittenAgain()
    {
        const BlockedSettingsFolder blocked;
        const QString path = blocked.path();
        SettingsStore store(path);
        QVERIFY_THROWS_EXCEPTION(AppError, store.write(keys::option1, QStringLiteral("0")));

        blocked.unblock();
        store.write(keys::option1, QStringLiteral("0"));
        QCOMPARE(SettingsStore(path).read(keys::option1), QStringLiteral("0"));
    }

    // A value that changes many times a second: the first write goes to disk at once, the
    // ones within the interval wait and the last of them is written at its end; a way out
    // writes what waits at once, after which a change is written at once again.
    void soonWritesWaitForTheEndOfTheirInterval()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.ini"));
        SettingsStore store(path);
        const auto onDisk = [&path] { return SettingsStore(path).read(keys::volumeLevel); };

        store.writeSoon(keys::volumeLevel, QStringLiteral("10"));
        QCOMPARE(onDisk(), QStringLiteral("10"));
        // The interval's end is told by the event loop: these wait, whatever the clock says.
        store.writeSoon(keys::volumeLevel, QStringLiteral("11"));
        store.writeSoon(keys::volumeLevel, QStringLiteral("12"));
        QCOMPARE(onDisk(), QStringLiteral("10"));
        QCOMPARE(store.read(keys::volumeLevel), QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(), QStringLiteral("12"), 5000);

        // That write started another interval.
        store.writeSoon(keys::volumeLevel, QStringLiteral("13"));
        QCOMPARE(onDisk(), QStringLiteral("12"));
        store.writeWaiting();
        QCOMPARE(onDisk(), QStringLiteral("13"));
        store.writeSoon(keys::volumeLevel, QStringLiteral("14"));
        QCOMPARE(onDisk(), QStringLiteral("14"));
    }

    // The slider's store goes on when the disk refuses: the refusal is logged, and the value
    // goes to disk with the first write that succeeds.
    void refusedSoonWriteIsLogged()
    {
        const BlockedSettingsFolder blocked;
        const QString path = blocked.path();
        SettingsStore store(path);
        const QRegularExpression refusal(QStringLiteral("^could not store \"Volume Level\" :"));
        QTest::ignoreMessage(QtWarningMsg, refusal);
        store.writeSoon(keys::volumeLevel, QStringLiteral("30"));
        store.writeSoon(keys::volumeLevel, QStringLiteral("31"));
        QTest::ignoreMessage(QtWarningMsg, refusal);
        store.writeWaiting();
        QCOMPARE(store.read(keys::volumeLevel), QStringLiteral("31"));

        blocked.unblock();
        store.write(keys::option1, QStringLiteral("1"));
        QCOMPARE(SettingsStore(path).read(keys::volumeLevel), QStringLiteral("31"));
    }

    void damagedFileStillStartsAndIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("unclosed section")
            << QByteArray("[Brisvane%20Software\nFiles=a||MySeparator12||\n");
        QTest::newRow("line without a key")
            << QByteArray("garbage line\n[Brisvane%20Software]\nOption1=0\n");
        QTest::newRow("binary noise") << QByteArray("\xff\xfe\x00\x01[\x80\x81]\n=\n=\x9c\n", 14);
        QTest::newRow("value of a foreign type")
            << QByteArray("[Brisvane%20Software]\nVolume%20Level=@Variant(\\0\\0\\0\\x7f)\n");
    }

    void damagedFileStillStartsAndIsReplaced()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.conf"));
        writeFile(path, content);

        SettingsStore store(path);
        // Every read answers (a value or the default); nothing throws.
        for (const QString &key :
             {keys::snapshot, keys::option1, keys::option2, keys::volumeLevel, keys::lastFolder}) {
            (void)store.read(key, QStringLiteral("default"));
        }
        (void)store.readList();
        store.write(keys::volumeLevel, QStringLiteral("61"));
        store.write(keys::option2, QStringLiteral("1"));

        SettingsStore fresh(path);
        QCOMPARE(fresh.read(keys::volumeLevel), QStringLiteral("61"));
        QCOMPARE(fresh.read(keys::option2), QStringLiteral("1"));
    }

    void damagedFileIsKeptBesideIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.conf"));
        const QByteArray damaged("[Brisvane%20Software\nFiles=a||MySeparator12||\n");
        writeFile(path, damaged);
        SettingsStore store(path);
        store.write(keys::option1, QStringLiteral("1"));
        QCOMPARE(readFile(path + QStringLiteral(".damaged")), damaged);
    }

    // A damaged file at load must not hide that a later write is refused.
    void refusalAfterADamagedLoadThrows()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Quennet.conf");
        writeFile(path, "[Brisvane%20Software\nFiles=a||MySeparator12||\n");
        SettingsStore store(path);

        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "now a file");
        QVERIFY_THROWS_EXCEPTION(AppError, store.write(keys::volumeLevel, QStringLiteral("20")));
        QVERIFY_THROWS_EXCEPTION(AppError, store.write(keys::volumeLevel, QStringLiteral("21")));
    }

    // A store on a full disk is refused as every refused store is, whether the disk refuses
    // the write or only the sync, and the file it was to replace keeps its bytes, with nothing
    // left beside it. Once there is room again, the refused value goes to disk with the next
    // store.
    void storeOnAFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<FullDisk::Refuses>("refuses");
        for (const char *which : {"list", "settings"}) {
            QTest::addRow("%s, the write refused", which)
                << QString::fromLatin1(which) << FullDisk::Refuses::Writes;
            QTest::addRow("%s, the sync refused", which)
                << QString::fromLatin1(which) << FullDisk::Refuses::Syncs;
        }
    }

    void storeOnAFullDiskKeepsTheOldFile()
    {
        QFETCH(QString, which);
        QFETCH(FullDisk::Refuses, refuses);
        FullDisk disk(refuses);
        if (!disk.mounted()) {
            QSKIP(qPrintable(disk.problem()));
        }
        const QString path = disk.filePath(QStringLiteral("Quennet.ini"));
        const QString list =
            QStringLiteral("/music/one.flac||MySeparator12||/music/two.flac||MySeparator12||");
        {
            SettingsStore store(path);
            store.writeListText(list);
            store.write(keys::option1, QStringLiteral("1"));
            store.write(keys::volumeLevel, QStringLiteral("50"));
        }
        const QString listPath = disk.filePath(QStringLiteral("Quennet-Files.txt"));
        const QByteArray iniBefore = readFile(path);
        const QByteArray listBefore = readFile(listPath);
        QVERIFY(iniBefore.contains("Volume%20Level=50"));
        QCOMPARE(listBefore, list.toUtf8());

        SettingsStore store(path);
        QVERIFY(disk.fill());
        const QString longer = list + QStringLiteral("/music/three.flac||MySeparator12||");
        const auto storeMore = [&] {
            if (which == QStringLiteral("list")) {
                store.writeListText(longer);
            } else {
                store.write(keys::volumeLevel, QStringLiteral("77"));
            }
        };
        QCOMPARE(descriptionOf(storeMore), errors::fileAccessError);
        QCOMPARE(readFile(path), iniBefore);
        QCOMPARE(readFile(listPath), listBefore);
        QCOMPARE(QDir(disk.path())
                     .entryList({QStringLiteral("Quennet*")},
                                QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("Quennet-Files.txt"), QStringLiteral("Quennet.ini")}));

        QVERIFY(disk.makeRoom());
        if (which == QStringLiteral("list")) {
            store.writeListText(longer);
            QCOMPARE(readFile(listPath), longer.toUtf8());
        } else {
            store.write(keys::option2, QStringLiteral("0"));
            QCOMPARE(SettingsStore(path).read(keys::volumeLevel), QStringLiteral("77"));
        }
    }

    // The list has a file of its own: other writes do not carry it along.
    void listLivesInItsOwnFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.ini"));
        const QString files = QStringLiteral("/m/ä.flac||MySeparator12||");
        SettingsStore store(path);
        store.writeListText(files);
        store.write(keys::volumeLevel, QStringLiteral("12"));
        QCOMPARE(store.listFileName(), dir.filePath(QStringLiteral("Quennet-Files.txt")));
        QCOMPARE(readFile(store.listFileName()), files.toUtf8());
        QVERIFY(!readFile(path).contains("Files"));
        QCOMPARE(SettingsStore(path).readList().entries, SplitStoredPlaylist(files));
    }

    // A list that an older store kept in the INI file is read and moved out of it.
    void listInTheIniFileIsMovedOut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.ini"));
        writeFile(path, "[Brisvane%20Software]\nFiles=/m/a.flac||MySeparator12||\nOption1=0\n");
        SettingsStore store(path);
        QCOMPARE(store.readList().entries, QStringList{QStringLiteral("/m/a.flac")});
        QCOMPARE(readFile(store.listFileName()), QByteArray("/m/a.flac||MySeparator12||"));
        QVERIFY(!readFile(path).contains("Files"));
        QCOMPARE(store.read(keys::option1), QStringLiteral("0"));
        QCOMPARE(SettingsStore(path).readList().entries, QStringList{QStringLiteral("/m/a.flac")});
    }

    void refusedListWriteThrowsEveryTime()
    {
        const BlockedSettingsFolder blocked;
        SettingsStore store(blocked.path(QStringLiteral("Quennet.ini")));
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY_THROWS_EXCEPTION(AppError,
                                     store.writeListText(QStringLiteral("a||MySeparator12||")));
        }
        QVERIFY(!store.containsList());
    }

    // Whatever stands at the store's paths instead of a regular file is never opened or
    // replaced: the store opens at once, tells what is wrong, and refuses to write there.
    void fileOfAnotherKindIsLeftAlone_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("kind");
        for (const char *which : {"list", "settings"}) {
            for (const char *kind : {"FIFO", "device", "folder"}) {
                QTest::addRow("%s: %s", which, kind)
                    << QString::fromLatin1(which) << QString::fromLatin1(kind);
            }
        }
    }

    void fileOfAnotherKindIsLeftAlone()
    {
        QFETCH(QString, which);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QTemporaryDir nodes;
        const QString iniPath = dir.filePath(QStringLiteral("Quennet.ini"));
        const QString listPath = dir.filePath(QStringLiteral("Quennet-Files.txt"));
        const QString path = which == QStringLiteral("list") ? listPath : iniPath;
        const QString node = PutOtherNodeAt(path, kind, nodes.path());
        if (node.isEmpty() && kind == QStringLiteral("device")) {
            QSKIP("device nodes cannot be made here; the system's own are not put at risk");
        }
        QVERIFY(!node.isEmpty());
        const NodeIdentity before = IdentityOf(node);
        const QString fifo = kind == QStringLiteral("FIFO") ? node : QString();

        std::unique_ptr<SettingsStore> store;
        QVERIFY(
            FinishesWithin(5000, fifo, [&] { store = std::make_unique<SettingsStore>(iniPath); }));
        const QString expected = problemText(which, path, QStringLiteral("is not a regular file"));
        if (which == QStringLiteral("list")) {
            QCOMPARE(store->settingsFileProblem(), QString());
            QString read;
            QVERIFY(FinishesWithin(
                5000, fifo, [&] { read = descriptionOf([&] { (void)store->readList(); }); }));
            QCOMPARE(read, expected);
            QVERIFY(store->containsList());
            QCOMPARE(descriptionOf([&] { store->writeListText(QStringLiteral("/m/a.flac")); }),
                     expected);
            // The other settings are stored as usual.
            store->write(keys::volumeLevel, QStringLiteral("30"));
            QCOMPARE(SettingsStore(iniPath).read(keys::volumeLevel), QStringLiteral("30"));
        } else {
            QCOMPARE(store->settingsFileProblem(), expected);
            QCOMPARE(store->read(keys::volumeLevel, QStringLiteral("50")), QStringLiteral("50"));
            QCOMPARE(descriptionOf([&] { store->write(keys::volumeLevel, QStringLiteral("30")); }),
                     expected);
            // The value of this run is kept for it.
            QCOMPARE(store->read(keys::volumeLevel, QStringLiteral("50")), QStringLiteral("30"));
            // The list has a file of its own, which is as usable as ever.
            store->writeListText(QStringLiteral("/m/a.flac||MySeparator12||"));
            QCOMPARE(readFile(listPath), QByteArray("/m/a.flac||MySeparator12||"));
        }
        store.reset();
        QVERIFY(IdentityOf(node) == before);
        if (node != path) {
            QCOMPARE(QFileInfo(path).symLinkTarget(), node);
        }
    }

    // A write killed between linking its temporary file and renaming it leaves that file
    // behind; the next start removes such files of its own, and nothing else.
    void staleTemporaryFilesAreRemoved()
    {
        QTemporaryDir dir;
        const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
        const auto put = [&](const QString &name, bool old) {
            const QString path = dir.filePath(name);
            writeFile(path, "/m/a.flac||MySeparator12||");
            if (old) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
            }
        };
        put(QStringLiteral("Quennet-Files.txt.aBcDeF"), true);
        put(QStringLiteral("Quennet.ini.XyZabc"), true);
        const QStringList kept{
            QStringLiteral("Quennet-Files.txt.QwErTy"), // fresh: a write may still be using it
            QStringLiteral("Quennet-Files.txt.backup"), // a copy someone made
            QStringLiteral("Quennet-Files.txt.Ab1dEf"), // not a name of the store's writes
            QStringLiteral("Quennet-Files.txt.GhIjKl"), // another user's
            QStringLiteral("Other-Files.txt.MnOpQr"),   // not the store's file
        };
        for (const QString &name : kept) {
            put(name, name != kept.first());
        }
        QCOMPARE(::chown(QFile::encodeName(dir.filePath(kept.at(3))).constData(), 65534, 65534), 0);

        SettingsStore store(dir.filePath(QStringLiteral("Quennet.ini")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Quennet-Files.txt.aBcDeF"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Quennet.ini.XyZabc"))));
        for (const QString &name : kept) {
            QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        }
    }

    // Random bytes often parse as odd keys without a format error: a file that holds no value
    // of ours is damaged all the same.
    void fileWithNothingOfOursIsDamaged_data()
    {
        QTest::addColumn<QByteArray>("content");
        for (const quint32 seed : {1U, 4U, 7U}) {
            QByteArray bytes(4096, Qt::Uninitialized);
            QRandomGenerator generator(seed);
            generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            QTest::addRow("4 KB of random bytes, seed %u", seed) << bytes;
        }
        QTest::newRow("keys of no group of ours") << QByteArray("[Elsewhere]\nkey=value\n");
    }

    void fileWithNothingOfOursIsDamaged()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.ini"));
        writeFile(path, content);
        {
            SettingsStore store(path);
            QCOMPARE(store.read(keys::volumeLevel, QStringLiteral("50")), QStringLiteral("50"));
            store.write(keys::volumeLevel, QStringLiteral("42"));
        }
        QCOMPARE(readFile(path + QStringLiteral(".damaged")), content);
        // The write replaced the garbage with a clean file that holds our value alone.
        QSettings written(path, QSettings::IniFormat);
        QCOMPARE(written.status(), QSettings::NoError);
        QCOMPARE(written.allKeys(), QStringList{QStringLiteral("Brisvane Software/Volume Level")});
        QCOMPARE(SettingsStore(path).read(keys::volumeLevel), QStringLiteral("42"));
    }

    void goodOrEmptyFileIsNotDamaged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("values of ours") << QByteArray("[Brisvane%20Software]\nOption1=0\n");
    }

    void goodOrEmptyFileIsNotDamaged()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.ini"));
        writeFile(path, content);
        SettingsStore(path).write(keys::volumeLevel, QStringLiteral("42"));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".damaged")));
        QCOMPARE(SettingsStore(path).read(keys::option1, QStringLiteral("1")),
                 content.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void handEditedListValueReadsAsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quennet.conf"));
        writeFile(path, "[Brisvane%20Software]\nLastFolder=/music/a, b\n");
        SettingsStore store(path);
        QCOMPARE(store.read(keys::lastFolder), QStringLiteral("/music/a, b"));
    }
};

QTEST_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
