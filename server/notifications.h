// Writing one notification to a client's listener queue.
#pragma once

#include <kavrith/protocol.h>
#include <platform/os2def.h>

namespace kavrith {

// Writes the code with its value in the data word (length 4, priority 0); the write's result.
APIRET notifyClient(HQUEUE queue, KavrithNotification code, uint32_t value);

}  // namespace kavrith
