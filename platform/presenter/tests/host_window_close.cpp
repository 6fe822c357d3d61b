// WM_DELETE_WINDOW through Xlib.
#include "host_window_close.h"

#include <X11/Xlib.h>

namespace presentertest {

// Sends the request over a connection of its own. With an empty event mask the X server passes it
// to the client that created the window; true means it was sent, not obeyed.
bool closeHostWindow(unsigned long xWindow) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xWindow;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, xWindow, False, NoEventMask, &e) != 0;
    XCloseDisplay(d);
    return sent;
}

}  // namespace presentertest
