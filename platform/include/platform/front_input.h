// A person's keyboard and mouse: input for the session in front, whichever kind it is. The
// desktop takes PM scan codes and desktop positions (routed by PM); a full-screen session whose
// MGL is up takes them as MGL events, with the key codes translated and the positions on its
// mode. One struct of operations per kind, chosen by frontInput().
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#include <cstdint>

namespace platform {

struct FrontInput {
    ULONG session = 0;
    bool fullScreen = false;
    // Positions count from the lower left of the front screen, y upwards (PM's way); motion dy
    // > 0 is upwards; buttons 1 left, 2 right, 3 middle. False when the input was not taken.
    bool (*key)(ULONG session, uint8_t pmScan, bool pressed) = nullptr;
    bool (*pointerTo)(ULONG session, int32_t x, int32_t y) = nullptr;
    bool (*pointerBy)(ULONG session, int32_t dx, int32_t dy) = nullptr;
    bool (*button)(ULONG session, int button, bool pressed) = nullptr;
    // Waits until what was sent has been delivered (PM routed it, or it is queued for MGL).
    bool (*delivered)(uint32_t timeoutMs) = nullptr;
};

// The operations for the session in front now.
PLATFORM_API FrontInput frontInput();

}  // namespace platform
