#pragma once

#include <array>

// The five system-wide hot keys of the main window, in the order of their HotKeyId values.
// Each is Ctrl+Shift with a letter; the atom name is interned to give the hot key's identifier.
enum class HotKeyAction { None, NextTrack, StartStop, PauseResume, PreviousTrack };

struct HotKeyDesign {
    const char *atomName;
    unsigned virtualKey;
    HotKeyAction action;
    // What the key does, as a desktop that asks the user to confirm it shows it.
    const char *description;
};

// Control (2) plus shift (4).
inline constexpr unsigned hotKeyModifiers = 6;

inline constexpr std::array<HotKeyDesign, 5> hotKeyTable{{
    {"A00F1", 0x42, HotKeyAction::NextTrack, "Play the next track"},         // B
    {"A00F2", 0x56, HotKeyAction::StartStop, "Start or stop playing"},       // V
    {"A00F3", 0x43, HotKeyAction::PauseResume, "Pause or resume"},           // C
    {"A00F4", 0x58, HotKeyAction::StartStop, "Start or stop playing"},       // X
    {"A00F5", 0x5A, HotKeyAction::PreviousTrack, "Play the previous track"}, // Z
}};

// The position (1 to 5) of the first hot key whose identifier equals id, or 0 for none.
[[nodiscard]] constexpr int HotKeySlot(const std::array<int, 5> &hotKeyIds, int id)
{
    for (std::size_t i = 0; i < hotKeyIds.size(); ++i) {
        if (hotKeyIds[i] == id) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}
