#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

// System-wide hot keys: keys that reach the player whichever program has the focus. The
// program asks for an identifier per name, then registers a key combination under it; a press
// of the combination calls the handler with that identifier, on the main thread.
//
// Two backends: X11 key grabs (X11 sessions, and the fallback everywhere) and the desktop's
// global-shortcuts portal (Wayland sessions). The rest of the program does not know which one
// runs (MakeDesktopHotKeys picks it).
class HotKeys {
public:
    using Handler = std::function<void(int id)>;

    virtual ~HotKeys() = default;

    // Names that addAtom will be asked for next; a backend may ask for them all at once.
    virtual void expectAtoms(const std::vector<QByteArray> &names) { (void)names; }
    // The identifier of a name: the same for the same name, never 0; 0 on failure.
    [[nodiscard]] virtual int addAtom(const QByteArray &name) = 0;
    // Registers a combination (hotkey_modifiers flags plus a virtual-key code) under an
    // identifier. A combination that the desktop does not grant (another program holds it, the
    // user refused it) stays unregistered, silently: false when that is known at once.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
};

// The modifier flags of a hot key, as the hot-key table gives them (control + shift = 6).
namespace hotkey_modifiers {
inline constexpr unsigned alt = 1;
inline constexpr unsigned control = 2;
inline constexpr unsigned shift = 4;
inline constexpr unsigned win = 8;
} // namespace hotkey_modifiers
