// The two kinds of front session behind frontInput(): the desktop (PM's input ring) and a
// full-screen session (its MGL event queue, key codes through mglKeyFromPmScan, positions
// turned upside down onto the mode's rows).
#include <platform/desktop.h>
#include <platform/front_input.h>
#include <platform/fullscreen.h>
#include <platform/machine.h>

#include "host_keys.h"
#include "internal/desktop_state.h"

namespace platform {
namespace {

// The front mode's height, for turning PM's upward y into a row; 0 without a mode.
int32_t modeHeight(ULONG session) {
    FullScreenSurface s;
    return fullScreenSurface(session, &s) ? static_cast<int32_t>(s.height) : 0;
}

// What was written is routed at once where this process hosts PM (the presenter's case): PM's
// messages are posted before the call returns, without waking PM's router thread for them.
bool routed(bool written) {
    if (written) routeWaitingDesktopInput();
    return written;
}

const FrontInput kDesktop = {
    0,
    false,
    [](ULONG, uint8_t scan, bool pressed) { return routed(injectKey(scan, pressed)); },
    [](ULONG, int32_t x, int32_t y) { return routed(injectPointerTo(x, y)); },
    [](ULONG, int32_t dx, int32_t dy) { return routed(injectPointerBy(dx, dy)); },
    [](ULONG, int button, bool pressed) { return routed(injectButton(button, pressed)); },
    [](uint32_t timeoutMs) { return waitDesktopInputRouted(timeoutMs); },
};

const FrontInput kFullScreen = {
    0,
    true,
    [](ULONG session, uint8_t scan, bool pressed) {
        return injectFullScreenKey(session, presenter::mglKeyFromPmScan(scan), pressed);
    },
    [](ULONG session, int32_t x, int32_t y) {
        const int32_t height = modeHeight(session);
        return height > 0 && injectFullScreenPointerTo(session, x, height - 1 - y);
    },
    [](ULONG session, int32_t dx, int32_t dy) {
        return injectFullScreenPointerBy(session, dx, dy == INT32_MIN ? INT32_MAX : -dy);
    },
    [](ULONG session, int button, bool pressed) {
        return injectFullScreenButton(session, button, pressed);
    },
    [](uint32_t) { return true; },  // queued for the session's EVT_getNext already
};

}  // namespace

FrontInput frontInput() {
    const ULONG front = foregroundSession();
    FrontInput ops = fullScreenSessionActive(front) ? kFullScreen : kDesktop;
    ops.session = front;
    return ops;
}

}  // namespace platform
