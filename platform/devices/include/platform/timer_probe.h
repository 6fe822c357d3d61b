// The TIMER0$ driver's seam for tests: it shows every wait that is asked of the device and can
// make a request fail on purpose. Requests that are not failed are the device's own full-length
// sleeps; nothing here shortens or fakes them.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct TimerProbeWait {
    ULONG ms;             // the wait that was asked for
    APIRET failedWith;    // the planned failure it returned at once; 0 when the device slept
    uint64_t deadlineNs;  // CLOCK_MONOTONIC time the device slept until; 0 for a planned failure
};

// Forgets the waits seen so far and any planned failure.
PLATFORM_API void timerProbeReset();
// The waits seen since the last reset, oldest first (the most recent 4096 of them).
PLATFORM_API std::vector<TimerProbeWait> timerProbeWaits();
// Waits until at least count requests have been seen since the last reset, or until timeoutMs
// have passed; true when they have.
PLATFORM_API bool timerProbeAwait(size_t count, ULONG timeoutMs);
// Makes one request fail: the one after the next `after` requests returns `code` at once.
PLATFORM_API void timerProbeFailAfter(size_t after, APIRET code);

}  // namespace platform
