// Grabbing the mouse, relative mode and moving the pointer.
#include "input/mouse_control.h"

#include <platform/dos.h>
#include <platform/pm.h>

#include <atomic>
#include <mutex>

#include "input/mouse_region.h"
#include "input/mouse_state.h"
#include "link/server_link.h"
#include "state/client.h"

namespace zentravo {

namespace {

// What a grab keeps to give back when it is released.
struct GrabState {
    // Serialises grabbing and releasing: the test of mouseState.grabbed, its change and the
    // saving or restoring of the region are one step, so that of two threads grabbing at once
    // only one saves the region (the other would save the grab's own rectangle), and a release
    // never runs between a grab's change of the flag and its saving of the region.
    std::mutex lock;
    // The constraint rectangle found when the grab began; guarded by lock.
    int32_t savedRegion[4] = {0, 0, 0, 0};
    // Whether any grab could ever read the rectangle. Until one could, a release gives the
    // pointer the whole desktop back instead of writing zeros, which would pin it to one pixel.
    bool savedRegionRead = false;
};
GrabState grabState;

}  // namespace

void recenterPointer() {
    if (sharedLoad(mglclient.fullScreenActive)) {
        postPointerToServer(sharedLoad(mglclient.fsWidth) / 2, sharedLoad(mglclient.fsHeight) / 2);
        return;
    }
    WinSetPointerPos(HWND_DESKTOP, mouseState.centreX.load(), mouseState.centreY.load());
}

extern "C" KVC_API void KVC_mouseGrab(int32_t grab) {
    mouseState.ungrabbedByFocus = 0;
    const uint8_t wanted = grab ? 1 : 0;
    std::lock_guard guard(grabState.lock);
    if (mouseState.grabbed.exchange(wanted) == wanted) return;
    const int32_t w = sharedLoad(mglclient.frameWidth);
    const int32_t h = sharedLoad(mglclient.frameHeight);
    if (wanted) {
        WinSetCapture(HWND_DESKTOP, sharedLoad(mglclient.hwndClient));
        WinSetPointer(HWND_DESKTOP, 0);
        if (getMouseConstrainedRegion(&grabState.savedRegion[0], &grabState.savedRegion[1],
                                      &grabState.savedRegion[2], &grabState.savedRegion[3]))
            grabState.savedRegionRead = true;
        kvcLog("Old mouse constrained region: %d,%d - %d,%d\n", grabState.savedRegion[0],
               grabState.savedRegion[1], grabState.savedRegion[2], grabState.savedRegion[3]);
        setMouseConstrainedRegion(0, 0, w - 1, h - 1);
        kvcLog("New mouse constrained region: 0,0 - %d,%d\n", w - 1, h - 1);
        return;
    }
    WinSetCapture(HWND_DESKTOP, 0);
    int32_t restored[4] = {grabState.savedRegion[0], grabState.savedRegion[1],
                           grabState.savedRegion[2], grabState.savedRegion[3]};
    if (!grabState.savedRegionRead) {
        RECTL desktop{};
        WinQueryWindowRect(HWND_DESKTOP, &desktop);
        restored[0] = restored[1] = 0;
        restored[2] = desktop.xRight - 1;
        restored[3] = desktop.yTop - 1;
    }
    setMouseConstrainedRegion(restored[0], restored[1], restored[2], restored[3]);
    kvcLog("Mouse constrained region restored: %ld,%ld - %ld,%ld\n", static_cast<long>(restored[0]),
           static_cast<long>(restored[1]), static_cast<long>(restored[2]),
           static_cast<long>(restored[3]));
}

extern "C" KVC_API void KVC_setMouseModeRelative(int32_t relative) {
    mouseState.relative = relative ? 1 : 0;
    if (!relative)
        callInputEvent(INPUT_MOUSE, sharedLoad(mglclient.frameWidth) / 2,
                       sharedLoad(mglclient.frameHeight) / 2);
}

extern "C" KVC_API void KVC_setMousePosition(int32_t x, int32_t y) {
    if (sharedLoad(mglclient.fullScreenActive)) {
        postPointerToServer(x, y);
        return;
    }
    WinSetPointerPos(HWND_DESKTOP, x, y);
}

}  // namespace zentravo
