// What the client calls every frame: wait until the frame is due, ask whether it is behind far
// enough to skip drawing, and end the frame. Timer0 mode counts the timer thread's ticks on
// frameSem; DosSleep mode keeps the absolute sleeping schedule. All on the client's thread.
#include <platform/dos.h>

#include <climits>

#include "input/key_definitions.h"
#include "state/client.h"
#include "timing/timing.h"
#include "zentravo.h"

namespace zentravo {

namespace {

// While waiting for a tick, how often to look whether Timer0 mode has ended (the device failed
// or the timer thread was stopped) or the rate was taken away, so the wait never outlives them.
constexpr ULONG kTickRecheckMs = 100;

bool timer0Mode() {
    return sharedLoad(mglclient.timerDevice) != 0;
}

// Without a rate (0 or below) frames are not paced in either mode: nothing is waited for and
// nothing is ever behind.
bool paced() {
    return sharedLoad(mglclient.frameRate) > 0;
}

}  // namespace

extern "C" KVC_API void KVC_blockUntilFrameReady(void) {
    while (timer0Mode()) {
        if (!paced()) return;
        if (DosWaitEventSem(sharedLoad(mglclient.frameSem), kTickRecheckMs) != ERROR_TIMEOUT)
            return;
    }
    if (!paced()) return;
    while (msPastDeadline(millisecondCount()) < 0)
        if (frameClock.sleep(1) == ERROR_INTERRUPT) return;
}

extern "C" KVC_API int32_t KVC_shouldSkipFrame(void) {
    int32_t due = sharedLoad(mglclient.framesDue);
    if (!timer0Mode()) {
        due = paced() && msPastDeadline(millisecondCount()) > 0 ? 1 : 0;
    } else if (due != 0 &&
               sharedLoad(mglclient.skippedFrames) > sharedLoad(mglclient.maxFrameSkip)) {
        due = 0;  // skipped often enough in a row: this frame must be drawn
    }
    sharedStore(mglclient.framesDue, due);
    return due != 0 ? 1 : 0;
}

extern "C" KVC_API void KVC_advanceFrame(int32_t skipped) {
    keyDefinitionPlaybackStep();

    bool timer0 = timer0Mode();
    if (!timer0) advanceSchedule();

    int32_t inRow = sharedLoad(mglclient.skippedFrames);
    sharedStore(mglclient.skippedFrames,
                skipped == 0 ? 0 : (inRow < INT32_MAX ? inRow + 1 : inRow));

    int64_t due = static_cast<int64_t>(sharedLoad(mglclient.framesDue)) - 1;
    if (timer0) {
        ULONG ticks = 0;
        DosResetEventSem(sharedLoad(mglclient.frameSem), &ticks);
        due += ticks;
    }
    if (due < 0) due = 0;
    if (due > INT32_MAX) due = INT32_MAX;
    sharedStore(mglclient.framesDue, due);
}

extern "C" KVC_API void KVC_setMaxFrameSkip(int32_t maxSkip) {
    kvcLog("Max frame skip set to %d.\n", maxSkip);
    sharedStore(mglclient.maxFrameSkip, maxSkip);
    sharedStore(mglclient.skippedFrames, 0);
    sharedStore(mglclient.framesDue, 0);
}

extern "C" KVC_API void KVC_resetSkipParams(void) {
    sharedStore(mglclient.skippedFrames, 0);
    sharedStore(mglclient.framesDue, 0);
}

}  // namespace zentravo
