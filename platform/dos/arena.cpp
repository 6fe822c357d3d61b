// Gettable shared memory in the 32-bit arena: a block has the same address in every process of
// the machine. Each process sees only the blocks it allocated or got; the rest of the arena is
// inaccessible to it.
#include <fcntl.h>
#include <platform/dos.h>
#include <sys/mman.h>

#include <cstring>

#include "internal/machine.h"

namespace platform {
namespace {

// Finds a live block by its exact start address only. An address off a unit boundary, or inside a
// block past its first unit, gives -1. For example, kArenaBase + 3 * kArenaUnit is unit 3 and
// matches only a block whose firstUnit is 3.
int findBlock(MachineSegment& m, PVOID pb) {
    auto address = reinterpret_cast<uintptr_t>(pb);
    if (address < kArenaBase || address >= kArenaBase + kArenaSize) return -1;
    if ((address - kArenaBase) % kArenaUnit) return -1;
    auto unit = static_cast<uint32_t>((address - kArenaBase) / kArenaUnit);
    for (int i = 0; i < kMaxBlocks; ++i)
        if (m.blocks[i].live && m.blocks[i].firstUnit == unit) return i;
    return -1;
}

// The live block whose units hold the address, or -1.
int findBlockContaining(MachineSegment& m, PVOID pb) {
    auto address = reinterpret_cast<uintptr_t>(pb);
    if (address < kArenaBase || address >= kArenaBase + kArenaSize) return -1;
    auto unit = static_cast<uint32_t>((address - kArenaBase) / kArenaUnit);
    // The test against firstUnit comes first because the subtraction is unsigned and would wrap
    // for a lower unit. A block with firstUnit 4 and 3 units holds unit 6 (6 - 4 = 2) but not unit
    // 7.
    for (int i = 0; i < kMaxBlocks; ++i)
        if (m.blocks[i].live && unit >= m.blocks[i].firstUnit &&
            unit - m.blocks[i].firstUnit < m.blocks[i].units)
            return i;
    return -1;
}

// Takes no lock itself. The record is reset last, because the two steps before it still read the
// block's range from it.
void freeBlock(MachineSegment& m, ArenaBlock& b) {
    arenaDiscard(b.firstUnit, b.units);
    std::memset(m.unitUsed + b.firstUnit, 0, b.units);
    b = ArenaBlock{};
}

}  // namespace

// Changes only the calling process's view. Other processes keep their own protections for the same
// units.
void arenaProtect(uint32_t firstUnit, uint32_t units, bool accessible) {
    void* start = reinterpret_cast<void*>(kArenaBase + firstUnit * kArenaUnit);
    mprotect(start, units * kArenaUnit, accessible ? PROT_READ | PROT_WRITE : PROT_NONE);
}

// Unit n of the arena lies at byte n * kArenaUnit of the file, so unit numbers convert directly to
// file offsets. Page protections are not touched here.
void arenaDiscard(uint32_t firstUnit, uint32_t units) {
    // Punching the range out of the shared file frees its pages and zeroes them for the next
    // block, in every process at once.
    fallocate(arenaFile(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
              static_cast<off_t>(firstUnit * kArenaUnit), static_cast<off_t>(units * kArenaUnit));
}

void releaseArenaAccess(MachineSegment& m, int slot) {
    // Protections of a leaving process stay as they are: its last threads may still be running.
    const ProcessMask bit = ProcessMask{1} << slot;
    for (auto& b : m.blocks) {
        if (!b.live || !(b.access & bit)) continue;
        b.access &= ~bit;
        // The block outlives this process while another has access or it is held. With access bits
        // 101, slot 2 leaving gives 001 and the block stays; slot 0 leaving then gives 0 and frees
        // it unless held.
        if (!b.access && !b.held) freeBlock(m, b);
    }
}

// A hold keeps a block alive with no process having access to it. Dropping the hold on such a
// block frees it at once.
bool arenaSetHeld(MachineSegment& m, uint32_t address, bool held) {
    const int i = findBlock(m, reinterpret_cast<PVOID>(static_cast<uintptr_t>(address)));
    if (i < 0) return false;
    ArenaBlock& b = m.blocks[i];
    b.held = held ? 1 : 0;
    if (!b.access && !b.held) freeBlock(m, b);
    return true;
}

// Returns whether this process had access before the call; found tells a false for "had none" from
// a false for "no block starts here".
bool arenaSetAccess(MachineSegment& m, uint32_t address, bool access, bool* found) {
    const int i = findBlock(m, reinterpret_cast<PVOID>(static_cast<uintptr_t>(address)));
    *found = i >= 0;
    if (i < 0) return false;
    ArenaBlock& b = m.blocks[i];
    const ProcessMask bit = ProcessMask{1} << selfSlot();
    const bool had = (b.access & bit) != 0;
    if (access) {
        b.access |= bit;
    } else {
        b.access &= ~bit;
    }
    // Must precede freeBlock, which wipes the range in b.
    arenaProtect(b.firstUnit, b.units, access);
    if (!b.access && !b.held) freeBlock(m, b);
    return had;
}

}  // namespace platform

using namespace platform;

extern "C" {

APIRET DosAllocSharedMem(PPVOID ppb, PCSZ name, ULONG cb, ULONG flags) {
    if (!ppb || cb == 0) return ERROR_INVALID_PARAMETER;
    if (name) return ERROR_NOT_SUPPORTED;
    if (!(flags & (PAG_READ | PAG_WRITE | PAG_EXECUTE))) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    // Rounds up to whole units: kArenaUnit + 1 bytes take 2. Widening cb first keeps the addition
    // from wrapping in 32 bits.
    const size_t units = (static_cast<size_t>(cb) + kArenaUnit - 1) / kArenaUnit;
    if (units > kArenaUnits) return ERROR_NOT_ENOUGH_MEMORY;
    MachineLock lock;
    int slot = -1;
    // The record is chosen before any unit is marked, so running out of records leaves nothing to
    // undo.
    for (int i = 0; i < kMaxBlocks && slot < 0; ++i)
        if (!m->blocks[i].live) slot = i;
    if (slot < 0) return ERROR_NOT_ENOUGH_MEMORY;
    // First fit over the unit map.
    size_t run = 0;
    for (size_t u = 0; u < kArenaUnits; ++u) {
        // Counts the free units ending at u. For 3 units and a map of 1, 0, 0, 0, the run reaches
        // 3 at u = 3 and first is 1.
        run = m->unitUsed[u] ? 0 : run + 1;
        if (run < units) continue;
        auto first = static_cast<uint32_t>(u + 1 - units);
        std::memset(m->unitUsed + first, 1, units);
        ArenaBlock& b = m->blocks[slot];
        b.live = 1;
        b.gettable = (flags & OBJ_GETTABLE) ? 1 : 0;
        b.firstUnit = first;
        b.units = static_cast<uint32_t>(units);
        b.access = ProcessMask{1} << selfSlot();
        arenaProtect(first, b.units, true);
        *ppb = reinterpret_cast<void*>(kArenaBase + first * kArenaUnit);
        return NO_ERROR;
    }
    return ERROR_NOT_ENOUGH_MEMORY;
}

// Access is one bit per process, not a count: getting a block twice still needs only one
// DosFreeMem to lose it.
APIRET DosGetSharedMem(PVOID pb, ULONG flags) {
    if (!(flags & (PAG_READ | PAG_WRITE | PAG_EXECUTE))) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    int i = findBlock(*m, pb);
    if (i < 0 || !m->blocks[i].gettable) return ERROR_INVALID_ADDRESS;
    ArenaBlock& b = m->blocks[i];
    b.access |= ProcessMask{1} << selfSlot();
    arenaProtect(b.firstUnit, b.units, true);
    return NO_ERROR;
}

// Ends only this process's access. The contents stay for the others until the last access and any
// hold are gone.
APIRET DosFreeMem(PVOID pb) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    int i = findBlock(*m, pb);
    const ProcessMask bit = ProcessMask{1} << selfSlot();
    if (i < 0 || !(m->blocks[i].access & bit)) return ERROR_INVALID_ADDRESS;
    ArenaBlock& b = m->blocks[i];
    arenaProtect(b.firstUnit, b.units, false);
    b.access &= ~bit;
    if (!b.access && !b.held) freeBlock(*m, b);
    return NO_ERROR;
}

// The size runs from pb to the block's end, not from its start: one unit into a 2-unit block it is
// one unit, without PAG_BASE.
APIRET DosQueryMem(PVOID pb, PULONG pcb, PULONG pFlag) {
    if (!pcb || !pFlag) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    int i = findBlockContaining(*m, pb);
    if (i < 0 || !(m->blocks[i].access & (ProcessMask{1} << selfSlot())))
        return ERROR_INVALID_ADDRESS;
    const ArenaBlock& b = m->blocks[i];
    const uintptr_t start = kArenaBase + b.firstUnit * kArenaUnit;
    const uintptr_t end = start + static_cast<uintptr_t>(b.units) * kArenaUnit;
    const auto address = reinterpret_cast<uintptr_t>(pb);
    *pcb = static_cast<ULONG>(end - address);
    *pFlag = PAG_COMMIT | PAG_READ | PAG_WRITE | (b.gettable ? PAG_SHARED : 0) |
             (address == start ? PAG_BASE : 0);
    return NO_ERROR;
}

}  // extern "C"
