// Checks on 32-bit addresses that callers hand to DIVE.
#pragma once

#include <cstdint>

namespace platform::dive {

// True when [address, address + bytes) lies inside one arena block that this process may use,
// so reading it cannot fault.
bool readableArenaRange(uint32_t address, uint64_t bytes);

}  // namespace platform::dive
