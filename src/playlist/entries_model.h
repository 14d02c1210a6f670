#pragma once

#include "playlist/packed_texts.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

// The entries of the playlist: one text (a track path) each, in play order. The playlist owns
// it and the list control shows it; the program keeps no other list of tracks. The texts are
// held packed: the control asks for the rows it shows, and only those are made into texts.
class ListEntriesModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    // An entry's text (display or edit role), and the column's header text.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role) override;

    void appendAll(const PackedTexts &texts);
    void clear();
    void setText(int row, const QString &text);
    [[nodiscard]] QString text(int row) const { return texts_.at(row); }
    [[nodiscard]] const PackedTexts &texts() const { return texts_; }
    void setHeader(const QString &header);

private:
    PackedTexts texts_;
    QString header_;
};

// True when an entry has exactly this text (case-sensitive); false for no entries.
[[nodiscard]] bool IsInList(const PackedTexts &entries, const QString &text);
