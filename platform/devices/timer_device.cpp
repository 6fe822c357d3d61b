// TIMER0$, the high-resolution timer: category 0x80, function 5 returns after the given number
// of milliseconds. Each open handle keeps the deadline of its last wait; a wait that follows
// the previous one within its own length is measured from that deadline, not from the late
// moment the caller got round to asking, so back-to-back waits keep an exact average period.
#include <platform/devices.h>

#include <atomic>
#include <cstring>

#include "../dos/wait.h"
#include "device.h"
#include "timer_probe_hooks.h"

namespace platform {
namespace {

constexpr ULONG kTimerCategory = 0x80;
constexpr ULONG kTimerWait = 5;
constexpr uint64_t kNsPerMs = 1000000;

struct TimerHandle {
    std::atomic<uint64_t> lastDeadlineNs{0};  // 0: no wait has ended on time yet
    std::atomic<uint32_t> sleepWord{0};       // nothing wakes it: the waits run to their deadline
};

// Where a wait of lengthNs that starts now ends.
uint64_t deadlineFor(const TimerHandle& timer, uint64_t nowNs, uint64_t lengthNs) {
    uint64_t last = timer.lastDeadlineNs.load();
    bool chained = last != 0 && nowNs >= last && nowNs - last < lengthNs;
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
    if (category != kTimerCategory || function != kTimerWait) return ERROR_INVALID_FUNCTION;
    if (!parameter || parameterMax < sizeof(ULONG)) return ERROR_INVALID_PARAMETER;
    if (parameterLength && *parameterLength < sizeof(ULONG)) return ERROR_INVALID_PARAMETER;
    ULONG ms = 0;
    std::memcpy(&ms, parameter, sizeof ms);
    if (parameterLength) *parameterLength = sizeof(ULONG);

    auto& timer = *static_cast<TimerHandle*>(context);
    uint64_t deadlineNs = deadlineFor(timer, monotonicNs(), ms * kNsPerMs);
    if (APIRET planned = timerProbeRequest(ms, deadlineNs)) {
        timer.lastDeadlineNs.store(0);
        return planned;
    }
    return sleepUntil(timer, deadlineNs);
}

void timerClose(void* context) {
    delete static_cast<TimerHandle*>(context);
}

}  // namespace

const DeviceDriver timerDevice = {"TIMER0$", timerOpen, timerIoctl, timerClose};

}  // namespace platform
