// The timer thread: in Timer0 mode with a rate set, it waits one frame period at a time on
// TIMER0$ and posts frameSem at the end of each. Any post of tickSem makes it re-read the rate
// and the mode; a rate of -1 ends it.
#include <platform/devices.h>
#include <platform/dos.h>
#include <platform/timer_device.h>

#include <atomic>

#include "state/client.h"
#include "timing/timing.h"
#include "zentravo.h"

namespace zentravo {

namespace {

constexpr int32_t kEndRate = -1;

// The timer thread that shutdown asked to end. The rate of -1 says the same, but the client
// may overwrite the rate before the thread looks; this request no rate can take back. Thread
// ids are not reused, so a request for an earlier session's thread never ends a later one.
std::atomic<TID> endAsked{0};

// One period on the device; timingMutex is held. A failed wait drops to DosSleep mode.
void deviceWait(ULONG ms) {
    ULONG parameter = ms;
    ULONG length = sizeof parameter;
    uint32_t device = sharedLoad(mglclient.timerDevice);
    if (DosDevIOCtl(device, platform::timer::kCategory, platform::timer::kWait, &parameter,
                    sizeof parameter, &length, nullptr, 0, nullptr) != NO_ERROR) {
        DosClose(device);
        sharedStore(mglclient.timerDevice, 0);
        kvcLog("Error using Timer0 device.\n");
    }
}

// Ticks at rate frames per second until tickSem is posted or the device is given up. The
// whole milliseconds of each wait carry the fractions of the earlier ones, so the average
// period is exactly 1000 / rate ms. False when the thread's semaphores failed.
bool tickingRun(int32_t rate) {
    const ULONG period = static_cast<ULONG>(1000 / rate);
    const double fraction = 1000.0 / rate - period;
    double carry = 0.0;
    ULONG wait = period;
    for (;;) {
        if (DosRequestMutexSem(sharedLoad(mglclient.timingMutex), SEM_INDEFINITE_WAIT) != NO_ERROR)
            return false;
        if (sharedLoad(mglclient.timerDevice) == 0) {
            DosReleaseMutexSem(sharedLoad(mglclient.timingMutex));
            return true;
        }
        deviceWait(wait);
        carry += fraction;
        DosReleaseMutexSem(sharedLoad(mglclient.timingMutex));
        DosPostEventSem(sharedLoad(mglclient.frameSem));

        wait = period;
        auto whole = static_cast<ULONG>(carry);
        if (whole != 0) {
            wait = period + whole;
            carry -= whole;
        }

        if (DosRequestMutexSem(sharedLoad(mglclient.timingMutex), SEM_INDEFINITE_WAIT) != NO_ERROR)
            return false;
        ULONG posts = 0;
        DosResetEventSem(sharedLoad(mglclient.tickSem), &posts);
        DosReleaseMutexSem(sharedLoad(mglclient.timingMutex));
        if (posts != 0) return true;
    }
}

}  // namespace

void askTimerThreadToEnd() {
    const TID timer = sharedLoad(mglclient.timerTid);
    if (!timer) return;
    endAsked.store(timer);
    sharedStore(mglclient.frameRate, kEndRate);
    DosPostEventSem(sharedLoad(mglclient.tickSem));
}

void endTimerThread() {
    TID timer = sharedLoad(mglclient.timerTid);
    if (!timer) return;
    kvcLog("Waiting for timing thread to end.\n");
    askTimerThreadToEnd();
    DosWaitThread(&timer, DCWW_WAIT);
}

void timerThread(ULONG) {
    const TID self = DosQueryThreadId();
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0);
    bool usable = DosWaitEventSem(sharedLoad(mglclient.tickSem), SEM_INDEFINITE_WAIT) == NO_ERROR;
    while (usable) {
        // Reset before reading the rate and the mode: a change made after the reset leaves its
        // post, and one made before it is seen by the reads, so none is lost.
        ULONG posts = 0;
        DosResetEventSem(sharedLoad(mglclient.tickSem), &posts);
        int32_t rate = sharedLoad(mglclient.frameRate);
        if (rate == kEndRate || endAsked.load() == self) break;
        // Rates below zero other than the end idle like 0: there is no period to wait for.
        if (rate <= 0 || sharedLoad(mglclient.timerDevice) == 0)
            usable =
                DosWaitEventSem(sharedLoad(mglclient.tickSem), SEM_INDEFINITE_WAIT) == NO_ERROR;
        else
            usable = tickingRun(rate);
    }

    DosRequestMutexSem(sharedLoad(mglclient.timingMutex), SEM_INDEFINITE_WAIT);
    if (uint32_t device = sharedLoad(mglclient.timerDevice)) {
        DosClose(device);
        sharedStore(mglclient.timerDevice, 0);
    }
    sharedStore(mglclient.timerTid, 0);
    kvcLog("Timing thread exitting.\n");
    DosReleaseMutexSem(sharedLoad(mglclient.timingMutex));
}

}  // namespace zentravo
