// Changing the frame while the session runs: KVC_reinit.
#include <platform/dos.h>
#include <platform/pm.h>

#include "device_input/joystick.h"
#include "link/server_link.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "state/mutex_hold.h"
#include "state/presentation_path.h"
#include "state/session_memory.h"
#include "window/blitter_choice.h"
#include "window/window.h"

namespace zentravo {

namespace {

// Everything from suspending presentation to registering the new buffer runs with
// sessionLocks.offsetMaps held, so no blit or visible-region change sees the frame half swapped.
int32_t swapFrameBuffer(int32_t width, int32_t height, int32_t depth, uint32_t formatFlags) {
    // The old frame's path lets go of it (DIVE's image buffer, or the regions over it).
    windowPath().detachFrame();
    kvcLog("DIVE %s been disabled.\n",
           sharedLoad(sessionFlags.serverUp) ? "and MGL blitters have" : "blitter has");

    if (mglclient.frameBuffer) DosFreeMem(mglclient.frameBuffer);
    mglclient.frameBuffer = nullptr;
    kvcLog("Old video buffer has been freed.\n");

    uint32_t fourcc = 0;
    mglclient.frameFourcc = 0;
    if (!chooseFrameFourcc(depth, formatFlags, &fourcc)) return 1;
    mglclient.frameFourcc = fourcc;

    // A buffer that cannot be had gives result 4, and presentation stays suspended until a later
    // KVC_reinit succeeds: the old buffer is freed already, so there is nothing to show.
    uint8_t* frame = allocateFrameBuffer(width, height, depth);
    if (!frame) {
        kvcLog("Could not allocate a video buffer of %d x %d %dbpp.\n", width, height, depth);
        return 4;
    }
    mglclient.frameBuffer = frame;
    kvcLog("New video buffer allocated.\n");

    mglclient.formatFlags = formatFlags;
    mglclient.frameWidth = width;
    mglclient.frameHeight = height;
    mglclient.frameDepth = depth;
    if (setupBlitter() != 0) return 2;

    // The new frame's path registers it.
    if (const ULONG rc = windowPath().attachFrame(); rc != NO_ERROR) {
        kvcLog("ERROR!: DiveAllocImageBuffer returned %lx.\n", static_cast<unsigned long>(rc));
        return 3;
    }
    return 0;
}

int32_t swapFrameBufferLocked(int32_t width, int32_t height, int32_t depth, uint32_t formatFlags) {
    const MutexHold hold(sessionLocks.offsetMaps);
    return swapFrameBuffer(width, height, depth, formatFlags);
}

}  // namespace

extern "C" KVC_API int32_t KVC_reinit(int32_t width, int32_t height, int32_t depth,
                                      uint32_t formatFlags, int32_t customModes, int32_t joystick) {
    mglclient.customModes = customModes;
    if (joystick && !sharedLoad(joystickDriver.device))
        openJoystickDriver();
    else if (!joystick)
        closeJoystickDriver();
    if (width == mglclient.frameWidth && height == mglclient.frameHeight &&
        depth == mglclient.frameDepth && formatFlags == mglclient.formatFlags)
        return 0;
    kvcLog("Request to change video mode to %d x %d %dbpp.\n", width, height, depth);

    sharedStore(mglclient.presentSuspended, 1);
    if (const int32_t rc = swapFrameBufferLocked(width, height, depth, formatFlags); rc != 0)
        return rc;

    if (sharedLoad(viewportState.x2) >= width) sharedStore(viewportState.x2, width - 1);
    if (sharedLoad(viewportState.y2) >= height) sharedStore(viewportState.y2, height - 1);

    const auto sx = static_cast<USHORT>(sharedLoad(viewportState.xScale));
    const auto sy = static_cast<USHORT>(sharedLoad(viewportState.yScale));
    WinPostMsg(sharedLoad(mglclient.hwndClient), WM_SET_SCALE, MPFROM2SHORT(sx, sy), nullptr);
    kvcLog("DIVE settings were changed.\n");
    if (sharedLoad(sessionFlags.serverUp)) {
        if (sharedLoad(mglclient.fullScreenActive))
            reselectServerMode();
        else
            sharedStore(mglclient.reselectPending, 1);
    }
    sharedStore(mglclient.presentSuspended, 0);
    return 0;
}

}  // namespace zentravo
