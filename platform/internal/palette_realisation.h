// Colours realised on the desktop's 8-bit screen, as 256-colour systems do it: the screen
// shows a window's own colours while its frame is the active window, and the machine's system
// palette otherwise. DIVE realises colours on behalf of its callers; PM keeps them and switches
// the screen's palette as the active window changes (platform/pm/palette_realisation.cpp).
// Internal to the platform.
#pragma once

#include <cstdint>

namespace platform {

// Realises 256 colours (0x00RRGGBB) under owner's name for the windows the calling thread
// draws into: those of its windows that asked for visible-region notifications. The screen
// shows them while the frame of one of those windows is active (the owner that realised last
// wins when several could). A later call of the same owner replaces its colours; null colours
// give them up. False, and nothing kept, when the calling thread has no such window.
bool realisePalette(uint32_t owner, const uint32_t* colours);

}  // namespace platform
