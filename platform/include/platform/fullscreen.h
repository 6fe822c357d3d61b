// The machine's full-screen sessions as any process of the machine sees them: the surface of the
// mode that a session's MGL set (what the screen shows while that session is in front), and
// input for it, which the session's MGL hands out as events (EVT_getNext). The presenter and
// platformctl use these; a person's input reaches the front session through front_input.h.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#include <atomic>
#include <cstdint>

namespace platform {

struct FullScreenSurface {
    ULONG session = 0;
    const uint8_t* pixels = nullptr;  // in the arena; readable once mapFullScreenSurface said so
    uint32_t address = 0;
    uint32_t width = 0, height = 0, pitchBytes = 0;
    ULONG fourcc = 0;            // "LUT8", "R565", "RGB3" or "RGB4"
    uint32_t bitsPerPixel = 0;   // the mode's depth: 8, 16, 24 or 32
    uint32_t palette[256] = {};  // realised colours of a "LUT8" mode, 0x00RRGGBB
};

// The surface of session's current mode; false when the session has none (no MGL, no display
// context, or the session ended). The pixels are not mapped in this process by this call.
PLATFORM_API bool fullScreenSurface(ULONG session, FullScreenSurface* out);
// Makes a surface's pixels readable in this process (DosGetSharedMem); releaseFullScreenSurface
// gives the mapping back. Both by the surface's address.
PLATFORM_API bool mapFullScreenSurface(uint32_t address);
PLATFORM_API void releaseFullScreenSurface(uint32_t address);
// Counter bumped whenever a session's surface comes or goes (for waitWord-style watchers);
// null without a machine.
PLATFORM_API std::atomic<uint32_t>* fullScreenSurfacesCounter();

// True when the session holds a full-screen display (its MGL is up): the screen shows its mode
// while it is in front, and input goes to it as MGL events.
PLATFORM_API bool fullScreenSessionActive(ULONG session);

// Input for a full-screen session, queued as MGL events for its EVT_getNext. False when the
// session has no MGL or its queue is full. Keys by MGL key code (a press of a key that is held
// becomes a key-repeat); the pointer stays on the mode (0..width-1, 0..height-1); buttons 1
// left, 2 right, 3 middle.
PLATFORM_API bool injectFullScreenKey(ULONG session, uint8_t mglKey, bool pressed);
PLATFORM_API bool injectFullScreenPointerTo(ULONG session, int32_t x, int32_t y);
PLATFORM_API bool injectFullScreenPointerBy(ULONG session, int32_t dx, int32_t dy);
PLATFORM_API bool injectFullScreenButton(ULONG session, int button, bool pressed);
// Events waiting for the session's EVT_getNext.
PLATFORM_API uint32_t fullScreenInputWaiting(ULONG session);
// The session's pointer on its mode.
PLATFORM_API bool fullScreenPointer(ULONG session, int32_t* x, int32_t* y);

}  // namespace platform
