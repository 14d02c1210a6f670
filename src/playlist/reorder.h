#pragma once

#include <QString>
#include <optional>

// One step of drag-to-reorder: the dragged entry and the entry under the cursor exchange their
// texts (two entries swap; nothing is inserted), and the list scrolls one row when the cursor
// is near the top or bottom of the screen.

// An entry as the step sees it: its 1-based index and its text.
struct ReorderEntry {
    int index = 0;
    QString text;
};

struct ReorderStep {
    // The two texts change places; the hit entry becomes the selected, dragged entry.
    bool swap = false;
    // The 1-based entry to scroll into view after the swap, or 0.
    int scrollTo = 0;
};

// Screen rows, in whole-screen pixels: above the first the row before the hit entry is
// brought into view, from the second on the row after it.
inline constexpr int scrollUpBelowScreenY = 305;
inline constexpr int scrollDownFromScreenY = 365;

// dragged: the entry being dragged (none before any item click); hit: the entry under the
// cursor (none over empty space); screenY: the cursor's screen row; count: entries in the list.
[[nodiscard]] ReorderStep PlanReorderStep(const std::optional<ReorderEntry> &dragged,
                                          const std::optional<ReorderEntry> &hit, int screenY,
                                          int count);
