#include "playlist/playlist.h"

#include "core/app_error.h"
#include "core/error_report.h"
#include "core/log.h"
#include "playlist/playlist_store.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace {

// A change to the list is stored this long after it, so that a crash or a power cut loses at
// most these seconds of changes, and a burst of changes costs one write.
constexpr int storeDelayMs = 2000;

} // namespace

Playlist::Playlist(PlaylistStore &store, MessageBoxes &messages, QObject *parent)
    : QObject(parent)
    , model_(this)
    , selection_(&model_)
    , store_(store)
    , messages_(messages)
    , storeTimer_(new QTimer(this))
{
    storeTimer_->setSingleShot(true);
    storeTimer_->setInterval(storeDelayMs);
    connect(storeTimer_, &QTimer::timeout, this, &Playlist::StoreAfterChange);
    // Not restarted by later changes: the first change of a burst fixes when it is stored.
    connect(this, &Playlist::entriesChanged, this, [this] {
        if (storingAfterChanges_ && !storeTimer_->isActive()) {
            storeTimer_->start();
        }
    });
    // Edits made through the model itself (the list control renaming an entry) are changes too.
    const auto editedThroughModel = [this] {
        if (!editing_) {
            Q_EMIT entriesChanged();
        }
    };
    connect(&model_, &QAbstractItemModel::dataChanged, this, editedThroughModel);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, editedThroughModel);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, editedThroughModel);
    connect(&model_, &QAbstractItemModel::modelReset, this, editedThroughModel);
}

Playlist::~Playlist() = default;

int Playlist::Count() const
{
    return model_.rowCount();
}

QString Playlist::Text(int index) const
{
    checkIndex(index);
    return model_.text(index - 1);
}

int Playlist::SelectedIndex() const
{
    const QModelIndexList selected = selection_.selectedRows();
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

QString Playlist::SelectedText() const
{
    const int index = SelectedIndex();
    if (index == 0) {
        throw AppError(errors::objectNotSet);
    }
    return model_.text(index - 1);
}

void Playlist::Select(int index)
{
    checkIndex(index);
    selection_.setCurrentIndex(model_.index(index - 1),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Playlist::ScrollTo(int index)
{
    if (view_.scrollToTop) {
        view_.scrollToTop(index);
    }
    Select(index);
    if (view_.takeFocus) {
        view_.takeFocus();
    }
}

void Playlist::EnsureSelectedVisible()
{
    const int index = SelectedIndex();
    if (index == 0) {
        throw AppError(errors::objectNotSet);
    }
    if (view_.ensureVisible) {
        view_.ensureVisible(index);
    }
}

bool Playlist::Shown() const
{
    return view_.shown && view_.shown();
}

bool Playlist::Contains(const QString &text) const
{
    return IsInList(model_.texts(), text);
}

void Playlist::Add(const QString &path)
{
    AddAll(QStringList{path});
}

void Playlist::AddAll(const PackedTexts &paths)
{
    {
        const QScopedValueRollback editing(editing_, true);
        const int before = Count();
        model_.appendAll(paths);
        selectFirstIfFilledFromEmpty(before);
    }
    Q_EMIT entriesChanged();
}

void Playlist::SetText(int index, const QString &text)
{
    checkIndex(index);
    {
        const QScopedValueRollback editing(editing_, true);
        model_.setText(index - 1, text);
    }
    Q_EMIT entriesChanged();
}

void Playlist::Clear()
{
    {
        const QScopedValueRollback editing(editing_, true);
        model_.clear();
    }
    Q_EMIT entriesChanged();
}

void Playlist::checkIndex(int index) const
{
    if (index < 1 || index > Count()) {
        throw AppError(errors::indexOutOfBounds);
    }
}

void Playlist::selectFirstIfFilledFromEmpty(int countBefore)
{
    if (countBefore == 0 && Count() > 0) {
        Select(1);
    }
}

StoredPlaylistEntries Playlist::ReadStored()
{
    return store_.readList();
}

void Playlist::MarkStored()
{
    storedMark_ = StoredMark{Texts()};
    storeTimer_->stop();
}

void Playlist::MarkStoreUnlikeAnyList()
{
    storedMark_ = StoredMark{{}, true};
    storeTimer_->stop();
}

// Entries shared with the list compare equal at once; a changed list is told entry by entry.
bool Playlist::matchesStoredMark() const
{
    return storedMark_ && !storedMark_->unlikeAnyList && storedMark_->entries == Texts();
}

// The store without a list value gets one, the empty list included.
bool Playlist::DiffersFromStore() const
{
    return !matchesStoredMark() || !store_.containsList();
}

void Playlist::WriteToStore()
{
    store_.writeList(Texts());
    storedMark_ = StoredMark{Texts()};
}

void Playlist::WriteChanged()
{
    storeTimer_->stop();
    // Until the start-up has rebuilt the list from the store, the store is the list: an ending
    // that comes before must not write the still empty list over it.
    if (!storedMark_ || matchesStoredMark()) {
        return;
    }
    WriteToStore();
}

bool Playlist::StoreIfChanged()
{
    try {
        WriteChanged();
        return true;
    } catch (const AppError &error) {
        Log::failure() << "The list could not be stored:" << error.what();
        return false;
    }
}

// A refusal is told once, not at every change: the user learns that the list is not being kept,
// and is not asked to acknowledge it again while the store goes on refusing. Once a store
// succeeds, a later refusal is news again.
void Playlist::StoreAfterChange()
{
    if (refusalReported_) {
        refusalReported_ = !StoreIfChanged();
        return;
    }
    ErrorReport report(messages_, modules::form1, QStringLiteral("StorePlaylistAfterChange"));
    refusalReported_ = !report.at(100, [&] { WriteChanged(); });
}

void Playlist::StopStoringAfterChanges()
{
    storingAfterChanges_ = false;
    storeTimer_->stop();
}
