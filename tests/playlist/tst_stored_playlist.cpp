#include "app/settings_store.h"
#include "app/stored_playlist_prefetch.h"
#include "playlist/stored_playlist.h"
#include "support/form_harness.h"
#include "support/special_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString sep = storedPlaylistSeparator;

// The stored text split as it comes from its file, in blocks of this many bytes.
StoredPlaylistEntries readInBlocks(QByteArrayView stored, qsizetype blockSize)
{
    StoredPlaylistSplitter splitter;
    for (qsizetype at = 0; at < stored.size(); at += blockSize) {
        splitter.take(stored.sliced(at).first(std::min(blockSize, stored.size() - at)));
    }
    return splitter.finish();
}
} // namespace

class StoredPlaylistTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("empty text") << QString() << QStringList();
        QTest::newRow("blank middle piece skipped")
            << (QStringLiteral("a") + sep + QStringLiteral("  ") + sep + QStringLiteral("b") + sep)
            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("spaces around a piece kept")
            << (QStringLiteral(" x ") + sep) << QStringList{QStringLiteral(" x ")};
        QTest::newRow("only separators") << (sep + sep + sep) << QStringList();
        QTest::newRow("no trailing separator")
            << (QStringLiteral("/m/a.flac") + sep + QStringLiteral("/m/b.flac"))
            << QStringList{QStringLiteral("/m/a.flac"), QStringLiteral("/m/b.flac")};
        // Only U+0020 makes a piece blank: a tab or a no-break space is kept as written.
        QTest::newRow("tab is not blank")
            << (QStringLiteral("\t") + sep) << QStringList{QStringLiteral("\t")};
        QTest::newRow("no-break space is not blank")
            << (QString(QChar(0x00A0)) + sep) << QStringList{QString(QChar(0x00A0))};
        QTest::newRow("separator match is case-sensitive")
            << (QStringLiteral("a||myseparator12||b") + sep)
            << QStringList{QStringLiteral("a||myseparator12||b")};
        QTest::newRow("duplicates kept in order")
            << (QStringLiteral("b") + sep + QStringLiteral("a") + sep + QStringLiteral("b") + sep)
            << QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("non-Latin names") << (QStringLiteral("/musik/Größe – 東京.flac") + sep)
                                         << QStringList{QStringLiteral("/musik/Größe – 東京.flac")};
        // No path is longer than 4096 bytes: a longer piece is damage and is left out.
        const QString longest = QStringLiteral("/") + QString(4095, QLatin1Char('x'));
        QTest::newRow("4096 bytes kept") << (QStringLiteral("a") + sep + longest + sep)
                                         << QStringList{QStringLiteral("a"), longest};
        QTest::newRow("4097 bytes left out")
            << (QStringLiteral("a") + sep + longest + QStringLiteral("y") + sep +
                QStringLiteral("b") + sep)
            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // Counted in UTF-8 bytes: 2048 two-byte letters are 4096 bytes, one more is too many.
        const QString wide(2048, QChar(0x00E9));
        QTest::newRow("4096 bytes of two-byte letters kept") << (wide + sep) << QStringList{wide};
        QTest::newRow("4098 bytes of two-byte letters left out")
            << (wide + QChar(0x00E9) + sep) << QStringList();
    }

    void restore()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, entries);
        QCOMPARE(SplitStoredPlaylist(stored), entries);
        QCOMPARE(SplitStoredPlaylistUtf8(stored.toUtf8()), entries);
    }

    // What a damaged list leaves out is told: how many pieces, and where the first one is.
    void overlongPiecesAreCounted()
    {
        const QByteArray stored = "/m/a.flac" + sep.toUtf8() + "  " + sep.toUtf8() +
                                  QByteArray(5000, 'x') + sep.toUtf8() + "/m/b.flac" +
                                  sep.toUtf8() + QByteArray(6000, '\xff');
        const StoredPlaylistEntries read = ReadStoredPlaylistUtf8(stored);
        QCOMPARE(read.entries,
                 (QStringList{QStringLiteral("/m/a.flac"), QStringLiteral("/m/b.flac")}));
        QCOMPARE(read.overlongCount, 2);
        QCOMPARE(read.firstOverlongPosition, 3);
        QCOMPARE(read.firstOverlongBytes, 5000);
        QCOMPARE(OverlongEntriesDescription(read, QStringLiteral("/c/Quennet-Files.txt.damaged")),
                 QStringLiteral("Entry 3 of the stored list is 5000 bytes long, longer than any "
                                "file's path (4096 bytes), and was left out, with 1 more like it. "
                                "The list as it was is kept in \"/c/Quennet-Files.txt.damaged\"."));
        QCOMPARE(ReadStoredPlaylistUtf8(QByteArray(4097, 'z')).overlongCount, 1);
        QCOMPARE(ReadStoredPlaylistUtf8("/m/a.flac" + sep.toUtf8()).overlongCount, 0);
    }

    // A list read from its file a block at a time gives what the whole text gives, wherever the
    // blocks end: inside a separator, inside a character, inside an overlong piece or right
    // after one.
    void aListInBlocksReadsAsTheWhole_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<qsizetype>("overlongCount");
        QTest::addColumn<qsizetype>("firstOverlongPosition");
        QTest::addColumn<qsizetype>("firstOverlongBytes");

        const QByteArray s = sep.toUtf8();
        const QString wide = QStringLiteral("/musik/Größe – 東京 🎵.flac");
        QTest::newRow("paths, blank pieces and characters of up to four bytes")
            << (QByteArray("/m/a.flac") + s + "  " + s + wide.toUtf8() + s + s + "/m/b.flac")
            << QStringList{QStringLiteral("/m/a.flac"), wide, QStringLiteral("/m/b.flac")}
            << qsizetype(0) << qsizetype(0) << qsizetype(0);
        const QByteArray longest = "/" + QByteArray(4095, 'x');
        QTest::newRow("the longest piece kept, one byte more left out")
            << (longest + s + longest + "y" + s + "/m/c.flac" + s)
            << QStringList{QString::fromUtf8(longest), QStringLiteral("/m/c.flac")} << qsizetype(1)
            << qsizetype(2) << qsizetype(4097);
        // The separator's first bytes inside the damage: the piece ends at the whole separator.
        QTest::newRow("overlong pieces, one ending in the separator's first bytes")
            << (QByteArray(9000, 'z') + "||MySep" + s + "/m/d.flac" + s + QByteArray(6000, '\xff'))
            << QStringList{QStringLiteral("/m/d.flac")} << qsizetype(2) << qsizetype(1)
            << qsizetype(9007);
    }

    void aListInBlocksReadsAsTheWhole()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, entries);
        QFETCH(qsizetype, overlongCount);
        QFETCH(qsizetype, firstOverlongPosition);
        QFETCH(qsizetype, firstOverlongBytes);
        QList<qsizetype> blockSizes;
        for (qsizetype size = 1; size <= 40; ++size) {
            blockSizes.append(size);
        }
        blockSizes.append({4095, 4096, 4097, 4113, stored.size() - 1, stored.size()});
        for (const qsizetype blockSize : std::as_const(blockSizes)) {
            const StoredPlaylistEntries read = readInBlocks(stored, blockSize);
            const QByteArray where = "blocks of " + QByteArray::number(blockSize);
            QVERIFY2(read.entries == entries, where.constData());
            QVERIFY2(read.overlongCount == overlongCount, where.constData());
            QVERIFY2(read.firstOverlongPosition == firstOverlongPosition, where.constData());
            QVERIFY2(read.firstOverlongBytes == firstOverlongBytes, where.constData());
        }
        const StoredPlaylistEntries whole = ReadStoredPlaylistUtf8(stored);
        QCOMPARE(whole.entries, entries);
        QCOMPARE(whole.overlongCount, overlongCount);
        QCOMPARE(whole.firstOverlongPosition, firstOverlongPosition);
        QCOMPARE(whole.firstOverlongBytes, firstOverlongBytes);
    }

    // A piece is the text that decoding its bytes gives, whatever they hold: bytes that are
    // not UTF-8 become U+FFFD, a leading byte order mark is dropped. Storing the list read
    // writes that text's UTF-8, so a second read and store change nothing more, and the
    // entries around such a piece keep their own bytes.
    void piecesComeBackAsTheirDecodedText_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<QString>("text");
        const QChar replaced = QChar::ReplacementCharacter;
        QTest::newRow("a byte that begins no character") << QByteArray("\x80") << QString(replaced);
        QTest::newRow("a two-byte character cut short at the end")
            << QByteArray("/m/caf\xc3") << (QStringLiteral("/m/caf") + replaced);
        QTest::newRow("a three-byte character cut short inside")
            << QByteArray("/m/\xe6\x97.flac")
            << (QStringLiteral("/m/") + replaced + replaced + QStringLiteral(".flac"));
        QTest::newRow("an overlong encoding") << QByteArray("\xc0\xaf") << QString(2, replaced);
        QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80") << QString(3, replaced);
        QTest::newRow("beyond the last character")
            << QByteArray("\xf4\x90\x80\x80") << QString(4, replaced);
        QTest::newRow("bytes 0xFF and 0xFE") << QByteArray("\xff\xfe") << QString(2, replaced);
        QTest::newRow("a leading byte order mark")
            << QByteArray("\xef\xbb\xbf/m/a.flac") << QStringLiteral("/m/a.flac");
        QTest::newRow("only a byte order mark: the empty text")
            << QByteArray("\xef\xbb\xbf") << QString();
        QTest::newRow("a byte order mark inside is kept")
            << QByteArray("/m/\xef\xbb\xbf.flac")
            << (QStringLiteral("/m/") + QChar(0xFEFF) + QStringLiteral(".flac"));
        QTest::newRow("a noncharacter is kept")
            << QByteArray("\xef\xbf\xbf") << QString(QChar(0xFFFF));
        QTest::newRow("a NUL byte is kept")
            << QByteArray("/m/a\0b.flac", 11) << QString::fromUtf8("/m/a\0b.flac", 11);
        QTest::newRow("characters of two, three and four bytes")
            << QByteArray("/\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xb5")
            << (QStringLiteral("/\u00e9\u65e5") + QString::fromUcs4(U"\U0001F3B5"));
    }

    void piecesComeBackAsTheirDecodedText()
    {
        QFETCH(QByteArray, piece);
        QFETCH(QString, text);
        const QByteArray s = sep.toUtf8();
        const QByteArray stored = "/m/a.flac" + s + piece + s + "/m/\xc3\xa4.flac" + s;
        const QStringList entries{QStringLiteral("/m/a.flac"), text, QStringLiteral("/m/ä.flac")};
        const QByteArray storedAgain = "/m/a.flac" + s + text.toUtf8() + s + "/m/\xc3\xa4.flac" + s;
        for (qsizetype blockSize = 1; blockSize <= stored.size(); blockSize += 3) {
            const StoredPlaylistEntries read = readInBlocks(stored, blockSize);
            const QByteArray where = "blocks of " + QByteArray::number(blockSize);
            QVERIFY2(read.entries == entries, where.constData());
            QVERIFY2(read.entries.at(1) == text, where.constData());
            QVERIFY2(JoinStoredPlaylistUtf8(read.entries) == storedAgain, where.constData());
        }
        const StoredPlaylistEntries read = ReadStoredPlaylistUtf8(stored);
        QCOMPARE(read.entries.toStringList(), entries);
        QCOMPARE(JoinStoredPlaylistUtf8(read.entries), storedAgain);
        // (The empty text stored is a blank piece, which the next read leaves out.)
        if (!text.isEmpty()) {
            QCOMPARE(JoinStoredPlaylistUtf8(ReadStoredPlaylistUtf8(storedAgain).entries),
                     storedAgain);
        }
    }

    void store_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("stored");

        QTest::newRow("empty list stores the empty text") << QStringList() << QString();
        QTest::newRow("every entry followed by the separator")
            << QStringList{QStringLiteral("a"), QStringLiteral(" b ")}
            << (QStringLiteral("a") + sep + QStringLiteral(" b ") + sep);
    }

    void store()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, stored);
        QCOMPARE(JoinStoredPlaylist(entries), stored);
        QCOMPARE(SplitStoredPlaylist(JoinStoredPlaylist(entries)), entries);
    }

    // The store writes each entry's UTF-8 bytes followed by the separator's, characters beyond
    // one byte (and beyond one UTF-16 unit) included.
    void storedBytesAreTheUtf8OfEachEntry_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray separator = sep.toUtf8();
        QTest::newRow("empty list") << QStringList() << QByteArray();
        QTest::newRow("plain paths")
            << QStringList{QStringLiteral("/m/a.flac"), QStringLiteral(" b ")}
            << (QByteArray("/m/a.flac") + separator + " b " + separator);
        QTest::newRow("two, three and four bytes a character")
            << QStringList{QString::fromUtf8("/m/caf\xc3\xa9.flac"),
                           QString::fromUtf8("/\xe6\x97\xa5\xe6\x9c\xac.flac"),
                           QString::fromUtf8("/\xf0\x9f\x8e\xb5.flac")}
            << (QByteArray("/m/caf\xc3\xa9.flac") + separator + "/\xe6\x97\xa5\xe6\x9c\xac.flac" +
                separator + "/\xf0\x9f\x8e\xb5.flac" + separator);
    }

    void storedBytesAreTheUtf8OfEachEntry()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, bytes);
        QCOMPARE(JoinStoredPlaylistUtf8(entries), bytes);
        QCOMPARE(JoinStoredPlaylist(entries), QString::fromUtf8(bytes));
        QTemporaryDir folder;
        SettingsStore store(folder.filePath(QStringLiteral("Quennet.ini")));
        store.writeList(entries);
        QFile file(store.listFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(SplitStoredPlaylistUtf8(bytes), entries);
    }

    // Closing stores the list under "Files"; the next start rebuilds it in order, whatever its
    // length (no 16-bit counter in the way).
    void longListSurvivesCloseAndStart_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("32,766") << 32766;
        QTest::newRow("32,767") << 32767;
        QTest::newRow("70,000") << 70000;
    }

    void longListSurvivesCloseAndStart()
    {
        QFETCH(int, count);
        QStringList paths;
        paths.reserve(count);
        for (int i = 1; i <= count; ++i) {
            paths.append(QStringLiteral("/music/album %1/track %2.flac").arg(i / 12).arg(i));
        }

        FormHarness first;
        Form1 &form = first.form();
        form.Form_Load();
        form.playlist().AddAll(paths);
        form.Form_QueryUnload();
        QCOMPARE(first.messages.texts(), QStringList());
        QVERIFY(first.reopenSettings()->containsList());
        QCOMPARE(first.storedListText(), JoinStoredPlaylist(paths));

        FormHarness second;
        second.settings = first.reopenSettings();
        Form1 &next = second.form();
        next.Form_Load();
        QCOMPARE(next.ListView1->Texts(), paths);
        QCOMPARE(next.ListView1->ListItems().Count(), count);
        if (count > 0) {
            QCOMPARE(next.ListView1->SelectedItem().Index(), 1);
            QCOMPARE(next.ListView1->ListItems().Item(count).Text(), paths.last());
        }
        QCOMPARE(second.messages.texts(), QStringList());
    }

    // The list read ahead on its own thread is the list that splitting the file gives; without
    // a readable file there is nothing, so that the start-up reads the store itself.
    void prefetch_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<std::optional<QStringList>>("entries");

        QTest::newRow("entries") << true
                                 << (QStringLiteral("/m/a.flac") + sep + QStringLiteral("  ") +
                                     sep + QStringLiteral("/m/Größe.flac") + sep)
                                        .toUtf8()
                                 << std::optional<QStringList>(
                                        QStringList{QStringLiteral("/m/a.flac"),
                                                    QStringLiteral("/m/Größe.flac")});
        QTest::newRow("empty file is the empty list")
            << true << QByteArray() << std::optional<QStringList>(QStringList());
        QTest::newRow("no file") << false << QByteArray() << std::optional<QStringList>();
    }

    void prefetch()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, contents);
        QFETCH(std::optional<QStringList>, entries);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("list.txt"));
        if (fileExists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(contents), contents.size());
        }
        StoredPlaylistPrefetch prefetch(path);
        const std::optional<StoredPlaylistEntries> taken = prefetch.take();
        QCOMPARE(taken.has_value(), entries.has_value());
        if (taken) {
            QCOMPARE(taken->entries, *entries);
        }
        QVERIFY(!prefetch.take().has_value()); // taken once only
    }

    // A list file cut short in place (by hand, by another program) while the thread reads it
    // gives the list as the file now holds it, or nothing so that the start-up reads the store
    // again; never a crash.
    void prefetchOfAFileCutShortWhileRead_data()
    {
        QTest::addColumn<qint64>("cutTo");
        QTest::newRow("cut to 1,000 bytes") << qint64(1000);
        QTest::newRow("cut to nothing") << qint64(0);
    }

    void prefetchOfAFileCutShortWhileRead()
    {
        QFETCH(qint64, cutTo);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("list.txt"));
        QStringList paths;
        for (int i = 0; i < 30000; ++i) {
            paths.append(QStringLiteral("/music/album %1/track %2.flac").arg(i % 40).arg(i));
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray bytes = JoinStoredPlaylist(paths).toUtf8();
            QCOMPARE(file.write(bytes), bytes.size());
        }
        bool cut = false;
        std::optional<StoredPlaylistEntries> taken;
        {
            StoredPlaylistPrefetch prefetch(path, [&] { cut = QFile::resize(path, cutTo); });
            taken = prefetch.take();
        }
        QVERIFY(cut);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList now = ReadStoredPlaylistUtf8(file.readAll()).entries.toStringList();
        if (taken) {
            QCOMPARE(taken->entries, now);
        }
    }

    // The thread never waits on a FIFO nor reads a device or a folder: there is nothing read
    // ahead, and the start-up asks the store, which tells what is wrong.
    void prefetchLeavesOtherKindsAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a FIFO") << QStringLiteral("FIFO");
        QTest::newRow("link to a zero device") << QStringLiteral("device");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    void prefetchLeavesOtherKindsAlone()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        QTemporaryDir nodes;
        const QString path = folder.filePath(QStringLiteral("list.txt"));
        const QString node = PutOtherNodeAt(path, kind, nodes.path(), "/dev/zero");
        if (node.isEmpty() && kind == QStringLiteral("device")) {
            QSKIP("device nodes cannot be made here; the system's own are not put at risk");
        }
        QVERIFY(!node.isEmpty());
        bool nothingTaken = false;
        QVERIFY(FinishesWithin(5000, kind == QStringLiteral("FIFO") ? node : QString(), [&] {
            StoredPlaylistPrefetch prefetch(path);
            nothingTaken = !prefetch.take().has_value();
        }));
        QVERIFY(nothingTaken);
    }

    // The start-up takes the list read ahead; where there is none it reads the store.
    void startUpTakesTheListReadAhead_data()
    {
        QTest::addColumn<bool>("readAheadFromTheStore");
        QTest::newRow("read ahead") << true;
        QTest::newRow("nothing read ahead") << false;
    }

    void startUpTakesTheListReadAhead()
    {
        QFETCH(bool, readAheadFromTheStore);
        const QStringList paths{QStringLiteral("/m/b.flac"), QStringLiteral("/m/a b.flac"),
                                QStringLiteral("/m/東京.flac")};
        FormHarness harness;
        harness.settings->writeList(paths);
        harness.settings = harness.reopenSettings(readAheadFromTheStore);
        QCOMPARE(harness.settings->listReadAheadWaiting(), readAheadFromTheStore);

        Form1 &form = harness.form();
        form.Form_Load();
        QCOMPARE(form.ListView1->Texts(), paths);
        QCOMPARE(form.ListView1->SelectedItem().Index(), 1);
        QCOMPARE(harness.messages.texts(), QStringList());
        QVERIFY(!harness.settings->listReadAheadWaiting()); // the start-up took it
    }
};

QTEST_MAIN(StoredPlaylistTest)
#include "tst_stored_playlist.moc"
