#include "playlist/entries_model.h"

int ListEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

QVariant ListEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= texts_.size()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return texts_.at(index.row());
    }
    return {};
}

QVariant ListEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return header_;
    }
    return {};
}

Qt::ItemFlags ListEntriesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ListEntriesModel::appendAll(const PackedTexts &texts)
{
    if (texts.isEmpty()) {
        return;
    }
    const int first = static_cast<int>(texts_.size());
    beginInsertRows({}, first, first + static_cast<int>(texts.size()) - 1);
    texts_.append(texts); // an empty list shares the caller's entries instead of copying them
    endInsertRows();
}

void ListEntriesModel::clear()
{
    beginResetModel();
    texts_.clear();
    endResetModel();
}

void ListEntriesModel::setText(int row, const QString &text)
{
    texts_.replace(row, text);
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListEntriesModel::setHeader(const QString &header)
{
    header_ = header;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

bool IsInList(const PackedTexts &entries, const QString &text)
{
    return entries.contains(text);
}

bool ListEntriesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= texts_.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return false;
    }
    setText(index.row(), value.toString());
    return true;
}

bool ListEntriesModel::setHeaderData(int section, Qt::Orientation orientation,
                                     const QVariant &value, int role)
{
    if (section != 0 || orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return false;
    }
    setHeader(value.toString());
    return true;
}
