// The playlist object on its own: the track list the transport plays from, the selection that
// its model keeps, what it asks of its view, and its store.
#include "app/settings_store.h"
#include "core/app_error.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "support/fakes.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

const QString a = QStringLiteral("/m/a.flac");
const QString b = QStringLiteral("/m/b.flac");
const QString c = QStringLiteral("/m/c.flac");

// A store in memory that counts its writes and refuses them while told to.
class FakePlaylistStore final : public PlaylistStore {
public:
    [[nodiscard]] StoredPlaylistEntries readList() override { return {.entries = stored}; }
    [[nodiscard]] bool containsList() const override { return holdsList; }
    void writeList(const PackedTexts &entries) override
    {
        if (refuse) {
            throw AppError(QStringLiteral("refused"));
        }
        stored = entries.toStringList();
        holdsList = true;
        ++writes;
    }

    QStringList stored;
    bool holdsList = true;
    bool refuse = false;
    int writes = 0;
};

// The description that a call throws as AppError; empty when it throws nothing.
QString thrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &error) {
        return error.description();
    }
    return {};
}

struct Fixture {
    FakePlaylistStore store;
    FakeMessageBoxes messages;
    Playlist list{store, messages};
};

} // namespace

class PlaylistTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesAreOneBasedAndOutOfRangeIsAnError_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("error");
        QTest::newRow("0") << 0 << errors::indexOutOfBounds;
        QTest::newRow("first") << 1 << QString();
        QTest::newRow("last") << 3 << QString();
        QTest::newRow("past the last") << 4 << errors::indexOutOfBounds;
        QTest::newRow("negative") << -1 << errors::indexOutOfBounds;
    }

    void entriesAreOneBasedAndOutOfRangeIsAnError()
    {
        QFETCH(int, index);
        QFETCH(QString, error);
        Fixture f;
        const QStringList texts{a, b, c};
        f.list.AddAll(texts);
        QCOMPARE(thrown([&] { (void)f.list.Text(index); }), error);
        if (error.isEmpty()) {
            QCOMPARE(f.list.Text(index), texts.at(index - 1));
        }
        QCOMPARE(thrown([&] { f.list.Select(index); }), error);
        // A failed selection leaves the one there was.
        QCOMPARE(f.list.SelectedIndex(), error.isEmpty() ? index : 1);
        QCOMPARE(thrown([&] { f.list.ScrollTo(index); }), error);
        QCOMPARE(thrown([&] { f.list.SetText(index, QStringLiteral("/m/x.flac")); }), error);
        QCOMPARE(f.list.Texts().contains(QStringLiteral("/m/x.flac")), error.isEmpty());
    }

    void withoutSelectionTheSelectedEntryIsNotSet()
    {
        Fixture f;
        QCOMPARE(f.list.SelectedIndex(), 0);
        QCOMPARE(thrown([&] { (void)f.list.SelectedText(); }), errors::objectNotSet);
        QCOMPARE(thrown([&] { f.list.EnsureSelectedVisible(); }), errors::objectNotSet);
        f.list.Add(a);
        f.list.selection().clearSelection();
        QCOMPARE(thrown([&] { (void)f.list.SelectedText(); }), errors::objectNotSet);
        QCOMPARE(thrown([&] { f.list.EnsureSelectedVisible(); }), errors::objectNotSet);
    }

    // The selection is the model's: a view that shares the selection model sees it, and what
    // the view selects is the current track.
    void fillingAnEmptyListSelectsItsFirstEntryAndClearingDropsIt()
    {
        Fixture f;
        f.list.Add(a);
        QCOMPARE(f.list.SelectedIndex(), 1);
        QCOMPARE(f.list.SelectedText(), a);
        f.list.AddAll({b, c});
        QCOMPARE(f.list.SelectedIndex(), 1);
        f.list.selection().setCurrentIndex(f.list.entries().index(2),
                                           QItemSelectionModel::ClearAndSelect);
        QCOMPARE(f.list.SelectedText(), c);
        f.list.Clear();
        QCOMPARE(f.list.Count(), 0);
        QCOMPARE(f.list.SelectedIndex(), 0);
        f.list.AddAll({c, a});
        QCOMPARE(f.list.SelectedText(), c);
    }

    void scrollingAndShownAreAskedOfTheView()
    {
        Fixture f;
        f.list.AddAll({a, b, c});
        QStringList asked;
        f.list.SetView(
            {.scrollToTop = [&](int index) { asked << QStringLiteral("top %1").arg(index); },
             .ensureVisible = [&](int index) { asked << QStringLiteral("visible %1").arg(index); },
             .takeFocus = [&] { asked << QStringLiteral("focus"); },
             .shown = [] { return true; }});
        f.list.ScrollTo(3);
        QCOMPARE(f.list.SelectedIndex(), 3);
        f.list.Select(2);
        f.list.EnsureSelectedVisible();
        QCOMPARE(asked, (QStringList{QStringLiteral("top 3"), QStringLiteral("focus"),
                                     QStringLiteral("visible 2")}));
        QVERIFY(f.list.Shown());
        // A view that cannot scroll that far: the error reaches the caller, nothing selected.
        f.list.SetView({.scrollToTop = [](int) { throw AppError(errors::overflow); }});
        QCOMPARE(thrown([&] { f.list.ScrollTo(1); }), errors::overflow);
        QCOMPARE(f.list.SelectedIndex(), 2);
        QVERIFY(!f.list.Shown());
    }

    // Every change, also one made through the model by a view, is told once.
    void everyChangeIsToldOnce()
    {
        Fixture f;
        QSignalSpy changed(&f.list, &Playlist::entriesChanged);
        f.list.Add(a);
        f.list.AddAll({b, c});
        f.list.SetText(2, c);
        f.list.entries().setData(f.list.entries().index(0), b, Qt::EditRole);
        f.list.Clear();
        QCOMPARE(changed.size(), 5);
        QCOMPARE(f.list.Texts(), QStringList());
    }

    void storesOnlyWhatChangedAndNothingBeforeTheStoreWasRead()
    {
        Fixture f;
        f.list.Add(a);
        // The start-up has not read the store: it is still the list.
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, 0);
        f.store.stored = {a};
        f.list.MarkStored();
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, 0);
        f.list.Add(b);
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.stored, (QStringList{a, b}));
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, 1);
        // Damage kept aside: even the same list is written over it.
        f.list.MarkStoreUnlikeAnyList();
        QVERIFY(f.list.DiffersFromStore());
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, 2);
        // A store without a list gets one, the empty one too.
        f.list.Clear();
        f.list.WriteToStore();
        f.store.holdsList = false;
        QVERIFY(f.list.DiffersFromStore());
    }

    // The start-up fills the list with the entries the store gave, so that list and mark share
    // them: every way of changing the list after that is a change, and an edit that gives the
    // same entries back is none.
    void aRestoredListIsToldFromTheStoreAfterEveryKindOfEdit_data()
    {
        QTest::addColumn<std::function<void(Playlist &)>>("edit");
        // The store afterwards: written when the entries differ from what it held.
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("stored");
        using Edit = std::function<void(Playlist &)>;
        const QStringList restored{a, b};
        QTest::newRow("nothing") << Edit([](Playlist &) {}) << false << restored;
        QTest::newRow("an entry added")
            << Edit([](Playlist &list) { list.Add(c); }) << true << QStringList{a, b, c};
        QTest::newRow("an entry's text")
            << Edit([](Playlist &list) { list.SetText(2, c); }) << true << QStringList{a, c};
        QTest::newRow("the same text again")
            << Edit([](Playlist &list) { list.SetText(1, QString(a)); }) << false << restored;
        QTest::newRow("edited through the model") << Edit([](Playlist &list) {
            list.entries().setData(list.entries().index(0), c, Qt::EditRole);
        }) << true << QStringList{c, b};
        QTest::newRow("two entries swapped") << Edit([](Playlist &list) {
            list.SetText(1, b);
            list.SetText(2, a);
        }) << true << QStringList{b, a};
        QTest::newRow("swapped and swapped back") << Edit([](Playlist &list) {
            list.SetText(1, b);
            list.SetText(2, a);
            list.SetText(1, a);
            list.SetText(2, b);
        }) << false << restored;
        QTest::newRow("cleared") << Edit([](Playlist &list) { list.Clear(); }) << true
                                 << QStringList();
        QTest::newRow("cleared and filled again") << Edit([](Playlist &list) {
            list.Clear();
            list.AddAll({a, b});
        }) << false << restored;
    }

    void aRestoredListIsToldFromTheStoreAfterEveryKindOfEdit()
    {
        QFETCH(std::function<void(Playlist &)>, edit);
        QFETCH(bool, written);
        QFETCH(QStringList, stored);
        Fixture f;
        f.store.stored = {a, b};
        f.list.AddAll(f.list.ReadStored().entries);
        f.list.MarkStored();
        edit(f.list);
        QCOMPARE(f.list.DiffersFromStore(), written);
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, written ? 1 : 0);
        QCOMPARE(f.store.stored, stored);
        // What was stored is the mark now.
        QVERIFY(!f.list.DiffersFromStore());
    }

    // One entry's text changes, longer, shorter or in characters of other widths, and every
    // other entry keeps its own; the list as the store last held it stays as it was.
    void anEditChangesOneEntryWhateverTheLengths_data()
    {
        QTest::addColumn<std::function<void(Playlist &)>>("edit");
        QTest::addColumn<QStringList>("after");
        using Edit = std::function<void(Playlist &)>;
        const QString wide = QStringLiteral("/m/\u00e4/\u65e5\u672c/") +
                             QString::fromUcs4(U"\U0001F3B5") + QStringLiteral(".flac");
        const QString longer = QStringLiteral("/music/a much longer folder/") + wide;
        QTest::newRow("the first made longer")
            << Edit([=](Playlist &list) { list.SetText(1, longer); })
            << QStringList{longer, wide, b, QString(), c};
        QTest::newRow("one in the middle made shorter")
            << Edit([](Playlist &list) { list.SetText(2, QStringLiteral("/x")); })
            << QStringList{a, QStringLiteral("/x"), b, QString(), c};
        QTest::newRow("the last in characters of up to four bytes")
            << Edit([=](Playlist &list) { list.SetText(5, wide); })
            << QStringList{a, wide, b, QString(), wide};
        QTest::newRow("one made the empty text")
            << Edit([](Playlist &list) { list.SetText(3, QString()); })
            << QStringList{a, wide, QString(), QString(), c};
        QTest::newRow("the empty text given a path")
            << Edit([](Playlist &list) { list.SetText(4, QStringLiteral("/m/new.flac")); })
            << QStringList{a, wide, b, QStringLiteral("/m/new.flac"), c};
        QTest::newRow("through the model") << Edit([=](Playlist &list) {
            list.entries().setData(list.entries().index(1), longer, Qt::EditRole);
        }) << QStringList{a, longer, b, QString(), c};
        QTest::newRow("entries of other lengths swapped, as a drag does")
            << Edit([=](Playlist &list) {
                   list.SetText(1, wide);
                   list.SetText(2, a);
                   list.SetText(2, QString());
                   list.SetText(4, a);
               })
            << QStringList{wide, QString(), b, a, c};
    }

    void anEditChangesOneEntryWhateverTheLengths()
    {
        QFETCH(std::function<void(Playlist &)>, edit);
        QFETCH(QStringList, after);
        const QString wide = QStringLiteral("/m/\u00e4/\u65e5\u672c/") +
                             QString::fromUcs4(U"\U0001F3B5") + QStringLiteral(".flac");
        const QStringList before{a, wide, b, QString(), c};
        Fixture f;
        f.store.stored = before;
        f.list.AddAll(f.list.ReadStored().entries);
        f.list.MarkStored();
        edit(f.list);
        QCOMPARE(f.list.Count(), after.size());
        for (int index = 1; index <= after.size(); ++index) {
            QCOMPARE(f.list.Text(index), after.at(index - 1));
            QCOMPARE(f.list.entries().data(f.list.entries().index(index - 1), Qt::DisplayRole),
                     QVariant(after.at(index - 1)));
            QVERIFY(f.list.Contains(after.at(index - 1)));
        }
        for (const QString &gone : before) {
            QCOMPARE(f.list.Contains(gone), after.contains(gone));
        }
        // The edits left the list the store holds as it was: put back, nothing is written.
        QVERIFY(f.list.DiffersFromStore());
        for (int index = 1; index <= before.size(); ++index) {
            f.list.SetText(index, before.at(index - 1));
        }
        QVERIFY(!f.list.DiffersFromStore());
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, 0);
        edit(f.list);
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, 1);
        QCOMPARE(f.store.stored, after);
    }

    void aChangeIsStoredTwoSecondsAfterItAndARefusalIsToldOnce()
    {
        Fixture f;
        f.list.MarkStored();
        f.store.refuse = true;
        f.list.Add(a);
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.shown.size(), 1, 5000);
        QVERIFY(f.messages.texts().first().contains(QStringLiteral("StorePlaylistAfterChange")));
        f.list.Add(b);
        f.list.StoreAfterChange();
        QCOMPARE(f.messages.shown.size(), 1);
        QVERIFY(!f.list.StoreIfChanged());
        f.store.refuse = false;
        f.list.StoreAfterChange();
        QCOMPARE(f.store.stored, (QStringList{a, b}));
        // The program ends: a later change waits for the ways out.
        f.list.StopStoringAfterChanges();
        f.list.Add(c);
        QTest::qWait(2500);
        QCOMPARE(f.store.writes, 1);
        QVERIFY(f.list.StoreIfChanged());
        QCOMPARE(f.store.writes, 2);
    }

    // The settings store takes entries and keeps the bytes the list always had on disk.
    void settingsStoreJoinsAndSplitsTheEntries()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Quennet.ini"));
        const QStringList entries{QStringLiteral("/m/ä b.flac"), QStringLiteral(" x ")};
        {
            SettingsStore store(ini);
            store.writeList(entries);
        }
        QFile file(dir.filePath(QStringLiteral("Quennet-Files.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QStringLiteral("/m/ä b.flac||MySeparator12|| x ||MySeparator12||").toUtf8());
        SettingsStore store(ini);
        FakeMessageBoxes messages;
        Playlist list(store, messages);
        QCOMPARE(list.ReadStored().entries, entries);
    }
};

QTEST_MAIN(PlaylistTest)
#include "tst_playlist.moc"
