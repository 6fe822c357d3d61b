// TIMER0$, the high-resolution timer: category 0x80, function 5 waits for the given number of
// milliseconds.
//
// Which end a wait has: each open handle keeps the deadline of its last wait, and a wait asked
// for within one period (and never less than 100 ms) of that deadline ends one length after it,
// not one length after the moment the caller got round to asking. So
//   - back-to-back waits tick at an exact average period, however late each wake-up is: the
//     rate is kept and no drift builds up from scheduling delays;
//   - a caller held up for a few periods (a stall of up to 100 ms) gets the missed ends at once,
//     one wait each, and then ticks on the old schedule. A game is better served by this than by
//     waits that always last their full length: the library's timer thread turns each end into
//     a tick, the ticks of the stall are counted rather than lost, and the skip rules then let
//     the game catch up with real time instead of falling behind it for good;
//   - a caller that comes back after a longer pause (it stopped ticking) starts afresh: its wait
//     lasts the full length from the moment it asks, with no burst.
// A wait on a fresh handle, or the first after a pause, therefore never ends before its length
// has passed; a chained one ends at its place in the schedule, which may be at once.
#include <platform/devices.h>
#include <platform/timer_device.h>

#include <atomic>
#include <cstring>

#include "device.h"
#include "internal/wait.h"
#include "timer_probe_hooks.h"

namespace platform {
namespace {

constexpr uint64_t kNsPerMs = 1000000;
// How long after the previous deadline a wait still continues the same schedule: one period,
// and never less than this, so that ordinary scheduling delays do not lose time.
constexpr uint64_t kResumeWindowNs = 100 * kNsPerMs;

struct TimerHandle {
    std::atomic<uint64_t> lastDeadlineNs{0};  // 0: no wait has ended on time yet
    std::atomic<uint32_t> sleepWord{0};       // nothing wakes it: the waits run to their deadline
};

// Where a wait of lengthNs that starts now ends.
uint64_t deadlineFor(const TimerHandle& timer, uint64_t nowNs, uint64_t lengthNs) {
    uint64_t last = timer.lastDeadlineNs.load();
    uint64_t window = lengthNs > kResumeWindowNs ? lengthNs : kResumeWindowNs;
    bool chained = last != 0 && nowNs >= last && nowNs - last <= window;
    return (chained ? last : nowNs) + lengthNs;
}

APIRET timerOpen(void** context) {
    *context = new TimerHandle;
    return NO_ERROR;
}

APIRET sleepUntil(TimerHandle& timer, uint64_t deadlineNs) {
    Deadline deadline;
    deadline.infinite = false;
    deadline.ns = deadlineNs;
    while (!deadline.passed()) {
        if (waitWord(timer.sleepWord, timer.sleepWord.load(), deadline) == WaitResult::Killed) {
            timer.lastDeadlineNs.store(0);
            return ERROR_INTERRUPT;
        }
    }
    timer.lastDeadlineNs.store(deadlineNs);
    return NO_ERROR;
}

APIRET timerIoctl(void* context, ULONG category, ULONG function, PVOID parameter,
                  ULONG parameterMax, PULONG parameterLength, PVOID /*data*/, ULONG /*dataMax*/,
                  PULONG /*dataLength*/) {
    if (category != timer::kCategory || function != timer::kWait) return ERROR_INVALID_FUNCTION;
    if (!parameter || parameterMax < sizeof(ULONG)) return ERROR_INVALID_PARAMETER;
    if (parameterLength && *parameterLength < sizeof(ULONG)) return ERROR_INVALID_PARAMETER;
    ULONG ms = 0;
    std::memcpy(&ms, parameter, sizeof ms);
    if (parameterLength) *parameterLength = sizeof(ULONG);

    auto& timer = *static_cast<TimerHandle*>(context);
    uint64_t deadlineNs = deadlineFor(timer, monotonicNs(), ms * kNsPerMs);
    TimerProbeHook probe = timerProbeHook.load(std::memory_order_acquire);
    if (APIRET planned = probe ? probe(ms, deadlineNs) : 0) {
        timer.lastDeadlineNs.store(0);
        return planned;
    }
    return sleepUntil(timer, deadlineNs);
}

void timerClose(void* context) {
    delete static_cast<TimerHandle*>(context);
}

}  // namespace

std::atomic<TimerProbeHook> timerProbeHook{nullptr};

const DeviceDriver timerDevice = {timer::kDeviceName, timerOpen, timerIoctl, timerClose};

}  // namespace platform
