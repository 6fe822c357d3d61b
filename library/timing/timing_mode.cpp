// Choosing the timing mode (Timer0 on the TIMER0$ device, or DosSleep on the sleeping schedule)
// and the frame rate; the first choice of mode starts the timer thread.
#include <platform/devices.h>
#include <platform/dos.h>
#include <platform/timer_device.h>

#include "state/client.h"
#include "timing/timing.h"
#include "zentravo.h"

namespace zentravo {

namespace {

constexpr ULONG kTimerStack = 8192;

// Opens TIMER0$ into timerDevice; timingMutex is held.
void openTimerDevice() {
    HFILE device = 0;
    ULONG action = 0;
    APIRET rc =
        DosOpen(platform::timer::kDeviceName, &device, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
    if (rc != NO_ERROR) {
        kvcLog("Error enabling Timer0 device.\n");
        return;
    }
    sharedStore(mglclient.timerDevice, device);
}

}  // namespace

extern "C" KVC_API void KVC_setTimingMode(int32_t mode) {
    // The mutex is held to the end, also while the thread is started and its id stored, so
    // the thread cannot end and clear timerTid before that id is in place.
    DosRequestMutexSem(sharedLoad(mglclient.timingMutex), SEM_INDEFINITE_WAIT);
    uint32_t device = sharedLoad(mglclient.timerDevice);
    if (mode == 0 && device != 0) {
        DosClose(device);
        sharedStore(mglclient.timerDevice, 0);
    } else if (mode != 0 && device == 0) {
        openTimerDevice();
    }
    bool timer0 = sharedLoad(mglclient.timerDevice) != 0;
    kvcLog("Using %s for frame rate timing.\n", timer0 ? "Timer0" : "DosSleep");

    // A new mode starts with no backlog, also on the first call.
    sharedStore(mglclient.skippedFrames, 0);
    sharedStore(mglclient.framesDue, 0);
    if (sharedLoad(mglclient.timerTid) != 0) {
        if (timer0)
            DosPostEventSem(sharedLoad(mglclient.tickSem));
        else
            frameSchedule.periodStart = millisecondCount();
    } else {
        TID tid = 0;
        if (DosCreateThread(&tid, timerThread, 0, CREATE_READY | STACK_COMMITTED, kTimerStack) ==
            NO_ERROR) {
            sharedStore(mglclient.timerTid, tid);
            kvcLog("Launching timing thread (#%ld).\n", static_cast<long>(tid));
        }
    }
    DosReleaseMutexSem(sharedLoad(mglclient.timingMutex));
}

extern "C" KVC_API void KVC_setFrameRate(int32_t fps) {
    sharedStore(mglclient.frameRate, fps);
    sharedStore(mglclient.skippedFrames, 0);
    sharedStore(mglclient.framesDue, 0);
    kvcLog("Frame rate set to %d fps.\n", fps);
    rebaseSchedule(fps);
    DosPostEventSem(sharedLoad(mglclient.tickSem));
}

}  // namespace zentravo
