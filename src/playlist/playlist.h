#pragma once

#include "core/track_list.h"
#include "playlist/entries_model.h"
#include "playlist/stored_playlist.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class MessageBoxes;
class PlaylistStore;
class QTimer;

// What the playlist asks of the control that shows it. The application wires the list control
// in; without it scrolling and focus do nothing and the list counts as not shown.
struct PlaylistView {
    // Scrolls entry index (1-based) to the top row where the list can scroll; overflowing
    // pixel arithmetic throws AppError.
    std::function<void(int index)> scrollToTop{};
    // Scrolls as little as needed to show entry index.
    std::function<void(int index)> ensureVisible{};
    // Gives the list the keyboard focus.
    std::function<void()> takeFocus{};
    // The list is on the screen (its window shown, not hidden in the notification area).
    std::function<bool()> shown{};
};

// The playlist: its entries (track paths, in play order, duplicates allowed) in a model that
// the list control shows, and the selection in that model's selection model, whose selected
// entry is the current track. Entries are addressed by a 1-based index. While it holds entries
// one of them is selected: filling an empty list selects its first entry.
//
// It keeps the list stored: a change is stored a few seconds after it (the first change of a
// burst fixes when), and the ways out store it if it changed. What the store last held is kept
// as a mark, so that an unchanged list is never written again.
class Playlist final : public QObject, public TrackList {
    Q_OBJECT
public:
    Playlist(PlaylistStore &store, MessageBoxes &messages, QObject *parent = nullptr);
    ~Playlist() override;

    // ---- What the list control shows ----
    [[nodiscard]] ListEntriesModel &entries() { return model_; }
    [[nodiscard]] QItemSelectionModel &selection() { return selection_; }
    void SetView(PlaylistView view) { view_ = std::move(view); }

    // ---- The track list ----
    [[nodiscard]] int Count() const override;
    [[nodiscard]] QString Text(int index) const override;
    [[nodiscard]] int SelectedIndex() const override;
    [[nodiscard]] QString SelectedText() const override;
    void Select(int index) override;
    void ScrollTo(int index) override;
    void EnsureSelectedVisible() override;
    [[nodiscard]] bool Shown() const override;

    // ---- The entries ----
    // The entries in order, held packed: a text is made for each one asked for.
    [[nodiscard]] const PackedTexts &Texts() const { return model_.texts(); }
    // True when an entry has exactly this text (case-sensitive).
    [[nodiscard]] bool Contains(const QString &text) const;
    // Appends at the end, unchanged.
    void Add(const QString &path);
    void AddAll(const PackedTexts &paths);
    // An index out of range throws AppError.
    void SetText(int index, const QString &text);
    void Clear();

    // ---- The store ----
    // What the store holds; throws AppError when it cannot be read.
    [[nodiscard]] StoredPlaylistEntries ReadStored();
    // The store holds what the list holds now (the start-up has rebuilt the list from it): an
    // unchanged list is not written again, and no store waits for the changes so far.
    void MarkStored();
    // The store holds damage kept aside: whatever the list holds goes to the next store.
    void MarkStoreUnlikeAnyList();
    // The user has been told that this run's list is not stored: the stores after a change
    // do not tell it again until one succeeds.
    void RefusalAlreadyTold() { refusalReported_ = true; }
    // The list differs from what the store holds, or the store holds none. Without a mark
    // (the start-up has not read the store) it always does.
    [[nodiscard]] bool DiffersFromStore() const;
    // Stores the list as it is; a refused write throws AppError.
    void WriteToStore();
    // Stores the list when it differs from what the store last held; a refused write is only
    // logged (the ways out that use it cannot show a box). Returns false when refused. Does
    // nothing before the start-up has rebuilt the list from the store.
    bool StoreIfChanged();
    // The same a few seconds after a change to the list, while the program runs: the first
    // refusal is reported (standard error report, StorePlaylistAfterChange), later ones are
    // logged until a store succeeds again.
    void StoreAfterChange();
    // The program ends: from now on the ways out store the list, not the delay after a change.
    void StopStoringAfterChanges();

Q_SIGNALS:
    // Any change to the entries or their order.
    void entriesChanged();

private:
    // What the store last held: its entries, which share the list's own until the list changes
    // (telling an unchanged list from the store then costs nothing, however long it is), or a
    // store that holds nothing this program could show.
    struct StoredMark {
        PackedTexts entries;
        bool unlikeAnyList = false;
    };
    [[nodiscard]] bool matchesStoredMark() const;
    void checkIndex(int index) const;
    void selectFirstIfFilledFromEmpty(int countBefore);
    void WriteChanged();

    ListEntriesModel model_;
    QItemSelectionModel selection_;
    PlaylistView view_;
    PlaylistStore &store_;
    MessageBoxes &messages_;
    // The playlist's own edits tell their change once, when done.
    bool editing_ = false;
    QTimer *storeTimer_ = nullptr;
    bool storingAfterChanges_ = true;
    // Kept until the next store replaces it: a list changed since keeps the entries it lost
    // alive until then.
    std::optional<StoredMark> storedMark_;
    bool refusalReported_ = false;
};
