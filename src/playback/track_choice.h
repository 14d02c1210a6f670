#pragma once

#include <QString>

class ClockRandom;

// The decisions of the track choice, without the list control.

// RandomUpTo(count) taken as a whole number: 1 to count, uniform; 1 when count is 0.
[[nodiscard]] int DrawEntry(ClockRandom &random, int count);

// The random choice's second half: given a first draw, draws again while it equals lastPlayed
// so that the same entry never plays twice in a row when there is a choice (count > 1).
// lastPlayed 0 means no entry to avoid: the first draw stands.
[[nodiscard]] int DrawAgainWhileSame(ClockRandom &random, int count, int entry, int lastPlayed);

// The in-order move from the selected entry (1-based), wrapping at both ends.
[[nodiscard]] int NextInOrder(int selected, int count, bool goBack);

// A file that can be played: an existing regular file whose name does not begin with "."
// (a hidden file counts as missing). Never blocks, also on a FIFO or a device.
[[nodiscard]] bool IsNormalExistingFile(const QString &path);
