// The playlist under a real mouse on an X desktop: a drag moves an entry and is no click, a
// click on an entry starts and a second click stops, with the list's own press handling and
// the window manager in the way as a user meets them. The selection is read once the toolkit
// has handled the whole press and release, and the track that follows is the one played.
#include "core/plain_messages.h"
#include "desktop/controls.h"
#include "playback/cls_music.h"
#include "support/form_harness.h"
#include "support/numbered_paths.h"
#include "support/xdotool.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QPoint centreOfRow(ListView *list, int index)
{
    return list->visualRect(list->model()->index(index - 1, 0)).center();
}

void moveToRow(ListView *list, int index)
{
    XdotoolMoveOnto(list->viewport(), centreOfRow(list, index));
}

// A click of its own on a point of the list: the pointer first leaves the list for the window's
// background beside it, so that a click just before at the same place (in the window of an
// earlier test) does not make this one a double click. False when the pointer did not get there
// or xdotool failed.
bool clickAt(ListView *list, QPoint inList)
{
    QWidget *window = list->window();
    XdotoolMoveOnto(window, QPoint(2, list->geometry().center().y()));
    if (!QTest::qWaitFor([list, window] { return window->underMouse() && !list->underMouse(); },
                         5000)) {
        return false;
    }
    return XdotoolMoveOnto(list->viewport(), inList,
                           {QStringLiteral("click"), QStringLiteral("1")});
}

int selected(ListView *list)
{
    return list->HasSelection() ? list->SelectedItem().Index() : 0;
}

// The last row that the list shows whole.
int lastWholeRow(ListView *list)
{
    int last = list->TopIndex();
    while (last < list->ListItems().Count() &&
           list->visualRect(list->model()->index(last, 0)).bottom() < list->viewport()->height()) {
        ++last;
    }
    return last;
}

// A window that plays with the fake player: the entries are stand-in files (so that they exist),
// the first is selected, and "Play in order" or "Play randomly" is chosen.
struct PlayingWindow {
    FormHarness harness{FormHarness::Media::Fake};
    Form1 &form = harness.form();
    ListView *list = form.ListView1;
    QTemporaryDir files;
    QStringList paths;
    bool filesMade = true;

    PlayingWindow(int count, bool atRandom)
    {
        setApplicationTitle(QStringLiteral("Brisvane"));
        form.transport().MakePlayer(form.services().mediaPlayers);
        SetOptionValue(atRandom ? form.Option1 : form.Option2, true);
        for (int i = 1; i <= count; ++i) {
            paths.append(files.filePath(QStringLiteral("%1.flac").arg(i)));
            filesMade = MakeStandInTrack(paths.last()) && filesMade;
        }
        form.playlist().AddAll(paths);
        form.transport().setPickedFromList(true);
        form.show();
        form.activateWindow();
    }

    // The entry whose file the player plays; 0 when none.
    [[nodiscard]] int playing() const
    {
        return form.transport().MusicPlayer()
                   ? static_cast<int>(paths.indexOf(form.transport().MusicPlayer()->FileName())) + 1
                   : 0;
    }
};

} // namespace

class X11ListDragTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dragMovesTheEntryAndClickTogglesPlayback()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.playlist().AddAll(NumberedPaths(9));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListView *list = form.ListView1;
        const QString startCaption = form.PushButton1->text();

        // A fast drag: pressed on row 2, the next move event lands on row 6.
        moveToRow(list, 2);
        QTRY_VERIFY_WITH_TIMEOUT(list->viewport()->underMouse(), 5000);
        Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(form.ListMouse().DragActive, 5000);
        moveToRow(list, 6);
        QTRY_COMPARE_WITH_TIMEOUT(list->ListItems().Item(6).Text(), QStringLiteral("/m/2.flac"),
                                  5000);
        Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(!form.ListMouse().DragActive, 5000);

        QStringList expected = NumberedPaths(9);
        expected.swapItemsAt(1, 5);
        QCOMPARE(list->Texts(), expected);
        QCOMPARE(list->SelectedItem().Index(), 6);
        QCOMPARE(form.PushButton1->text(), startCaption);

        // A click on row 3 starts playing; a click on row 4 stops and keeps that pick.
        moveToRow(list, 3);
        Xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(form.PushButton1->text() != startCaption, 5000);
        QCOMPARE(list->SelectedItem().Index(), 3);
        moveToRow(list, 4);
        Xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(form.PushButton1->text(), startCaption, 5000);
        QVERIFY(form.transport().PickedFromList());
        QCOMPARE(form.transport().PickedIndex(), 4);
        QCOMPARE(list->Texts(), expected);
    }

    // A click on an entry further down plays it and scrolls it to the top: the entry that then
    // lies under the pointer stays unselected, and the end of the track goes on from the clicked
    // one.
    void clickOnAnEntryPlaysItAndTheTrackAfterIt_data()
    {
        QTest::addColumn<bool>("atRandom");
        QTest::newRow("in order") << false;
        QTest::newRow("at random") << true;
    }

    void clickOnAnEntryPlaysItAndTheTrackAfterIt()
    {
        QFETCH(bool, atRandom);
        PlayingWindow window(40, atRandom);
        // The draws give the clicked entry again and again, with one other after the first: the
        // entry that plays must not be drawn to follow itself.
        QQueue<double> &draws = window.harness.clock.uniforms;
        draws.enqueue(3.5 / 40);
        draws.enqueue(8.5 / 40);
        for (int i = 0; i < 18; ++i) {
            draws.enqueue(3.5 / 40);
        }
        QVERIFY(window.filesMade);
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        ListView *list = window.list;

        QVERIFY(clickAt(list, centreOfRow(list, 4)));
        QTRY_VERIFY_WITH_TIMEOUT(
            window.form.transport().IsPlaying() && !window.form.ListMouse().DragActive, 5000);
        QCOMPARE(window.playing(), 4);
        QCOMPARE(list->TopIndex(), 4);
        QCOMPARE(selected(list), 4);

        window.harness.fakePlayer()->finishTrack();
        QTRY_VERIFY_WITH_TIMEOUT(window.playing() != 4 && selected(list) == window.playing(), 5000);
        if (!atRandom) {
            QCOMPARE(window.playing(), 5);
        }
        QCOMPARE(window.harness.messages.texts(), QStringList());
    }

    // A click in the list below its entries works as the start/stop button on the current
    // entry: it stays selected, and the next one follows at the end of it.
    void clickBelowTheEntriesPlaysTheSelectedOne()
    {
        PlayingWindow window(3, false);
        QVERIFY(window.filesMade);
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        ListView *list = window.list;
        const QRect lastRow = list->visualRect(list->model()->index(2, 0));
        const QPoint below(lastRow.center().x(), lastRow.bottom() + 2 * lastRow.height());
        QVERIFY(below.y() < list->viewport()->height());
        QVERIFY(!list->HitTest(below).has_value());

        QVERIFY(clickAt(list, below));
        QTRY_VERIFY_WITH_TIMEOUT(
            window.form.transport().IsPlaying() && !window.form.ListMouse().DragActive, 5000);
        QCOMPARE(window.playing(), 1);
        QCOMPARE(selected(list), 1);

        window.harness.fakePlayer()->finishTrack();
        QTRY_COMPARE_WITH_TIMEOUT(window.playing(), 2, 5000);
        QCOMPARE(selected(list), 2);
        QVERIFY(window.form.transport().IsPlaying());
        QCOMPARE(window.harness.messages.texts(), QStringList());
    }

    // The entry that a drag leaves selected is the one that carries the dragged path, wherever
    // the button is released.
    void dragLeavesTheDraggedEntrySelected_data()
    {
        // Dragged from row 1 onto row "to", then released: the texts and the selected entry
        // after it. 0 stands for the last row shown whole (known once the window is shown):
        // the drag swaps it with row 1 and leaves it selected.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        const QString a = QStringLiteral("/m/a.flac");
        const QString b = QStringLiteral("/m/b.flac");
        // Over an entry with the same path nothing moves: the pressed entry stays selected.
        QTest::newRow("released over the same path")
            << QStringList{a, b, a} << 3 << QStringList{a, b, a} << 1;
        // Onto the last whole row (low on the screen): the step brings the next entry into view,
        // and the list scrolls under the pointer.
        QTest::newRow("a step that scrolls the list")
            << NumberedPaths(40) << 0 << NumberedPaths(40) << 0;
    }

    void dragLeavesTheDraggedEntrySelected()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, to);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        FormHarness harness;
        Form1 &form = harness.form();
        ListView *list = form.ListView1;
        form.playlist().AddAll(texts);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const bool scrolls = to == 0;
        if (scrolls) {
            to = lastWholeRow(list);
            after.swapItemsAt(0, to - 1);
            selectedAfter = to;
            QVERIFY2(list->viewport()->mapToGlobal(centreOfRow(list, to)).y() >= 365,
                     "the last whole row lies low enough on the screen to scroll the list");
        }

        moveToRow(list, 1);
        QTRY_VERIFY_WITH_TIMEOUT(list->viewport()->underMouse(), 5000);
        Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(form.ListMouse().DragActive, 5000);
        // The server delivers the move before the release.
        moveToRow(list, to);
        Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(!form.ListMouse().DragActive, 5000);

        QCOMPARE(list->Texts(), after);
        QCOMPARE(selected(list), selectedAfter);
        if (scrolls) {
            QVERIFY2(list->TopIndex() > 1, "the list scrolled under the pointer");
        }
        QVERIFY(!form.transport().IsPlaying());
    }
};

QTEST_MAIN(X11ListDragTest)
#include "tst_x11_list_drag.moc"
