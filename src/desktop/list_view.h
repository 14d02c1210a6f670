#pragma once

#include <QStringList>
#include <QTableView>
#include <optional>

class ListView;

// One entry of the list, addressed by its 1-based Index. Like the control's item objects it
// stays valid while the entry exists; reading or writing a removed entry is an error.
class ListItem {
public:
    ListItem(ListView &view, int index)
        : view_(&view)
        , index_(index)
    {
    }

    [[nodiscard]] int Index() const { return index_; }
    [[nodiscard]] QString Text() const;
    void setText(const QString &text) const;
    // Selecting an entry makes it the list's SelectedItem (single selection).
    void setSelected(bool selected) const;
    [[nodiscard]] bool Selected() const;
    void EnsureVisible() const;

private:
    ListView *view_;
    int index_;
};

// The entries collection of the list, as the list shows them.
class ListItemsCollection {
public:
    explicit ListItemsCollection(ListView &view)
        : view_(view)
    {
    }

    [[nodiscard]] int Count() const;
    // The entry at a 1-based index; an index out of range throws AppError.
    [[nodiscard]] ListItem Item(int index) const;
    [[nodiscard]] ListItem operator[](int index) const { return Item(index); }

private:
    ListView &view_;
};

// ListView1: the report-view list of the main window, a view of the entries model and the
// selection model it is given (ShowEntries): one column, single selection,
// entries with a 1-based Index and a Text (the display text of row Index - 1). The entries and
// the selection belong to the model's owner; the list shows them, scrolls, and reads what is
// under a point. The mouse selects nothing by itself: the window's handlers choose the entry
// that a press, a drag or a click leaves selected.
//
// Every row has the height of one line of text, so the control places a row by arithmetic:
// showing a long list lays out only the rows on screen, not one item per entry. It is a
// one-column table without grid or row numbers that moves through its rows as a list does.
class ListView final : public QTableView {
    Q_OBJECT
public:
    explicit ListView(QWidget *parent = nullptr);

    // Shows these entries (one text per row of column 0) with this selection, a selection
    // model of the same model. Both must outlive the view or be taken back (ShowEntries with
    // nothing) before they go.
    void ShowEntries(QAbstractItemModel *entries, QItemSelectionModel *selection);

    [[nodiscard]] ListItemsCollection ListItems() { return ListItemsCollection(*this); }
    // The selected entry; throws AppError when none is selected (as reading it fails).
    [[nodiscard]] ListItem SelectedItem();
    [[nodiscard]] bool HasSelection() const;
    // The entry under a point in the list's viewport coordinates, if any.
    [[nodiscard]] std::optional<ListItem> HitTest(QPoint point);
    // The 1-based index of the topmost visible entry (1 for an empty list).
    [[nodiscard]] int TopIndex() const;
    // The height of one row in pixels.
    [[nodiscard]] int RowHeightPixels() const;
    // Scrolls the rows vertically by a number of pixels (rounded to whole rows).
    void ScrollByPixels(int pixels);
    // Scrolls entry index to the top row where the list can scroll; pixel arithmetic that
    // overflows throws AppError.
    void ScrollToTop(int index);
    void SetColumnHeader(const QString &header);

    // The texts of every entry, in order.
    [[nodiscard]] QStringList Texts() const;

    // Used by ListItem/ListItemsCollection.
    [[nodiscard]] int count() const;
    void checkIndex(int index) const;
    [[nodiscard]] QString textAt(int index) const;
    void setTextAt(int index, const QString &text);
    void selectIndex(int index);
    [[nodiscard]] int selectedIndex() const;

protected:
    // Home and End go to the first and the last entry; Left and Right scroll a wide column
    // sideways. Other moves are the table's own.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void changeEvent(QEvent *event) override;
    // At every position of the scroll bar the top row shows whole, the end of the list
    // included, where the rows stop short of the bottom rather than cut the top one.
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    // A press, a release and a move with a button held leave the selection to the handlers: the
    // view's own choice would come later and win (at the release, the entry that a click's
    // playing scrolled under the pointer; during a drag, the entry under the pointer rather
    // than the dragged one). A move with no button held still updates the hovered row.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Sets the rows' height to that of one line of text in the list's font and style.
    void fitRowHeightToText();
    void keepTopRowWhole();
};
