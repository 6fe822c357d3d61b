// The union of the areas changed on the screens, kept in one machine word beside the change
// counter so that writers in any process merge into it without a lock: four 16-bit sides,
// merged with a compare-and-swap loop and taken with an exchange.
#include "internal/screen_changes.h"

#include <platform/latency_trace.h>

#include <algorithm>

#include "internal/machine.h"
#include "internal/wait.h"

namespace platform {
namespace {

static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "the changed area is shared between processes: it must be a plain machine word");

uint64_t pack(const ScreenArea& a) {
    if (a.empty()) return 0;
    return uint64_t(uint16_t(a.left)) | uint64_t(uint16_t(a.top)) << 16 |
           uint64_t(uint16_t(a.right)) << 32 | uint64_t(uint16_t(a.bottom)) << 48;
}

ScreenArea unpack(uint64_t word) {
    return {int32_t(word & 0xFFFF), int32_t(word >> 16 & 0xFFFF), int32_t(word >> 32 & 0xFFFF),
            int32_t(word >> 48 & 0xFFFF)};
}

}  // namespace

ScreenArea unite(const ScreenArea& a, const ScreenArea& b) {
    if (a.empty()) return b.empty() ? ScreenArea{} : b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

ScreenArea screenArea(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    auto side = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kScreenAreaLimit));
    };
    return {side(left), side(top), side(right), side(bottom)};
}

void markScreenChanged() {
    markScreenChanged(kWholeScreen);
}

void markScreenChanged(const ScreenArea& area) {
    const ScreenArea add = screenArea(area.left, area.top, area.right, area.bottom);
    MachineSegment* m = machine();
    if (!m || add.empty()) return;
    // The pixels were written before the area is published (release); the presenter reads them
    // after taking it (acquire). The swap happens even when the union already holds the area,
    // so that this writer's pixels are always published with it.
    std::atomic<uint64_t>& word = m->display.screenChangedArea;
    uint64_t seen = word.load(std::memory_order_relaxed);
    while (!word.compare_exchange_weak(seen, pack(unite(unpack(seen), add)),
                                       std::memory_order_release, std::memory_order_relaxed)) {
    }
    traceLatencyHop(LatencyHop::ScreenChanged);
    bumpAndWake(m->display.screenChangeSeq);
}

ScreenArea takeScreenChanges() {
    MachineSegment* m = machine();
    if (!m) return {};
    return unpack(m->display.screenChangedArea.exchange(0, std::memory_order_acquire));
}

std::atomic<uint32_t>* screenChangeCounter() {
    MachineSegment* m = machine();
    return m ? &m->display.screenChangeSeq : nullptr;
}

}  // namespace platform
