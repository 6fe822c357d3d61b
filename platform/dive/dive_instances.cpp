// The process's table of DIVE instances.
#include "dive_instances.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "internal/screen_palette.h"

namespace platform::dive {
namespace {

// Handle: generation in the high 24 bits, slot + 1 in the low 8, never 0.
HDIVE makeHandle(uint32_t slot, uint32_t generation) {
    // Slot 0 with generation 3 gives 0x301. Adding 1 to the slot keeps the low byte nonzero, and
    // kMaxInstances must stay below 256 for it to fit.
    return ((generation & 0xFFFFFF) << 8) | (slot + 1);
}

std::array<Instance, kMaxInstances>& instances() {
    static auto* table = new std::array<Instance, kMaxInstances>;  // outlives exit-time callers
    return *table;
}

std::mutex& openLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

void resetPalette(pixman_indexed_t& palette) {
    // Before the first DiveSetSourcePalette a "LUT8" image shows as a grey ramp.
    palette.color = 1;
    // Index 128 becomes 0xFF808080, an opaque mid grey.
    for (uint32_t i = 0; i < 256; ++i) palette.rgba[i] = 0xFF000000u | i << 16 | i << 8 | i;
}

}  // namespace

// Takes the first closed slot and resets what its previous user left there, since slots are
// reused.
Instance* openInstance(const ScreenSurface* screen, HDIVE* handle) {
    std::lock_guard opening(openLock());
    auto& table = instances();
    for (uint32_t slot = 0; slot < kMaxInstances; ++slot) {
        Instance& in = table[slot];
        std::lock_guard guard(in.lock);
        if (in.open) continue;
        in.open = true;
        // A new generation makes handles from the slot's earlier use fail. It wraps at 24 bits to
        // match makeHandle and skips 0.
        in.generation = (in.generation + 1) & 0xFFFFFF;
        if (in.generation == 0) in.generation = 1;
        in.screen = screen;
        in.buffers.clear();
        in.nextBufferNumber = 1;
        in.blitter = BlitterSetup{};
        // The palette's memory survives a close, so a reused slot only needs its colours reset.
        if (!in.palette) in.palette = std::make_unique<pixman_indexed_t>();
        resetPalette(*in.palette);
        // DiveSetDestinationPalette starts from these colours, so entries that its caller leaves
        // out show the system's.
        std::copy(std::begin(systemPalette()), std::end(systemPalette()), in.realised);
        in.realising = false;
        in.acquired.store(false);
        *handle = makeHandle(slot, in.generation);
        return &in;
    }
    return nullptr;
}

// The slot is only a hint until the whole handle matches, which is tested under the lock. On a
// refusal the local guard unlocks and instance_ stays null.
InstanceGuard::InstanceGuard(HDIVE handle) {
    const uint32_t slot = (handle & 0xFF);
    if (slot == 0 || slot > kMaxInstances) return;
    Instance& in = instances()[slot - 1];
    std::unique_lock guard(in.lock);
    if (!in.open || makeHandle(slot - 1, in.generation) != handle) return;
    // Moving the lock into the member holds it for as long as this InstanceGuard lives.
    lock_ = std::move(guard);
    instance_ = &in;
}

// The lock stays held until the guard is destroyed, so the slot cannot be reopened before then.
// DiveClose copies acquiredArea and the acquired flag first, because this clears the flag.
void InstanceGuard::close() {
    if (!instance_) return;
    instance_->open = false;
    instance_->buffers.clear();
    instance_->blitter = BlitterSetup{};
    instance_->scratch = {};
    instance_->screenColours.reset();
    instance_->acquired.store(false);
}

}  // namespace platform::dive
