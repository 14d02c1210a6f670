#pragma once

#include "app/services.h"

// The hot keys of the running program: the desktop's backend (the shortcuts portal in a Wayland
// session, the X11 key grabs otherwise), told what each of the five keys does.
[[nodiscard]] HotKeysFactory ProgramHotKeys();
