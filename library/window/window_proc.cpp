// The client window's procedure: creation, paint, present, commands and close; the visible
// region and the scale have files of their own.
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/pm.h>

#include "blitters/regions.h"
#include "controls/joystick.h"
#include "input/mouse_control.h"
#include "input/mouse_state.h"
#include "input/window_input.h"
#include "link/server_link.h"
#include "state/client.h"
#include "state/presentation_path.h"
#include "window/window.h"

namespace {

constexpr ULONG kInitialRects = 100;
const MRESULT kRefused = MRFROMLONG(0xFFFF);

MRESULT created(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    sharedStore(mglclient.presentReady, 1);
    sharedStore(MGLup, 0);
    validRegions = 0;

    void* block = nullptr;
    releaseVisibleRegionStore();
    if (DosAllocSharedMem(&block, nullptr, kInitialRects * sizeof(RECTL),
                          PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR) {
        visRects = static_cast<RECTL*>(block);
        rectCapacity = kInitialRects;
    }

    RECTL desktop{};
    WinQueryWindowRect(HWND_DESKTOP, &desktop);
    PMCenterX.store((desktop.xRight - desktop.xLeft) / 2);
    PMCenterY.store((desktop.yTop - desktop.yBottom) / 2);

    HDIVE dive = 0;
    PVOID screen = nullptr;
    if (DiveOpen(&dive, FALSE, &screen) != NO_ERROR) return kRefused;
    mglclient.screenBuffer = static_cast<uint8_t*>(screen);
    sharedStore(mglclient.hDive, dive);
    if (windowPath().attachFrame() != NO_ERROR) return kRefused;
    sharedStore(mglclient.presentSuspended, 0);
    return defaultProcessing(hwnd, msg, mp1, mp2);
}

MRESULT paint(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!sharedLoad(mglclient.presentSuspended)) windowPath().repaint();
    return defaultProcessing(hwnd, msg, mp1, mp2);
}

MRESULT present(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (sharedLoad(mglclient.presentSuspended)) return nullptr;
    activePath().present();
    if (const HEV sem = sharedLoad(mglclient.presentSem)) DosPostEventSem(sem);
    return defaultProcessing(hwnd, msg, mp1, mp2);
}

MRESULT close(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (sharedLoad(shuttingDown)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    sharedStore(shuttingDown, 1);
    sharedStore(mglclient.presentSuspended, 1);
    WinSendMsg(hwnd, WM_VRNDISABLED, nullptr, nullptr);
    ejoy_close();
    if (mglevents.windowClose) mglevents.windowClose(hwnd);
    Kavrith_closeForShutdown();
    sharedStore(shuttingDown, 0);
    return defaultProcessing(hwnd, msg, mp1, mp2);
}

}  // namespace

MRESULT defaultProcessing(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (mglevents.windowProc) return mglevents.windowProc(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT ZentravoPM(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return created(hwnd, msg, mp1, mp2);
        case WM_SIZE:
            return sizeChanged(hwnd, msg, mp1, mp2);
        case WM_COMMAND:
            if (mglevents.command) mglevents.command(hwnd, SHORT1FROMMP(mp1));
            return defaultProcessing(hwnd, msg, mp1, mp2);
        case WM_PAINT:
            return paint(hwnd, msg, mp1, mp2);
        case WM_CLOSE:
        case WM_QUIT:
            return close(hwnd, msg, mp1, mp2);
        case WM_VRNDISABLED:
            return visibleRegionDisabled(hwnd, msg, mp1, mp2);
        case WM_VRNENABLED:
            return visibleRegionEnabled(hwnd, msg, mp1, mp2);
        case WM_PRESENT:
            return present(hwnd, msg, mp1, mp2);
        case WM_TOGGLE_FULLSCREEN:
            Kavrith_toggleFullScreen();
            return defaultProcessing(hwnd, msg, mp1, mp2);
        case WM_SET_SCALE:
            return setScale(hwnd, msg, mp1, mp2);
        case WM_CAPTURE:
            return captureToClipboard(hwnd, msg, mp1, mp2);
        case WM_RECENTER_POINTER:
            recenterPointer();
            return defaultProcessing(hwnd, msg, mp1, mp2);
        default: {
            // Keys, buttons, pointer moves and focus changes: the input module knows which.
            MRESULT result = nullptr;
            if (windowInputMessage(hwnd, msg, mp1, mp2, &result)) return result;
            return defaultProcessing(hwnd, msg, mp1, mp2);
        }
    }
}
