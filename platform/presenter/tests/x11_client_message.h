// Sends a client message to an SDL window through the X server from a connection of the
// caller's own (kept apart from the tests: Xlib's macros clash with GoogleTest's names).
#pragma once

#include <SDL2/SDL_video.h>

namespace presentertest {

// False when the window is not an X11 one or the display cannot be reached.
bool sendX11ClientMessage(SDL_Window* window);

}  // namespace presentertest
