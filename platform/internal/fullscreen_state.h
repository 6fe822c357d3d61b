// The machine's full-screen sessions as every process sees them: for each session, the process
// that holds MGL for it, the surface of the mode it set (an arena block), the palette realised
// on it, and the input that reaches it as MGL events. Lives in the machine segment; shared by
// the platform's own modules (MGL writes it, the presenter and platformctl read and feed it).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

inline constexpr uint32_t kFullScreenInputCapacity = 256;
inline constexpr int kFullScreenSessions = 32;  // one per session id, as the session table

// One MGL event as it waits for the session's EVT_getNext.
struct FullScreenInputEvent {
    uint32_t what;  // EVT_* kind
    uint32_t when;  // millisecond counter
    int32_t x, y;   // pointer on the mode
    int32_t dx, dy;
    uint32_t message;
    uint32_t modifiers;
};

// One session's screen and input. Everything but the atomics is guarded by the machine lock.
struct FullScreenSession {
    uint32_t mglPid;          // the process whose MGL_init took the session's display; 0: none
    uint32_t surfaceAddress;  // the mode's surface (a gettable arena block); 0: none
    uint32_t width, height, pitchBytes, fourcc;
    uint32_t palette[256];  // realised colours, 0x00RRGGBB
    uint32_t inputHead;     // oldest waiting event
    uint32_t inputCount;
    FullScreenInputEvent input[kFullScreenInputCapacity];
    int32_t pointerX, pointerY;
    uint32_t buttons;                // EVT_*BMASK bits held
    uint8_t keysDown[32];            // MGL key codes held, one bit each
    std::atomic<uint32_t> inputSeq;  // bumped when an event arrives (futex word)
};

struct FullScreenState {
    std::atomic<uint32_t> surfacesSeq;  // bumped whenever a session's surface comes or goes
    FullScreenSession sessions[kFullScreenSessions];
};

// Forgets everything of one session (it ended, or its id is given to a new one); the machine
// lock is held.
inline void resetFullScreenSession(FullScreenState& fs, uint32_t id) {
    if (id >= static_cast<uint32_t>(kFullScreenSessions)) return;
    FullScreenSession& s = fs.sessions[id];
    s.mglPid = s.surfaceAddress = s.width = s.height = s.pitchBytes = s.fourcc = 0;
    for (auto& c : s.palette) c = 0;
    s.inputHead = s.inputCount = 0;
    s.pointerX = s.pointerY = 0;
    s.buttons = 0;
    for (auto& k : s.keysDown) k = 0;
    s.inputSeq.fetch_add(1);
    fs.surfacesSeq.fetch_add(1);
}

}  // namespace platform
