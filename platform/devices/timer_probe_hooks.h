// What the TIMER0$ driver tells its test seam (<platform/timer_probe.h>) about each request.
#pragma once

#include <platform/os2def.h>

#include <cstdint>

namespace platform {

// Called once per wait request, before the device sleeps until deadlineNs. A nonzero result is
// a planned failure: the device returns it at once without sleeping.
APIRET timerProbeRequest(ULONG ms, uint64_t deadlineNs);

}  // namespace platform
