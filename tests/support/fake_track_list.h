#pragma once

#include "core/track_list.h"

#include <QList>
#include <QStringList>
#include <functional>

// A list for the transport to play from, held in memory. It behaves as the window's list
// control does where the transport can tell: the first entry added to an empty list becomes
// the selected one, and a change of the entries or of the selection is told (onChange) as the
// control tells it, a selection only when it really changes.
class FakeTrackList final : public TrackList {
public:
    [[nodiscard]] int Count() const override { return int(entries.size()); }
    [[nodiscard]] QString Text(int index) const override;
    [[nodiscard]] int SelectedIndex() const override { return selected_; }
    [[nodiscard]] QString SelectedText() const override;
    void Select(int index) override;
    void ScrollTo(int index) override;
    void EnsureSelectedVisible() override;
    [[nodiscard]] bool Shown() const override { return shown; }

    // The test's own changes of the list.
    void Add(const QString &entry);
    void Clear();
    void SetText(int index, const QString &text);
    void ClearSelection();

    QStringList entries;
    bool shown = false;
    // The entries scrolled to the top (ScrollTo), in order.
    QList<int> scrolledTo;
    // The selections, in order, as the control's selection model tells them.
    QList<int> selections;
    std::function<void()> onChange;

private:
    void checkIndex(int index) const;
    void setSelected(int index);
    void changed() const;

    int selected_ = 0;
};
