#pragma once

#include <QString>

// What the transport needs of the list it plays from. Entries are addressed by a 1-based
// index; the selected entry is the current track. The playlist implements it for the program,
// a small fake for the transport's own tests.
class TrackList {
public:
    TrackList() = default;
    TrackList(const TrackList &) = delete;
    TrackList &operator=(const TrackList &) = delete;
    virtual ~TrackList() = default;

    [[nodiscard]] virtual int Count() const = 0;
    // The text (the path) of entry index; an index out of range throws AppError.
    [[nodiscard]] virtual QString Text(int index) const = 0;
    // The selected entry; 0 when none is selected.
    [[nodiscard]] virtual int SelectedIndex() const = 0;
    // The text of the selected entry; throws AppError (errors::objectNotSet) when none is.
    [[nodiscard]] virtual QString SelectedText() const = 0;
    // Makes entry index the selected one; an index out of range throws AppError.
    virtual void Select(int index) = 0;
    // Brings entry index into view: scrolled to the top of the list where the list can scroll,
    // selected, and the list given the keyboard focus. Overflowing pixel arithmetic throws
    // AppError (the error report then names the statement).
    virtual void ScrollTo(int index) = 0;
    // Makes the selected entry visible, scrolling as little as needed; throws AppError
    // (errors::objectNotSet) when none is selected.
    virtual void EnsureSelectedVisible() = 0;
    // The list is on the screen (its window is shown, not hidden in the notification area).
    [[nodiscard]] virtual bool Shown() const = 0;
};
