#include "desktop/list_view.h"

#include "core/app_error.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

QString ListItem::Text() const
{
    view_->checkIndex(index_);
    return view_->entries().text(index_ - 1);
}

void ListItem::setText(const QString &text) const
{
    view_->checkIndex(index_);
    view_->entries().setText(index_ - 1, text);
    Q_EMIT view_->entriesChanged();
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
    view_->scrollTo(view_->entries().index(index_ - 1), QAbstractItemView::EnsureVisible);
}

ListItem ListItemsCollection::Add(const QString &text) const
{
    const int before = Count();
    view_.entries().append(text);
    if (before == 0) {
        view_.selectIndex(1);
    }
    Q_EMIT view_.entriesChanged();
    return ListItem(view_, before + 1);
}

void ListItemsCollection::Clear() const
{
    view_.entries().clear();
    Q_EMIT view_.entriesChanged();
}

int ListItemsCollection::Count() const
{
    return view_.entries().rowCount();
}

ListItem ListItemsCollection::Item(int index) const
{
    view_.checkIndex(index);
    return ListItem(view_, index);
}

ListView::ListView(QWidget *parent)
    : QTreeView(parent)
    , model_(this)
{
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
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
    if (model_.rowCount() == 0) {
        return 0;
    }
    return sizeHintForRow(0);
}

void ListView::ScrollByPixels(int pixels)
{
    const int rowHeight = RowHeightPixels();
    if (rowHeight <= 0) {
        return;
    }
    // The vertical scroll bar of a uniform-height list counts rows.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + pixels / rowHeight);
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
    QTreeView::mouseMoveEvent(event);
}

void ListView::SetColumnHeader(const QString &header)
{
    model_.setHeader(header);
}

void ListView::AddAll(const QStringList &texts)
{
    const int before = model_.rowCount();
    model_.appendAll(texts);
    selectFirstIfFilledFromEmpty(before);
    Q_EMIT entriesChanged();
}

void ListView::checkIndex(int index) const
{
    if (index < 1 || index > model_.rowCount()) {
        throw AppError(errors::indexOutOfBounds);
    }
}

void ListView::selectIndex(int index)
{
    checkIndex(index);
    const QModelIndex target = model_.index(index - 1);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
}

int ListView::selectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

void ListView::selectFirstIfFilledFromEmpty(int countBefore)
{
    if (countBefore == 0 && model_.rowCount() > 0) {
        selectIndex(1);
    }
}
