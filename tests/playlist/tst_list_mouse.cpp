// The list's own mouse handling: the reorder step, the drag pointer and the click that plays.
#include "playlist/reorder.h"
#include "support/form_harness.h"
#include "support/numbered_paths.h"

#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the list's viewport with mouse events, as the window system delivers them.
class ListMouse {
public:
    explicit ListMouse(Form1 &form)
        : form_(form)
    {
    }

    [[nodiscard]] QPoint rowCenter(int index) const
    {
        ListView *list = form_.ListView1;
        return list->visualRect(list->model()->index(index - 1, 0)).center();
    }

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, at, button, button);
    }
    void move(QPoint at, Qt::MouseButtons held = Qt::LeftButton)
    {
        send(QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void doublePress(QPoint at)
    {
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    }

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget *viewport = form_.ListView1->viewport();
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }

    Form1 &form_;
};

struct ShownForm {
    FormHarness harness;
    Form1 &form = harness.form();
    ListMouse mouse{form};
    int screenY = 340;

    explicit ShownForm(const QStringList &texts)
    {
        harness.screenCursorPos = [this] { return QPoint(10, screenY); };
        form.playlist().AddAll(texts);
        form.show();
    }
};

} // namespace

class ListMouseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reorderStep_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<QString>("draggedText");
        QTest::addColumn<int>("hitIndex");
        QTest::addColumn<QString>("hitText");
        QTest::addColumn<int>("screenY");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("swap");
        QTest::addColumn<int>("scrollTo");
        const QString a = QStringLiteral("/m/a.flac");
        const QString b = QStringLiteral("/m/b.flac");
        QTest::newRow("nothing dragged") << false << a << 5 << b << 340 << 9 << false << 0;
        QTest::newRow("over no entry") << true << a << 0 << QString() << 340 << 9 << false << 0;
        QTest::newRow("same path") << true << a << 5 << a << 304 << 9 << false << 0;
        QTest::newRow("same path other case")
            << true << a << 5 << QStringLiteral("/m/A.flac") << 340 << 9 << true << 0;
        QTest::newRow("middle band 340") << true << a << 5 << b << 340 << 9 << true << 0;
        QTest::newRow("305 still middle") << true << a << 5 << b << 305 << 9 << true << 0;
        QTest::newRow("364 still middle") << true << a << 5 << b << 364 << 9 << true << 0;
        QTest::newRow("304 over 5 shows 4") << true << a << 5 << b << 304 << 9 << true << 4;
        QTest::newRow("304 over 1 scrolls nothing") << true << a << 1 << b << 304 << 9 << true << 0;
        QTest::newRow("365 over 5 of 9 shows 6") << true << a << 5 << b << 365 << 9 << true << 6;
        QTest::newRow("365 over the last scrolls nothing")
            << true << a << 9 << b << 365 << 9 << true << 0;
    }

    void reorderStep()
    {
        QFETCH(bool, dragging);
        QFETCH(QString, draggedText);
        QFETCH(int, hitIndex);
        QFETCH(QString, hitText);
        QFETCH(int, screenY);
        QFETCH(int, count);
        QFETCH(bool, swap);
        QFETCH(int, scrollTo);
        std::optional<ReorderEntry> dragged;
        if (dragging) {
            dragged = ReorderEntry{2, draggedText};
        }
        std::optional<ReorderEntry> hit;
        if (hitIndex > 0) {
            hit = ReorderEntry{hitIndex, hitText};
        }
        const ReorderStep step = PlanReorderStep(dragged, hit, screenY, count);
        QCOMPARE(step.swap, swap);
        QCOMPARE(step.scrollTo, scrollTo);
    }

    void fastDragFromRow2ToRow6SwapsOnlyThoseTwo()
    {
        ShownForm shown(NumberedPaths(9));
        Form1 &form = shown.form;
        const QString startCaption = form.PushButton1->text();
        shown.mouse.press(shown.mouse.rowCenter(2));
        QVERIFY(form.ListMouse().DragActive);
        QCOMPARE(form.ListMouse().DragItem, 2);
        shown.mouse.move(shown.mouse.rowCenter(6));
        shown.mouse.release(shown.mouse.rowCenter(6));

        QStringList expected = NumberedPaths(9);
        expected.swapItemsAt(1, 5);
        QCOMPARE(form.ListView1->Texts(), expected);
        QCOMPARE(form.ListView1->SelectedItem().Index(), 6);
        QCOMPARE(form.ListMouse().DragItem, 6);
        QVERIFY(!form.ListMouse().DragActive);
        // The drag was no click: nothing was picked, nothing started.
        QCOMPARE(form.PushButton1->text(), startCaption);
        QVERIFY(!form.transport().PickedFromList());
        QCOMPARE(form.transport().PickedIndex(), 0);
    }

    void rowByRowDragCarriesTheEntryAlong()
    {
        ShownForm shown(NumberedPaths(5));
        shown.mouse.press(shown.mouse.rowCenter(1));
        for (int row = 2; row <= 4; ++row) {
            shown.mouse.move(shown.mouse.rowCenter(row));
        }
        shown.mouse.release(shown.mouse.rowCenter(4));
        QCOMPARE(shown.form.ListView1->Texts(),
                 (QStringList{QStringLiteral("/m/2.flac"), QStringLiteral("/m/3.flac"),
                              QStringLiteral("/m/4.flac"), QStringLiteral("/m/1.flac"),
                              QStringLiteral("/m/5.flac")}));
    }

    void dragOverAnEntryWithTheSamePathChangesNothing()
    {
        const QStringList texts{QStringLiteral("/m/a.flac"), QStringLiteral("/m/b.flac"),
                                QStringLiteral("/m/a.flac")};
        ShownForm shown(texts);
        shown.mouse.press(shown.mouse.rowCenter(1));
        shown.mouse.move(shown.mouse.rowCenter(3));
        QCOMPARE(shown.form.ListView1->Texts(), texts);
        QCOMPARE(shown.form.ListMouse().DragItem, 1);
        shown.mouse.release(shown.mouse.rowCenter(3));
    }

    void movesWithoutAPressedButtonReorderNothing()
    {
        ShownForm shown(NumberedPaths(4));
        shown.mouse.press(shown.mouse.rowCenter(1));
        shown.mouse.release(shown.mouse.rowCenter(1));
        shown.mouse.move(shown.mouse.rowCenter(3), Qt::NoButton);
        QCOMPARE(shown.form.ListView1->Texts(), NumberedPaths(4));
    }

    void pressBesideTheEntriesDragsNothing()
    {
        ShownForm shown(NumberedPaths(3));
        shown.mouse.press(shown.mouse.rowCenter(2));
        shown.mouse.release(shown.mouse.rowCenter(2));
        const QPoint below = shown.mouse.rowCenter(3) + QPoint(0, 60);
        QVERIFY(!shown.form.ListView1->HitTest(below).has_value());
        shown.mouse.press(below);
        shown.mouse.move(shown.mouse.rowCenter(1));
        shown.mouse.release(shown.mouse.rowCenter(1));
        QCOMPARE(shown.form.ListView1->Texts(), NumberedPaths(3));
    }

    void dragNearTheScreenBottomBringsTheNextEntryIntoView()
    {
        ShownForm shown(NumberedPaths(40));
        ListView *list = shown.form.ListView1;
        QCOMPARE(list->TopIndex(), 1);
        // The last entry that is fully visible.
        int last = 1;
        while (list->visualRect(list->model()->index(last, 0)).bottom() <
               list->viewport()->height()) {
            ++last;
        }
        shown.mouse.press(shown.mouse.rowCenter(1));
        shown.screenY = 365;
        shown.mouse.move(shown.mouse.rowCenter(last));
        shown.mouse.release(shown.mouse.rowCenter(last));
        QCOMPARE(list->ListItems().Item(last).Text(), QStringLiteral("/m/1.flac"));
        QVERIFY2(list->TopIndex() > 1, "the entry after the hit one was scrolled into view");
    }

    void clickPicksTheEntryAndRunsTheStartStopAction()
    {
        ShownForm shown(NumberedPaths(4));
        Form1 &form = shown.form;
        const QString startCaption = form.PushButton1->text();
        shown.mouse.press(shown.mouse.rowCenter(3));
        shown.mouse.release(shown.mouse.rowCenter(3));
        QCOMPARE(form.ListView1->SelectedItem().Index(), 3);
        QVERIFY2(form.PushButton1->text() != startCaption, "the start/stop action started");

        // A click while playing stops; the clicked entry stays picked for the next start.
        shown.mouse.press(shown.mouse.rowCenter(2));
        shown.mouse.release(shown.mouse.rowCenter(2));
        QCOMPARE(form.PushButton1->text(), startCaption);
        QVERIFY(form.transport().PickedFromList());
        QCOMPARE(form.transport().PickedIndex(), 2);
    }

    void clickOnAnEmptyListDoesNothing()
    {
        ShownForm shown({});
        shown.mouse.press(QPoint(20, 20));
        shown.mouse.release(QPoint(20, 20));
        QVERIFY(!shown.form.transport().PickedFromList());
        QCOMPARE(shown.form.transport().PickedIndex(), 0);
        QVERIFY(shown.harness.messages.shown.isEmpty());
    }

    void secondPressOfADoubleClickIsNoSecondClick()
    {
        ShownForm shown(NumberedPaths(3));
        Form1 &form = shown.form;
        const QString startCaption = form.PushButton1->text();
        const QPoint at = shown.mouse.rowCenter(2);
        shown.mouse.press(at);
        shown.mouse.release(at);
        const QString afterOneClick = form.PushButton1->text();
        QVERIFY(afterOneClick != startCaption);
        shown.mouse.doublePress(at);
        shown.mouse.release(at);
        QCOMPARE(form.PushButton1->text(), afterOneClick);
    }

    void dragPointerComesFromDragIcoAndLeavesOnRelease()
    {
        ShownForm shown(NumberedPaths(3));
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(shown.harness.programFolder() + QStringLiteral("/drag.ico"), "ICO"));
        QWidget *viewport = shown.form.ListView1->viewport();
        shown.mouse.press(shown.mouse.rowCenter(1));
        QVERIFY(viewport->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
        shown.mouse.release(shown.mouse.rowCenter(1));
        QVERIFY(!viewport->testAttribute(Qt::WA_SetCursor));
    }

    void withoutDragIcoTheStandardPointerStaysAndTheDragStillWorks()
    {
        ShownForm shown(NumberedPaths(3));
        QWidget *viewport = shown.form.ListView1->viewport();
        shown.mouse.press(shown.mouse.rowCenter(1));
        QVERIFY(!viewport->testAttribute(Qt::WA_SetCursor));
        shown.mouse.move(shown.mouse.rowCenter(2));
        shown.mouse.release(shown.mouse.rowCenter(2));
        QCOMPARE(shown.form.ListView1->ListItems().Item(2).Text(), QStringLiteral("/m/1.flac"));
    }

    void moveOverTheListResetsThePointerUnlessBusy()
    {
        ShownForm shown(NumberedPaths(2));
        Form1 &form = shown.form;
        form.setMousePointer(Form1::Pointer::Custom);
        shown.mouse.move(QPoint(10, 10), Qt::NoButton);
        QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
        form.setMousePointer(Form1::Pointer::Busy);
        shown.mouse.move(QPoint(12, 10), Qt::NoButton);
        QCOMPARE(form.MousePointer(), Form1::Pointer::Busy);
    }

    void dragAfterTheListWasClearedEndsQuietly()
    {
        ShownForm shown(NumberedPaths(3));
        Form1 &form = shown.form;
        shown.mouse.press(shown.mouse.rowCenter(3));
        form.playlist().Clear();
        form.playlist().AddAll(NumberedPaths(2));
        shown.mouse.move(shown.mouse.rowCenter(1));
        shown.mouse.release(shown.mouse.rowCenter(1));
        QCOMPARE(form.ListView1->Texts(), NumberedPaths(2));
        QVERIFY(!form.ListMouse().DragActive);
    }
};

QTEST_MAIN(ListMouseTest)
#include "tst_list_mouse.moc"
