// What the queues need of the semaphores.
#pragma once

#include <cstdint>

#include "internal/machine.h"
#include "internal/wait.h"

namespace platform {

// Posts an event semaphore on behalf of the platform (a queue's arrival notice), whichever
// process it belongs to; the machine lock must be held. A stale handle is ignored.
void postEventLocked(MachineSegment& m, uint32_t handle, DeferredWake& wake);
// True if this process may use the event semaphore handle.
bool eventHandleUsable(uint32_t handle);

}  // namespace platform
