// Whether a client's process still runs.
#pragma once

#include <platform/os2def.h>

namespace kavrith {

// True when the process has ended: it no longer exists, or only its exit status is left (a
// zombie whose parent has not collected it yet).
bool processEnded(PID pid);

}  // namespace kavrith
