// The host's window for the machine's screen: its SDL window and renderer, the texture of the
// front screen, the host's input, and how the window follows the session in front.
#pragma once

#include <SDL2/SDL.h>

#include "front_screen.h"
#include "host_input.h"
#include "screen_texture.h"

namespace platform::presenter {

struct Host {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ScreenTexture screen;  // the front screen as the renderer holds it
    HostInput input;
    bool cursorHidden = false;
    bool hostFullScreen = false;
    SDL_Rect windowed{};  // where the window was before it went full screen
    FrontTracker front;

    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();
};

// Opens the window (the desktop's size, titled with the machine's name) and its renderer.
bool openHost(Host& h);

// Where the picture of the front screen goes in renderer pixels (out, when given) and in window
// coordinates, which the input side gets (they differ on a high-density host display). Returns
// the window's size.
struct HostSize {
    int width = 0, height = 0;
};
HostSize placePicture(Host& h, SDL_Rect* out);

// Follows PM's pointer: the host pointer hides while PM's is hidden, and the host mouse turns
// relative while PM's pointer is also captured. Returns the mode it left.
struct PointerMode {
    bool hidden = false;
    bool relative = false;
};
PointerMode followPointer(Host& h);

// The host window follows the front session: full screen while a full-screen session is in
// front, back as it was when the desktop returns. Returns whether it is full screen now.
bool followFront(Host& h);

}  // namespace platform::presenter
