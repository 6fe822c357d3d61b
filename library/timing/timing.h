// Frame timing inside the library: the sleeping schedule, the timer thread and the record's
// timing words, which the client's thread, the timer thread and the display thread share.
#pragma once

#include <platform/os2def.h>

#include <cstdint>

namespace zentravo {

// The sleeping schedule (DosSleep mode), kept by the client's thread.
struct FrameSchedule {
    uint32_t periodStart = 0;  // when the current frame period began (frame clock, ms)
    uint32_t periodMs = 0;     // how many whole milliseconds the current period lasts
    uint32_t baseMs = 0;       // baseMs + fractionMs is the exact period
    double fractionMs = 0.0;
    double carriedMs = 0.0;  // the fraction of a millisecond carried so far
};
extern FrameSchedule frameSchedule;

// The clock the sleeping schedule runs on: a millisecond counter that wraps, and a sleep of
// whole milliseconds that returns ERROR_INTERRUPT when the thread is killed. By default the
// system's counter and DosSleep; tests put in a clock of their own, while no client thread
// paces frames, to run the schedule on exact times.
struct FrameClock {
    uint32_t (*now)();
    APIRET (*sleep)(ULONG ms);
};
extern FrameClock frameClock;
// The system's clock, which frameClock starts as.
FrameClock systemFrameClock();

// The frame clock's millisecond counter.
uint32_t millisecondCount();
// Starts the schedule afresh at the current time for fps frames per second. A rate of 0 or
// below leaves nothing to wait for: every period is 0 ms long.
void rebaseSchedule(int32_t fps);
// Milliseconds by which the counter value now is past the current deadline (negative while the
// deadline lies ahead). Taken as a signed difference, so it stays right when the counter wraps
// after 49.7 days.
int32_t msPastDeadline(uint32_t now);
// Moves the schedule on by the period that just ended.
void advanceSchedule();

// The timer thread: one tick on frameSem per frame period while Timer0 mode has a rate.
void timerThread(ULONG);
// Asks the running timer thread to end: it ends at its next look, whatever rate the client
// sets after this (a client's last KVC_setFrameRate may come while its window is closing).
void askTimerThreadToEnd();
// Shutdown's end of the timer thread: asks it to end and waits until it has.
void endTimerThread();

}  // namespace zentravo
