// Closing the session: KVC_shutdown and KVC_waitForShutdown.
#include <platform/dos.h>
#include <platform/pm.h>

#include <cstring>

#include "device_input/joystick.h"
#include "state/client.h"
#include "state/session_memory.h"
#include "window/session_lifecycle.h"
#include "window/window.h"

namespace zentravo {

void waitForDisplayThread(bool quit) {
    TID tid = sharedLoad(mglclient.pmTid);
    if (!tid || displayThreadEnded()) return;
    // The window belongs to the display thread, which alone may destroy it: a quit message
    // ends its loop, and its teardown destroys the window (without the close path).
    if (quit) {
        if (const HMQ queue = displayQueue()) WinPostQueueMsg(queue, WM_QUIT, nullptr, nullptr);
    }
    if (DosQueryThreadId() == tid) return;  // called from the display thread's own callbacks
    DosWaitThread(&tid, DCWW_WAIT);
}

void finishSession() {
    if (DosQueryThreadId() == mglclient.pmTid && !displayThreadEnded()) return;
    kvcLogClose();
    // A session closed by the program never ran the window's close, which closes the joystick.
    closeJoystickDriver();
    if (sharedLoad(mglclient.tickSem)) DosCloseEventSem(sharedLoad(mglclient.tickSem));
    if (sharedLoad(mglclient.frameSem)) DosCloseEventSem(sharedLoad(mglclient.frameSem));
    if (sharedLoad(mglclient.timingMutex)) DosCloseMutexSem(sharedLoad(mglclient.timingMutex));
    if (sessionLocks.offsetMaps) DosCloseMutexSem(sessionLocks.offsetMaps);
    sessionLocks.offsetMaps = 0;
    rememberSessionBuffers();
    std::memset(static_cast<void*>(&mglclient), 0, sizeof(mglclient));
}

extern "C" KVC_API int32_t KVC_shutdown(void) {
    waitForDisplayThread(true);
    finishSession();
    return 0;
}

extern "C" KVC_API int32_t KVC_waitForShutdown(void) {
    waitForDisplayThread(false);
    finishSession();
    return 0;
}

}  // namespace zentravo
