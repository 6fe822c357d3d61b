// The sleeping schedule of DosSleep mode: absolute deadlines against the millisecond counter,
// periods of whole milliseconds with the fractions carried from one to the next.
#include <platform/dos.h>

#include "timing/timing.h"

namespace zentravo {

FrameSchedule frameSchedule;

namespace {

uint32_t systemMilliseconds() {
    ULONG ms = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ms, sizeof ms);
    return ms;
}

}  // namespace

FrameClock systemFrameClock() {
    return {systemMilliseconds, DosSleep};
}

FrameClock frameClock = systemFrameClock();

uint32_t millisecondCount() {
    return frameClock.now();
}

void rebaseSchedule(int32_t fps) {
    frameSchedule.periodStart = millisecondCount();
    frameSchedule.carriedMs = 0.0;
    if (fps <= 0) {
        // No rate: periods of no length, so nothing is ever waited for.
        frameSchedule.baseMs = frameSchedule.periodMs = 0;
        frameSchedule.fractionMs = 0.0;
        return;
    }
    frameSchedule.baseMs = frameSchedule.periodMs = static_cast<uint32_t>(1000 / fps);
    frameSchedule.fractionMs = 1000.0 / fps - frameSchedule.baseMs;
}

int32_t msPastDeadline(uint32_t now) {
    return static_cast<int32_t>(now - (frameSchedule.periodStart + frameSchedule.periodMs));
}

void advanceSchedule() {
    frameSchedule.carriedMs += frameSchedule.fractionMs;
    frameSchedule.periodStart += frameSchedule.periodMs;
    frameSchedule.periodMs = frameSchedule.baseMs;
    auto whole = static_cast<uint32_t>(frameSchedule.carriedMs);
    if (whole != 0) {
        frameSchedule.periodMs = frameSchedule.baseMs + whole;
        frameSchedule.carriedMs -= whole;
    }
}

}  // namespace zentravo
