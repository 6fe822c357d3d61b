// A client message from a connection of its own (x11_client_message.h).
#include "x11_client_message.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace presentertest {

// Opens a second connection to the X server just to send the window one ClientMessage, then closes
// it; the result says whether the event could be sent, not whether SDL handled it.
bool sendX11ClientMessage(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks the version in the struct, so it must be filled in first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = info.info.x11.window;
    message.xclient.message_type = XInternAtom(display, "PRESENTER_TEST", False);
    message.xclient.format = 32;
    const bool sent = XSendEvent(display, info.info.x11.window, False, NoEventMask, &message);
    XCloseDisplay(display);  // flushes
    return sent;
}

}  // namespace presentertest
