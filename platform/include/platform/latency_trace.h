// Where the time between a key on the host and the answer on the host's screen goes: the steps
// of that road stamp the monotonic clock into a ring that every process of the machine shares,
// and a tool reads the marks back afterwards. Marks are taken only in processes started with
// PLATFORM_LATENCY_TRACE=1 (the setting reaches the sessions they start); otherwise a mark is
// one test of a flag read at start-up.
#pragma once

#include <platform/export.h>

#include <cstdint>
#include <vector>

namespace platform {

// The steps, in the order a key and its answer pass them.
enum class LatencyHop : uint32_t {
    HostEventRead = 1,        // the presenter took a key event from the host
    MachineInputWritten = 2,  // ...and wrote it into the input of the session in front
    InputEventCalled = 3,     // the game's input callback began (the game marks it)
    PresentPosted = 4,        // the game posted the present that shows its answer (ditto)
    ScreenChanged = 5,        // pixels of a screen surface changed (a blit, PM's painting)
    TextureUploaded = 6,      // the presenter sent changed pixels to the host's renderer
    HostPresented = 7,        // SDL_RenderPresent returned with them
};
inline constexpr uint32_t kLatencyHopCount = 7;

struct LatencyMark {
    uint64_t ns = 0;  // CLOCK_MONOTONIC, as every process of the host reads it
    LatencyHop hop = LatencyHop::HostEventRead;
};

// True when this process stamps marks (PLATFORM_LATENCY_TRACE=1 at its start).
PLATFORM_API bool latencyTraceOn();
// Stamps the hop now; nothing when tracing is off or no machine is attached.
PLATFORM_API void traceLatencyHop(LatencyHop hop);
// The marks the machine holds, oldest first: the latest ones while the ring has wrapped.
PLATFORM_API std::vector<LatencyMark> latencyMarks();
// "host event read", "machine input written", ...; "?" for a value outside the list.
PLATFORM_API const char* latencyHopName(LatencyHop hop);

}  // namespace platform
