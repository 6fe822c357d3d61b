// The sleeping schedule of DosSleep mode: absolute deadlines against the millisecond counter,
// periods of whole milliseconds with the fractions carried from one to the next.
#include <platform/dos.h>

#include "timing/timing.h"

uint32_t pollstarttime;
uint32_t polltime;
uint32_t pollbase;
double polladder;
double pollleftovers;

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
    pollstarttime = millisecondCount();
    pollleftovers = 0.0;
    if (fps <= 0) {
        // No rate: periods of no length, so nothing is ever waited for.
        pollbase = polltime = 0;
        polladder = 0.0;
        return;
    }
    pollbase = polltime = static_cast<uint32_t>(1000 / fps);
    polladder = 1000.0 / fps - pollbase;
}

int32_t msPastDeadline(uint32_t now) {
    return static_cast<int32_t>(now - (pollstarttime + polltime));
}

void advanceSchedule() {
    pollleftovers += polladder;
    pollstarttime += polltime;
    polltime = pollbase;
    auto whole = static_cast<uint32_t>(pollleftovers);
    if (whole != 0) {
        polltime = pollbase + whole;
        pollleftovers -= whole;
    }
}
