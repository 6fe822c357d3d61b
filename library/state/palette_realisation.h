// An 8-bit frame on an 8-bit screen: the frame's palette realised on the screen, as a
// 256-colour system's programs do, so the window shows the frame's own colours while it is
// active (the desktop's come back while another window is).
#pragma once

namespace zentravo {

// Realises the frame's palette through DIVE when the frame and the screen are 8-bit and the
// palette changed (changed: a present took the game's change) or is not realised on this DIVE
// instance yet; gives it up when the frame is no longer 8-bit. Called by the window's
// presentation paths before they blit, on the display thread.
void realiseFramePalette(bool changed);

}  // namespace zentravo
