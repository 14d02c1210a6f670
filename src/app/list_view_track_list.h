#pragma once

#include "core/track_list.h"

class ListView;

// The window's list control as the list the transport plays from: its entries, its selection
// (the current track) and its scrolling.
class ListViewTrackList final : public TrackList {
public:
    explicit ListViewTrackList(ListView &view)
        : view_(view)
    {
    }

    [[nodiscard]] int Count() const override;
    [[nodiscard]] QString Text(int index) const override;
    [[nodiscard]] int SelectedIndex() const override;
    [[nodiscard]] QString SelectedText() const override;
    void Select(int index) override;
    void ScrollTo(int index) override;
    void EnsureSelectedVisible() override;
    [[nodiscard]] bool Shown() const override;

private:
    ListView &view_;
};
