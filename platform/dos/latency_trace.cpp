// The latency marks (platform/include/platform/latency_trace.h): a ring in the machine segment
// that each writer fills like a sequence lock, so marks from any process and thread go in
// without a lock and a reader takes only whole ones.
#include <platform/latency_trace.h>

#include <cstdlib>
#include <cstring>

#include "internal/machine.h"
#include "internal/wait.h"

namespace platform {
namespace {

bool settingOn() {
    const char* value = std::getenv("PLATFORM_LATENCY_TRACE");
    return value && std::strcmp(value, "1") == 0;
}

// Read once, before main: a mark then costs one test of this flag while tracing is off.
const bool traceOn = settingOn();

}  // namespace

bool latencyTraceOn() {
    return traceOn;
}

void traceLatencyHop(LatencyHop hop) {
    if (!traceOn) return;
    MachineSegment* m = machine();
    if (!m) return;
    LatencyTraceRing& ring = m->latencyTrace;
    const uint32_t index = ring.next.fetch_add(1, std::memory_order_relaxed);
    LatencyMarkSlot& slot = ring.slots[index % kLatencyMarkSlots];
    // Lap 0 marks the slot as being written: a reader that meets it, or meets another lap
    // after reading, drops the slot.
    slot.lap.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.ns.store(monotonicNs(), std::memory_order_relaxed);
    slot.hop.store(static_cast<uint32_t>(hop), std::memory_order_relaxed);
    slot.lap.store(index + 1, std::memory_order_release);
}

std::vector<LatencyMark> latencyMarks() {
    std::vector<LatencyMark> out;
    MachineSegment* m = machine();
    if (!m) return out;
    const LatencyTraceRing& ring = m->latencyTrace;
    const uint32_t next = ring.next.load(std::memory_order_acquire);
    const uint32_t first = next > kLatencyMarkSlots ? next - kLatencyMarkSlots : 0;
    out.reserve(next - first);
    for (uint32_t index = first; index != next; ++index) {
        const LatencyMarkSlot& slot = ring.slots[index % kLatencyMarkSlots];
        if (slot.lap.load(std::memory_order_acquire) != index + 1) continue;
        LatencyMark mark;
        mark.ns = slot.ns.load(std::memory_order_relaxed);
        const uint32_t hop = slot.hop.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.lap.load(std::memory_order_relaxed) != index + 1) continue;
        if (hop < 1 || hop > kLatencyHopCount) continue;
        mark.hop = static_cast<LatencyHop>(hop);
        out.push_back(mark);
    }
    return out;
}

const char* latencyHopName(LatencyHop hop) {
    switch (hop) {
        case LatencyHop::HostEventRead:
            return "host event read";
        case LatencyHop::MachineInputWritten:
            return "machine input written";
        case LatencyHop::InputEventCalled:
            return "inputEvent called";
        case LatencyHop::PresentPosted:
            return "present posted";
        case LatencyHop::ScreenChanged:
            return "screen changed";
        case LatencyHop::TextureUploaded:
            return "texture uploaded";
        case LatencyHop::HostPresented:
            return "SDL_RenderPresent returned";
    }
    return "?";
}

}  // namespace platform
