// Arena address checks against the machine's block table.
#include "arena_range.h"

#include "internal/machine.h"

namespace platform::dive {

// Looks for a single live block, usable by this process's slot, that holds the whole range. A
// range that spans two adjacent blocks is refused, and so is every range while there is no
// machine.
bool readableArenaRange(uint32_t address, uint64_t bytes) {
    if (address < kArenaBase || address - kArenaBase + bytes > kArenaSize) return false;
    MachineSegment* m = machine();
    if (!m) return false;
    const uint64_t offset = address - kArenaBase;
    const ProcessMask self = ProcessMask{1} << selfSlot();
    MachineLock lock;
    for (const ArenaBlock& b : m->blocks) {
        if (!b.live || !(b.access & self)) continue;
        const uint64_t start = static_cast<uint64_t>(b.firstUnit) * kArenaUnit;
        const uint64_t end = start + static_cast<uint64_t>(b.units) * kArenaUnit;
        // Both ends are exclusive, so a range may stop exactly where its block stops.
        if (offset >= start && offset + bytes <= end) return true;
    }
    return false;
}

}  // namespace platform::dive
