// The shared blocks the server has mapped (records and frame buffers), counted per address: a
// client may name one block for two purposes, and the block stays mapped until the last use of
// it is given up, so no context or record is left over unmapped memory.
#pragma once

#include <platform/os2def.h>

#include <cstdint>

namespace kavrith {

// Maps the gettable block that starts at address and checks that it holds at least
// minimumSize bytes. The platform's result (ERROR_INVALID_ADDRESS for an address that is not a
// live gettable block), or ERROR_BUFFER_OVERFLOW when the block is smaller; on failure nothing
// stays mapped for this call.
APIRET mapShared(uint32_t address, uint64_t minimumSize);
// Gives up one use; the block is unmapped when it was the last.
void unmapShared(uint32_t address);

}  // namespace kavrith
