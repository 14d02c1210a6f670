#include "desktop/list_view.h"

#include "core/app_error.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace {

int checkedScrollPixels(int index, int top, int rowHeight)
{
    int rows = 0;
    int pixels = 0;
    if (__builtin_sub_overflow(index, top, &rows) ||
        __builtin_mul_overflow(rows, rowHeight, &pixels)) {
        throw AppError(errors::overflow);
    }
    return pixels;
}

} // namespace

QString ListItem::Text() const
{
    return view_->textAt(index_);
}

void ListItem::setText(const QString &text) const
{
    view_->setTextAt(index_, text);
}

void ListItem::setSelected(bool selected) const
{
    view_->checkIndex(index_);
    if (selected) {
        view_->selectIndex(index_);
    } else if (view_->selectedIndex() == index_) {
        view_->selectionModel()->clearSelection();
    }
}

bool ListItem::Selected() const
{
    view_->checkIndex(index_);
    return view_->selectedIndex() == index_;
}

void ListItem::EnsureVisible() const
{
    view_->checkIndex(index_);
    view_->scrollTo(view_->model()->index(index_ - 1, 0), QAbstractItemView::EnsureVisible);
}

int ListItemsCollection::Count() const
{
    return view_.count();
}

ListItem ListItemsCollection::Item(int index) const
{
    view_.checkIndex(index);
    return ListItem(view_, index);
}

ListView::ListView(QWidget *parent)
    : QTableView(parent)
{
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list for the next control; it does not walk its entries.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    // A column wider than the list scrolls sideways by pixels, not by whole columns.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // No row numbers; every row one line high.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowHeightToText();

    // The column's caption sits at its left and stays as it is while a row is selected; the
    // column can be widened, not moved, and a click on it selects nothing.
    QHeaderView *columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
}

void ListView::ShowEntries(QAbstractItemModel *entries, QItemSelectionModel *selection)
{
    setModel(entries);
    if (selection != nullptr) {
        setSelectionModel(selection);
    }
    // Set once the header has its model: it lays its sections out for it now, not later.
    horizontalHeader()->setStretchLastSection(false);
}

void ListView::fitRowHeightToText()
{
    // What the item delegate asks of the style for a row showing one line of text.
    QStyleOptionViewItem line;
    initViewItemOption(&line);
    line.features |= QStyleOptionViewItem::HasDisplay;
    line.text = QStringLiteral("X");
    const int height =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), this).height();
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void ListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitRowHeightToText();
    }
}

void ListView::updateGeometries()
{
    QTableView::updateGeometries();
    keepTopRowWhole();
}

void ListView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    keepTopRowWhole();
}

void ListView::keepTopRowWhole()
{
    // At the end of its range a table puts the last row against the bottom, which cuts the row
    // at the top.
    QHeaderView *rows = verticalHeader();
    const int top = verticalScrollBar()->value() * rows->defaultSectionSize();
    const int shift = rows->offset() - top;
    if (shift != 0) {
        rows->setOffset(top);
        viewport()->scroll(0, shift);
    }
}

QModelIndex ListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // With no current row every move starts at the first row.
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return QTableView::moveCursor(cursorAction, modifiers);
    }
    switch (cursorAction) {
    case MoveHome:
    case MoveEnd:
        // A table's Home and End stay in the row unless Control is held.
        return QTableView::moveCursor(cursorAction, modifiers | Qt::ControlModifier);
    case MovePageUp: {
        // A page up is measured from the current row's top edge, as a page down is.
        const int row = rowAt(visualRect(current).top() - viewport()->height());
        return current.siblingAtRow(std::max(row, 0));
    }
    case MoveLeft:
    case MoveRight: {
        const bool towardsEnd = (cursorAction == MoveRight) != isRightToLeft();
        QScrollBar *sideways = horizontalScrollBar();
        sideways->setValue(sideways->value() +
                           (towardsEnd ? sideways->singleStep() : -sideways->singleStep()));
        return current;
    }
    default:
        break;
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

ListItem ListView::SelectedItem()
{
    const int index = selectedIndex();
    if (index == 0) {
        throw AppError(errors::objectNotSet);
    }
    return ListItem(*this, index);
}

bool ListView::HasSelection() const
{
    return selectedIndex() != 0;
}

std::optional<ListItem> ListView::HitTest(QPoint point)
{
    const QModelIndex hit = indexAt(point);
    if (!hit.isValid()) {
        return std::nullopt;
    }
    return ListItem(*this, hit.row() + 1);
}

int ListView::TopIndex() const
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() + 1 : 1;
}

int ListView::RowHeightPixels() const
{
    if (count() == 0) {
        return 0;
    }
    return rowHeight(0);
}

void ListView::ScrollByPixels(int pixels)
{
    const int rowHeight = RowHeightPixels();
    if (rowHeight <= 0) {
        return;
    }
    // The vertical scroll bar of a list of rows of one height counts rows.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + pixels / rowHeight);
}

void ListView::ScrollToTop(int index)
{
    ScrollByPixels(checkedScrollPixels(index, TopIndex(), RowHeightPixels()));
}

void ListView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ListView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ListView::SetColumnHeader(const QString &header)
{
    if (model() != nullptr) {
        model()->setHeaderData(0, Qt::Horizontal, header);
    }
}

QStringList ListView::Texts() const
{
    QStringList texts;
    const int rows = count();
    texts.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        texts.append(model()->index(row, 0).data().toString());
    }
    return texts;
}

int ListView::count() const
{
    return model() != nullptr ? model()->rowCount() : 0;
}

void ListView::checkIndex(int index) const
{
    if (index < 1 || index > count()) {
        throw AppError(errors::indexOutOfBounds);
    }
}

QString ListView::textAt(int index) const
{
    checkIndex(index);
    return model()->index(index - 1, 0).data().toString();
}

void ListView::setTextAt(int index, const QString &text)
{
    checkIndex(index);
    model()->setData(model()->index(index - 1, 0), text);
}

void ListView::selectIndex(int index)
{
    checkIndex(index);
    const QModelIndex target = model()->index(index - 1, 0);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
}

int ListView::selectedIndex() const
{
    if (selectionModel() == nullptr) {
        return 0;
    }
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}
