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

// The hop in the low bits of a mark, the time above it (2^60 ns are 36 years of uptime).
constexpr int kHopBits = 4;
constexpr uint64_t kHopMask = (1u << kHopBits) - 1;
static_assert(kLatencyHopCount <= kHopMask);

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
    // A reader that meets lap 0, or finds another lap after reading the mark, drops the slot.
    // The release store of the mark orders the 0 before it for whoever reads the new mark.
    slot.lap.store(0, std::memory_order_relaxed);
    slot.mark.store(monotonicNs() << kHopBits | static_cast<uint32_t>(hop),
                    std::memory_order_release);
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
        const uint64_t mark = slot.mark.load(std::memory_order_acquire);
        if (slot.lap.load(std::memory_order_relaxed) != index + 1) continue;
        const auto hop = static_cast<uint32_t>(mark & kHopMask);
        if (hop < 1 || hop > kLatencyHopCount) continue;
        out.push_back({mark >> kHopBits, static_cast<LatencyHop>(hop)});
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
