// How the TIMER0$ driver tells its test seam (<platform/timer_probe.h>) about each request. The
// seam is linked only into tests; what a game links has no seam and the hook stays null.
#pragma once

#include <platform/os2def.h>

#include <atomic>
#include <cstdint>

namespace platform {

// Called once per wait request, before the device sleeps until deadlineNs. A nonzero result is
// a planned failure: the device returns it at once without sleeping.
using TimerProbeHook = APIRET (*)(ULONG ms, uint64_t deadlineNs);
// Set by the seam when a test links it (timer_device.cpp holds it).
extern std::atomic<TimerProbeHook> timerProbeHook;

}  // namespace platform
