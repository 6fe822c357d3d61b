// The client window's procedure: creation, paint, present, commands and close; the visible
// region and the scale have files of their own.
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/pm.h>

#include "blitters/regions.h"
#include "device_input/joystick.h"
#include "input/mouse_control.h"
#include "input/mouse_state.h"
#include "input/server_listener.h"
#include "input/window_input.h"
#include "link/server_link.h"
#include "state/client.h"
#include "state/presentation_path.h"
#include "window/window.h"

namespace zentravo {

namespace {

// Starting room only: queryVisibleRects gets a larger block when a region has more rectangles.
constexpr ULONG kInitialRects = 100;
// As the answer to WM_CREATE, a nonzero value makes PM give up creating the window.
const MRESULT kRefused = MRFROMLONG(0xFFFF);

std::optional<MRESULT> created() {
    sharedStore(mglclient.presentReady, 1);
    sharedStore(sessionFlags.serverUp, 0);
    blitRegions.valid = 0;

    void* block = nullptr;
    // Must come before the new block is stored, because it frees the old one and resets the
    // pointer and capacity.
    releaseVisibleRegionStore();
    // Failure here is not fatal: capacity stays 0, and the first query that finds rectangles tries
    // to allocate again.
    if (DosAllocSharedMem(&block, nullptr, kInitialRects * sizeof(RECTL),
                          PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR) {
        visibleRects.rects = static_cast<RECTL*>(block);
        visibleRects.capacity = kInitialRects;
    }

    RECTL desktop{};
    WinQueryWindowRect(HWND_DESKTOP, &desktop);
    // Half the desktop's extent, so a 640 by 480 desktop gives 320 and 240.
    mouseState.centreX.store((desktop.xRight - desktop.xLeft) / 2);
    mouseState.centreY.store((desktop.yTop - desktop.yBottom) / 2);

    HDIVE dive = 0;
    PVOID screen = nullptr;
    if (DiveOpen(&dive, FALSE, &screen) != NO_ERROR) return kRefused;
    mglclient.screenBuffer = static_cast<uint8_t*>(screen);
    // Until this handle is stored, visibleRegionEnabled returns without setting up a path.
    sharedStore(mglclient.hDive, dive);
    if (windowPath().attachFrame() != NO_ERROR) return kRefused;
    // Comes last, so that painting and presenting stay off if opening DIVE or attaching the frame
    // was refused.
    sharedStore(mglclient.presentSuspended, 0);
    return std::nullopt;
}

// Repaints through the window's path, whereas present uses the active one. Default processing
// still gets the message afterwards.
std::optional<MRESULT> paint() {
    if (!sharedLoad(mglclient.presentSuspended)) windowPath().repaint();
    return std::nullopt;
}

std::optional<MRESULT> present() {
    // A null answer still counts as handled, so default processing is skipped and the semaphore is
    // not posted.
    if (sharedLoad(mglclient.presentSuspended)) return MRESULT{nullptr};
    activePath().present();
    // Posted after the present call, so a waiter wakes once that call has returned.
    if (const HEV sem = sharedLoad(mglclient.presentSem)) DosPostEventSem(sem);
    return std::nullopt;
}

std::optional<MRESULT> close(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // A close that arrives while one is under way gets PM's default, not the client's.
    if (sharedLoad(sessionFlags.windowClosing)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Set before anything that can call back into this procedure, so a close sent from the
    // windowClose callback does not run these steps a second time.
    sharedStore(sessionFlags.windowClosing, 1);
    sharedStore(mglclient.presentSuspended, 1);
    // Sent, not posted: the path's region is off before the steps below go on.
    WinSendMsg(hwnd, WM_VRNDISABLED, nullptr, nullptr);
    closeJoystickDriver();
    if (mglevents.windowClose) mglevents.windowClose(hwnd);
    closeLinkForShutdown();
    sharedStore(sessionFlags.windowClosing, 0);
    return std::nullopt;
}

// The branch for the message: its answer, or nothing for default processing.
std::optional<MRESULT> branch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return created();
        case WM_SIZE:
            return sizeChanged(mp2);
        case WM_COMMAND:
            // The command id is the low half of mp1.
            if (mglevents.command) mglevents.command(hwnd, SHORT1FROMMP(mp1));
            return std::nullopt;
        case WM_PAINT:
            return paint();
        case WM_CLOSE:
        // Shares the close steps, and msg is passed along so that a nested close reaches PM's
        // default under its own number.
        case WM_QUIT:
            return close(hwnd, msg, mp1, mp2);
        case WM_VRNDISABLED:
            return visibleRegionDisabled();
        case WM_VRNENABLED:
            return visibleRegionEnabled(hwnd);
        case WM_PRESENT:
            return present();
        case WM_TOGGLE_FULLSCREEN:
            toggleFullScreen(listenerThread);
            return std::nullopt;
        case WM_SET_SCALE:
            return setScale(mp1, mp2);
        case WM_CAPTURE:
            return captureToClipboard();
        case WM_RECENTER_POINTER:
            recenterPointer();
            return std::nullopt;
        default:
            // Keys, buttons, pointer moves and focus changes: the input module knows which.
            return windowInputMessage(msg, mp1, mp2);
    }
}

}  // namespace

MRESULT windowProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // What decides is whether the optional holds a value, not what the value is: a null MRESULT
    // ends the message here too.
    if (const std::optional<MRESULT> answer = branch(hwnd, msg, mp1, mp2)) return *answer;
    // Default processing: the client's windowProc when it has one, else PM's default.
    if (mglevents.windowProc) return mglevents.windowProc(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace zentravo
