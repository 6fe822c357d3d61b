// The host window: opening it, placing the picture in it, and following PM's pointer and the
// session in front.
#include "host_window.h"

#include <platform/desktop.h>
#include <platform/fullscreen.h>
#include <platform/machine.h>
#include <platform/pm.h>

#include <cstdlib>
#include <string>

#include "internal/desktop_screen.h"
#include "letterbox.h"

namespace platform::presenter {
namespace {

// SDL's software renderer draws into the window's surface, which SDL shows through a GL
// texture of its own where the host has GL: a second render of every frame, costlier than the
// first. Sent to the host as it is, the surface costs one copy. A user's own
// SDL_FRAMEBUFFER_ACCELERATION keeps the last word (SDL lets the environment win).
void plainWindowSurface() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool softwareRendererAsked() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && SDL_strcasecmp(driver, "software") == 0;
}

// Lays a borderless window over the whole display, remembering where it was: a host without a
// window manager never acts on SDL's full-screen request.
void coverDisplay(Host& h) {
    // SDL answers size and place from what it has read of the host's events: take in a resize
    // or move the host made just before, so that the window comes back as it was.
    SDL_PumpEvents();
    SDL_GetWindowPosition(h.window, &h.windowed.x, &h.windowed.y);
    SDL_GetWindowSize(h.window, &h.windowed.w, &h.windowed.h);
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(h.window);
    if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowBordered(h.window, SDL_FALSE);
        SDL_SetWindowPosition(h.window, bounds.x, bounds.y);
        SDL_SetWindowSize(h.window, bounds.w, bounds.h);
    }
}

}  // namespace

Host::~Host() {
    front.release();
    screen.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
}

bool openHost(Host& h) {
    const ScreenSurface* screen = desktopScreen();
    const int w = screen ? static_cast<int>(screen->width) : 640;
    const int hgt = screen ? static_cast<int>(screen->height) : 480;
    const char* name = machineName();
    const std::string title = std::string("Machine ") + (name ? name : "?");
    h.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                hgt, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!h.window) return false;
    if (softwareRendererAsked()) plainWindowSurface();
    h.renderer = SDL_CreateRenderer(h.window, -1, 0);
    if (!h.renderer) {
        plainWindowSurface();
        h.renderer = SDL_CreateRenderer(h.window, -1, SDL_RENDERER_SOFTWARE);
    }
    return h.renderer != nullptr;
}

HostSize placePicture(Host& h, SDL_Rect* out) {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(h.renderer, &ow, &oh);
    SDL_GetWindowSize(h.window, &ww, &wh);
    const SurfaceView& s = h.front.current().view;
    const int sw = s.pixels ? static_cast<int>(s.width) : 0;
    const int sh = s.pixels ? static_cast<int>(s.height) : 0;
    const Box inRenderer = fitKeepingAspect(sw, sh, ow, oh);
    if (out) *out = {inRenderer.x, inRenderer.y, inRenderer.w, inRenderer.h};
    h.input.setPicture(fitKeepingAspect(sw, sh, ww, wh), sw, sh);
    return {ww, wh};
}

PointerMode followPointer(Host& h) {
    const DesktopPointer p = desktopPointer();
    // A full-screen session has no host pointer: its mouse is relative, kept on its mode.
    // A program that hides the pointer and takes the mouse wants motion, not positions.
    const bool fullScreen = fullScreenSessionActive(foregroundSession());
    const bool hidden = p.hidden || fullScreen;
    const bool relative = (p.hidden && p.captured) || fullScreen;
    if (hidden != h.cursorHidden) {
        SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
        h.cursorHidden = hidden;
    }
    if (relative != h.input.relative()) {
        // Relative mode may be refused by the host; the pointer then follows positions.
        const bool granted =
            SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE) == 0 || !relative;
        h.input.setRelative(relative && granted);
    }
    return {hidden, h.input.relative()};
}

// PLATFORM_FS_WINDOWED=1 keeps the host window a window whatever is in front.
bool followFront(Host& h) {
    const char* windowed = std::getenv("PLATFORM_FS_WINDOWED");
    const bool keepWindow = windowed && std::string(windowed) == "1";
    const bool want = fullScreenSessionActive(foregroundSession()) && !keepWindow;
    if (want && !h.hostFullScreen) {
        coverDisplay(h);
        SDL_SetWindowFullscreen(h.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_RaiseWindow(h.window);
        h.hostFullScreen = true;
    } else if (!want && h.hostFullScreen) {
        SDL_SetWindowFullscreen(h.window, 0);
        SDL_SetWindowBordered(h.window, SDL_TRUE);
        SDL_SetWindowSize(h.window, h.windowed.w, h.windowed.h);
        SDL_SetWindowPosition(h.window, h.windowed.x, h.windowed.y);
        h.hostFullScreen = false;
    }
    return h.hostFullScreen;
}

}  // namespace platform::presenter
