// The playlist under a real mouse on an X desktop: a drag moves an entry and is no click, a
// click on an entry starts and a second click stops, with the list's own press handling and
// the window manager in the way as a user meets them.
#include "support/form_harness.h"
#include "support/xdotool.h"

#include <QPushButton>
#include <QTest>

namespace {

QStringList numbered(int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i) {
        texts.append(QStringLiteral("/m/%1.flac").arg(i));
    }
    return texts;
}

QPoint screenCentreOfRow(ListView *list, int index)
{
    const QRect row = list->visualRect(list->entries().index(index - 1));
    return list->viewport()->mapToGlobal(row.center());
}

void moveTo(QPoint at)
{
    Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

} // namespace

class X11ListDragTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dragMovesTheEntryAndClickTogglesPlayback()
    {
        FormHarness harness;
        Form1 &form = harness.form();
        form.ListView1->AddAll(numbered(9));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListView *list = form.ListView1;
        const QString startCaption = form.PushButton1->text();

        // A fast drag: pressed on row 2, the next move event lands on row 6.
        moveTo(screenCentreOfRow(list, 2));
        QTRY_VERIFY_WITH_TIMEOUT(list->viewport()->underMouse(), 5000);
        Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(form.ListMouse().DragActive, 5000);
        moveTo(screenCentreOfRow(list, 6));
        QTRY_COMPARE_WITH_TIMEOUT(list->ListItems().Item(6).Text(), QStringLiteral("/m/2.flac"),
                                  5000);
        Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(!form.ListMouse().DragActive, 5000);

        QStringList expected = numbered(9);
        expected.swapItemsAt(1, 5);
        QCOMPARE(list->Texts(), expected);
        QCOMPARE(list->SelectedItem().Index(), 6);
        QCOMPARE(form.PushButton1->text(), startCaption);

        // A click on row 3 starts playing; a click on row 4 stops and keeps that pick.
        moveTo(screenCentreOfRow(list, 3));
        Xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(form.PushButton1->text() != startCaption, 5000);
        QCOMPARE(list->SelectedItem().Index(), 3);
        moveTo(screenCentreOfRow(list, 4));
        Xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(form.PushButton1->text(), startCaption, 5000);
        QVERIFY(form.PickedFromList);
        QCOMPARE(form.PickedIndex, 4);
        QCOMPARE(list->Texts(), expected);
    }
};

QTEST_MAIN(X11ListDragTest)
#include "tst_x11_list_drag.moc"
