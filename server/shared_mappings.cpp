// Use counts of the server's mappings, main thread only.
#include "shared_mappings.h"

#include <platform/dos.h>

#include <map>

namespace kavrith {
namespace {

// Keeps one count per block address: mapShared raises it after the size check, unmapShared lowers
// it and frees the block at zero.
std::map<uint32_t, int>& uses() {
    static std::map<uint32_t, int> counts;
    return counts;
}

PVOID pointerOf(uint32_t address) {
    return reinterpret_cast<PVOID>(static_cast<uintptr_t>(address));
}

}  // namespace

APIRET mapShared(uint32_t address, uint64_t minimumSize) {
    if (address == 0) return ERROR_INVALID_ADDRESS;
    APIRET rc = DosGetSharedMem(pointerOf(address), PAG_READ | PAG_WRITE);
    if (rc) return rc;
    int& count = uses()[address];
    ULONG size = 0, flags = 0;
    rc = DosQueryMem(pointerOf(address), &size, &flags);
    if (rc == NO_ERROR && size < minimumSize) rc = ERROR_BUFFER_OVERFLOW;
    // A failed call frees the block only if no earlier use holds it. The zero entry made by the
    // lookup above goes too, so absence means unmapped.
    if (rc) {
        if (count == 0) {
            DosFreeMem(pointerOf(address));
            uses().erase(address);
        }
        return rc;
    }
    ++count;
    return NO_ERROR;
}

void unmapShared(uint32_t address) {
    auto it = uses().find(address);
    if (it == uses().end()) return;
    // With two uses, the first call goes from 2 to 1 and keeps the block; the second frees it.
    if (--it->second > 0) return;
    DosFreeMem(pointerOf(address));
    uses().erase(it);
}

}  // namespace kavrith
