// The list control under real keys on an X desktop: Home and End reach the first and the last
// entry, a page moves by the rows on screen counted from the current row's top edge, Left and
// Right scroll a wide column sideways, Tab leaves the list, the end of a long list keeps its top
// row whole, and every row is one line of text high in the list's font.
#include "desktop/list_view.h"
#include "support/numbered_paths.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

namespace {

// Notes that the toolkit has delivered a key's release: the press before it is handled.
class KeyReleaseWatch : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            seen = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The list of the window's size, a field after it for the focus to go to, and the entry
// `current` made the list's current and selected one, with the keyboard's focus in the list.
struct ListWindow {
    QWidget window;
    QStringListModel entries{NumberedPaths(100)};
    QItemSelectionModel selection{&entries};
    ListView *list = new ListView(&window);
    QLineEdit *next = new QLineEdit(&window);

    ListWindow()
    {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9);
        font.setBold(true);
        list->setFont(font);
        list->ShowEntries(&entries, &selection);
        list->setGeometry(8, 8, 520, 169);
        list->setColumnWidth(0, 433);
        next->setGeometry(8, 190, 100, 20);
        window.resize(536, 220);
        window.show();
        window.activateWindow();
    }

    [[nodiscard]] bool ready()
    {
        if (!QTest::qWaitForWindowActive(&window)) {
            return false;
        }
        list->setFocus();
        return QTest::qWaitFor([this] { return list->hasFocus(); }, 5000);
    }

    void makeCurrent(int index) { list->setCurrentIndex(entries.index(index - 1, 0)); }

    [[nodiscard]] int current() const { return list->currentIndex().row() + 1; }

    // Presses a key as the user does and waits until the toolkit has handled it.
    [[nodiscard]] bool press(const QString &key)
    {
        KeyReleaseWatch released;
        qApp->installEventFilter(&released);
        const bool sent = Xdotool({QStringLiteral("key"), key}).has_value();
        const bool seen = sent && QTest::qWaitFor([&released] { return released.seen; }, 5000);
        qApp->removeEventFilter(&released);
        QApplication::processEvents();
        return seen;
    }

    [[nodiscard]] int rowHeight() const { return list->RowHeightPixels(); }
    // The height that the item delegate gives the first entry's line of text.
    [[nodiscard]] int firstEntryTextHeight() const
    {
        const QAbstractItemView *view = list;
        return view->sizeHintForRow(0);
    }
    [[nodiscard]] int viewportHeight() const { return list->viewport()->height(); }
};

} // namespace

class X11ListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysMoveThroughTheEntries_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Home goes to the first entry") << 50 << QStringLiteral("Home") << 1;
        QTest::newRow("End goes to the last entry") << 10 << QStringLiteral("End") << 100;
        QTest::newRow("Down goes to the next entry") << 10 << QStringLiteral("Down") << 11;
        QTest::newRow("Up goes to the entry before") << 10 << QStringLiteral("Up") << 9;
        QTest::newRow("Up stays on the first entry") << 1 << QStringLiteral("Up") << 1;
        QTest::newRow("Page Up stops at the first entry") << 3 << QStringLiteral("Prior") << 1;
        QTest::newRow("Page Down stops at the last entry") << 98 << QStringLiteral("Next") << 100;
        QTest::newRow("Right keeps the entry") << 10 << QStringLiteral("Right") << 10;
        QTest::newRow("Left keeps the entry") << 10 << QStringLiteral("Left") << 10;
    }

    void keysMoveThroughTheEntries()
    {
        QFETCH(int, start);
        QFETCH(QString, key);
        QFETCH(int, expected);
        ListWindow w;
        QVERIFY(w.ready());
        w.makeCurrent(start);
        QVERIFY(w.press(key));
        QCOMPARE(w.current(), expected);
        QVERIFY(w.list->HasSelection());
        QCOMPARE(w.list->SelectedItem().Index(), expected);
        QVERIFY(w.list->hasFocus());
    }

    // A page down goes to the row that was as far below the current row's top edge as the list
    // is high, and a page up to the one as far above it: with rows that do not fill the list to
    // its bottom edge, a page up moves one row more than a page down.
    void pagesMoveByTheHeightOfTheList()
    {
        ListWindow w;
        QVERIFY(w.ready());
        QVERIFY(w.rowHeight() > 0);
        const int rowsAbove = (w.viewportHeight() + w.rowHeight() - 1) / w.rowHeight();
        const int rowsBelow = w.viewportHeight() / w.rowHeight();
        QVERIFY2(rowsAbove != rowsBelow, "the list's height is a whole number of rows");
        w.makeCurrent(30);
        QVERIFY(w.press(QStringLiteral("Next")));
        QCOMPARE(w.current(), 30 + rowsBelow);
        QVERIFY(w.press(QStringLiteral("Prior")));
        QCOMPARE(w.current(), 30 + rowsBelow - rowsAbove);
    }

    void tabLeavesTheList()
    {
        ListWindow w;
        QVERIFY(w.ready());
        w.makeCurrent(10);
        QVERIFY(w.press(QStringLiteral("Tab")));
        QVERIFY(w.next->hasFocus());
        QCOMPARE(w.current(), 10);
    }

    // A column widened past the list's edge is read by scrolling it sideways with the keys.
    void leftAndRightScrollAWideColumn()
    {
        ListWindow w;
        w.list->setColumnWidth(0, 3 * w.list->width());
        QVERIFY(w.ready());
        w.makeCurrent(5);
        QScrollBar *sideways = w.list->horizontalScrollBar();
        QCOMPARE(sideways->value(), 0);
        QVERIFY(w.press(QStringLiteral("Right")));
        const int scrolled = sideways->value();
        QVERIFY2(scrolled > 0, "Right did not scroll the column");
        QVERIFY(w.press(QStringLiteral("Right")));
        QVERIFY(sideways->value() > scrolled);
        QVERIFY(w.press(QStringLiteral("Left")));
        QCOMPARE(sideways->value(), scrolled);
        QCOMPARE(w.current(), 5);
    }

    // At the end of a long list the rows start whole at the top and the last one shows whole
    // too, with room left under it; hit testing and TopIndex name the same top row.
    void theEndOfTheListKeepsItsTopRowWhole()
    {
        ListWindow w;
        QVERIFY(w.ready());
        QVERIFY2(w.viewportHeight() % w.rowHeight() != 0,
                 "the list's height is a whole number of rows");
        w.makeCurrent(50);
        QVERIFY(w.press(QStringLiteral("ctrl+End")));
        QCOMPARE(w.current(), 100);
        const int top = w.list->TopIndex();
        QCOMPARE(w.list->visualRect(w.entries.index(top - 1, 0)).top(), 0);
        const QRect last = w.list->visualRect(w.entries.index(99, 0));
        QVERIFY(last.bottom() < w.viewportHeight());
        QCOMPARE(top, 100 - w.viewportHeight() / w.rowHeight() + 1);
        const std::optional<ListItem> hit = w.list->HitTest(QPoint(1, 1));
        QVERIFY(hit.has_value());
        QCOMPARE(hit->Index(), top);
        // Scrolling back by a row from the end moves the rows by one row's height.
        w.list->ScrollByPixels(-w.rowHeight());
        QCOMPARE(w.list->TopIndex(), top - 1);
        QCOMPARE(w.list->visualRect(w.entries.index(top - 2, 0)).top(), 0);
    }

    // Each row is as high as the item delegate makes an entry's line of text, in the font that
    // the list has now.
    void rowsAreOneLineOfTextHigh()
    {
        ListWindow w;
        QVERIFY(w.ready());
        QCOMPARE(w.rowHeight(), w.firstEntryTextHeight());
        QCOMPARE(w.list->visualRect(w.entries.index(1, 0)).top(), w.rowHeight());
        const int before = w.rowHeight();
        QFont larger = w.list->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        w.list->setFont(larger);
        QApplication::processEvents();
        QVERIFY(w.rowHeight() > before);
        QCOMPARE(w.rowHeight(), w.firstEntryTextHeight());
        QCOMPARE(w.list->visualRect(w.entries.index(1, 0)).top(), w.rowHeight());
    }
};

QTEST_MAIN(X11ListViewTest)
#include "tst_x11_list_view.moc"
